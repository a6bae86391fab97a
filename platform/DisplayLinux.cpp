/*
 * Probes for an X11 display: an unset or empty DISPLAY fails at once, otherwise a connection is
 * opened and closed again, and whyNot explains any failure.
 */
#include "platform/Display.h"

#include <X11/Xlib.h>
#include <cstdlib>

namespace platform
{
bool canOpenDisplay (std::string& whyNot)
{
    const char* name = std::getenv ("DISPLAY");
    if (name == nullptr || *name == 0)
    {
        whyNot = "no display: the DISPLAY variable is not set (start it inside an X11 session or under Xvfb)";
        return false;
    }
    // XOpenDisplay with nullptr reads DISPLAY itself, so the name checked above is the one tried
    // here.
    if (Display* display = XOpenDisplay (nullptr))
    {
        XCloseDisplay (display);
        return true;
    }
    whyNot = std::string ("cannot open the display \"") + name + "\"";
    return false;
}
} // namespace platform
