#pragma once

#include <juce_core/juce_core.h>

// Removes every "class " (any letter case) from a type name, leaving the bare class name.
// Names that get stored in files never come from compiler type names: every class stored by
// name answers its own fixed text (for example "CreaseEffect"); this only tidies such text.
juce::String stripClassPrefix (const juce::String& typeName);
