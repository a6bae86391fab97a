/*
 * Keeps each component's extras as entries in its property set under the keys below, and runs the
 * one-event skip flag that SxMouseListenerFilter consults. A slider sets the flag through
 * noteSliderMouseEvent. The filter's passes then asks shouldPassToListeners, which ties the flag
 * to the first event that finds it set and clears it on a later event. SxModalDismissHook
 * registers itself as a desktop-wide mouse listener after a blocked click, and unregisters on the
 * next mouse-up before running its hook.
 */
#include "core/SxComponentExtras.h"

namespace SxComponentExtras
{
namespace
{
    // Renaming a key leaves values already stored under the old key unreachable through these
    // accessors.
    const juce::Identifier firstFlagId ("sxFirstExtraFlag");
    const juce::Identifier extraTextId ("sxExtraText");
    const juce::Identifier layoutTextId ("sxLayoutText");
    const juce::Identifier skipId ("sxSkipMouseListeners");
    const juce::Identifier skipEventTimeId ("sxSkipEventTime");
    const juce::Identifier skipEventXId ("sxSkipEventX");
    const juce::Identifier skipEventYId ("sxSkipEventY");
}

// With no entry stored, getWithDefault returns true, so a component that was never set reads true.
bool getFirstExtraFlag (const juce::Component& c)         { return c.getProperties().getWithDefault (firstFlagId, true); }
void setFirstExtraFlag (juce::Component& c, bool value)   { c.getProperties().set (firstFlagId, value); }

juce::String getExtraText (const juce::Component& c)
{
    // Until text is set, the default is worked out again on each read, so naming a component later
    // changes the result from "this" to empty.
    return c.getProperties().getWithDefault (extraTextId, c.getName().isEmpty() ? "this" : "").toString();
}

void setExtraText (juce::Component& c, const juce::String& text)    { c.getProperties().set (extraTextId, text); }
// When the key is absent, operator[] yields a void var, which converts to an empty string.
juce::String getLayoutText (const juce::Component& c)               { return c.getProperties()[layoutTextId].toString(); }
void setLayoutText (juce::Component& c, const juce::String& text)   { c.getProperties().set (layoutTextId, text); }

// Setting the flag either way drops any recorded event, so the next filter call starts a fresh
// binding.
void setSkipMouseListeners (juce::Component& c, bool skip)
{
    auto& p = c.getProperties();
    p.set (skipId, skip);
    p.remove (skipEventTimeId);
    p.remove (skipEventXId);
    p.remove (skipEventYId);
}

bool getSkipMouseListeners (const juce::Component& c)
{
    return c.getProperties().getWithDefault (skipId, false);
}

bool shouldPassToListeners (juce::Component& c, juce::int64 eventTimeMs, juce::Point<float> position)
{
    if (! getSkipMouseListeners (c))
        return true;

    auto& p = c.getProperties();

    // The first listener to see an event with the flag set ties the flag to that event, so every
    // listener of the same dispatch skips it; the next event clears it.
    if (! p.contains (skipEventTimeId))
    {
        p.set (skipEventTimeId, eventTimeMs);
        p.set (skipEventXId, position.x);
        p.set (skipEventYId, position.y);
        return false;
    }

    // Example: with the flag set, an event at 100 ms and (5, 7) is recorded and refused; another
    // listener of that same event matches and is refused too; an event at 116 ms differs, clears
    // the flag and passes.
    if ((juce::int64) p[skipEventTimeId] == eventTimeMs && (float) p[skipEventXId] == position.x
         && (float) p[skipEventYId] == position.y)
        return false;

    // Clearing also removes the record, so later events pass at the first check without comparing
    // anything.
    setSkipMouseListeners (c, false);
    return true;
}

// Each qualifying call resets the flag and discards the recorded event, so the next filter call
// binds the flag to whatever event it sees then.
void noteSliderMouseEvent (juce::Slider& slider, const juce::MouseEvent& e)
{
    // A press on an enabled slider that is not a button style moves the value.
    if (slider.isEnabled() && e.mods.isLeftButtonDown() && ! e.mods.isPopupMenu()
         && slider.getSliderStyle() != juce::Slider::IncDecButtons)
        setSkipMouseListeners (slider, true);
}
}

// Events with no event component pass unfiltered; otherwise the decision is keyed on the event
// time in milliseconds and the float position.
bool SxMouseListenerFilter::passes (const juce::MouseEvent& e)
{
    if (e.eventComponent == nullptr)
        return true;

    return SxComponentExtras::shouldPassToListeners (*e.eventComponent, e.eventTime.toMilliseconds(), e.position);
}

// Disarming removes the global listener, so the desktop does not keep calling an object being
// destroyed.
SxModalDismissHook::~SxModalDismissHook()
{
    disarm();
}

// The listener is added only when not already armed, so repeated blocked clicks register it once.
void SxModalDismissHook::noteBlockedInput()
{
    if (! armed)
    {
        armed = true;
        juce::Desktop::getInstance().addGlobalMouseListener (this);
    }
}

void SxModalDismissHook::handleMouseUp()
{
    if (! armed)
        return;

    // The global listener is removed before the hook runs, so anything the hook does happens with
    // this object already unregistered.
    disarm();
    dismissAttemptWhenModal();
}

void SxModalDismissHook::disarm()
{
    if (armed)
    {
        armed = false;
        juce::Desktop::getInstance().removeGlobalMouseListener (this);
    }
}
