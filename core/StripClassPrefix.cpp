/*
 * Removes every "class ", in any letter case, wherever it appears in the name.
 */
#include "core/StripClassPrefix.h"

juce::String stripClassPrefix (const juce::String& typeName)
{
    return typeName.replace ("class ", "", true);
}
