#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// What the program keeps on every component besides the framework's own members. The values live in
// the component's properties, so any component carries them without a base class of ours.
namespace SxComponentExtras
{
    // A flag with no fixed behaviour; true until set otherwise.
    bool getFirstExtraFlag (const juce::Component& c);
    void setFirstExtraFlag (juce::Component& c, bool value);

    // A text with no fixed behaviour: "this" for an unnamed component, else empty, until set.
    juce::String getExtraText (const juce::Component& c);
    void setExtraText (juce::Component& c, const juce::String& text);

    // The widget kit's layout description of the component ("" = none): comma-separated.
    juce::String getLayoutText (const juce::Component& c);
    void setLayoutText (juce::Component& c, const juce::String& text);

    // Skip-mouse-listeners flag: while a mouse-down or mouse-drag is being dispatched to a component
    // whose flag is set, the listeners that watch it through a SxMouseListenerFilter do not see it;
    // the next dispatch clears the flag. A slider sets it when a press on it starts a value drag, so
    // panels listening to their children do not see slider drags start.
    void setSkipMouseListeners (juce::Component& c, bool skip = true);
    bool getSkipMouseListeners (const juce::Component& c);

    // The filter's decision for one event, identified by its time and position: false while the
    // flag is set for the event that found it set; a later event clears the flag.
    bool shouldPassToListeners (juce::Component& c, juce::int64 eventTimeMs, juce::Point<float> position);

    // For sliders: call from mouseDown and mouseDrag; sets the flag when the event drags the value.
    void noteSliderMouseEvent (juce::Slider& slider, const juce::MouseEvent& e);
}

// Wraps a panel's listener for adding to child components: it forwards every mouse event except a
// mouse-down or mouse-drag that the child asked to keep from its listeners.
class SxMouseListenerFilter : public juce::MouseListener
{
public:
    explicit SxMouseListenerFilter (juce::MouseListener& target) : listener (target) {}

    void mouseMove (const juce::MouseEvent& e) override          { listener.mouseMove (e); }
    void mouseEnter (const juce::MouseEvent& e) override         { listener.mouseEnter (e); }
    void mouseExit (const juce::MouseEvent& e) override          { listener.mouseExit (e); }
    void mouseDown (const juce::MouseEvent& e) override          { if (passes (e)) listener.mouseDown (e); }
    void mouseDrag (const juce::MouseEvent& e) override          { if (passes (e)) listener.mouseDrag (e); }
    void mouseUp (const juce::MouseEvent& e) override            { listener.mouseUp (e); }
    void mouseDoubleClick (const juce::MouseEvent& e) override   { listener.mouseDoubleClick (e); }
    void mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& w) override { listener.mouseWheelMove (e, w); }
    void mouseMagnify (const juce::MouseEvent& e, float scale) override { listener.mouseMagnify (e, scale); }

private:
    bool passes (const juce::MouseEvent& e);

    juce::MouseListener& listener;
};

// Mixin for modal panels: the hook runs on the mouse-up that follows a click the modal state
// blocked (a click outside the panel), typically to dismiss the panel.
//
//   class Panel : public juce::Component, public SxModalDismissHook
//   {
//       void inputAttemptWhenModal() override { noteBlockedInput(); }
//       void dismissAttemptWhenModal() override { exitModalState (0); }
//   };
class SxModalDismissHook : private juce::MouseListener
{
public:
    SxModalDismissHook() = default;
    ~SxModalDismissHook() override;

    // Call from the component's inputAttemptWhenModal.
    void noteBlockedInput();
    bool isWaitingForMouseUp() const noexcept { return armed; }

protected:
    // The hook itself; does nothing unless overridden.
    virtual void dismissAttemptWhenModal() {}

    // The mouse-up that runs the hook (the desktop-wide listener calls it).
    void handleMouseUp();

private:
    void mouseUp (const juce::MouseEvent&) override { handleMouseUp(); }
    void disarm();

    bool armed = false;
};
