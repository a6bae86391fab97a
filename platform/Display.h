#pragma once

#include <string>

// Whether a windowing system can be reached, checked before the framework starts so that a start
// without one ends with a clear message instead of a failure deep inside the window code.
namespace platform
{
bool canOpenDisplay (std::string& whyNot);
}
