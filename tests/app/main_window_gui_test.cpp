#include <gtest/gtest.h>
#include <juce_core/juce_core.h>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <cstring>

namespace
{
// Finds a shown window whose WM_NAME is the given title (the framework also names hidden helper windows).
Window findWindowNamed (Display* display, Window parent, const char* title)
{
    // The framework stores the title as UTF8_STRING, which XFetchName does not return.
    XTextProperty name {};
    if (XGetWMName (display, parent, &name) && name.value != nullptr)
    {
        const bool match = name.nitems == std::strlen (title)
                            && std::memcmp (name.value, title, name.nitems) == 0;
        XFree (name.value);
        XWindowAttributes attributes {};
        if (match && XGetWindowAttributes (display, parent, &attributes) && attributes.map_state == IsViewable)
            return parent;
    }
    Window root = 0, parentOfParent = 0, *children = nullptr;
    unsigned int count = 0;
    Window found = 0;
    if (XQueryTree (display, parent, &root, &parentOfParent, &children, &count))
    {
        for (unsigned int i = 0; i < count && found == 0; ++i)
            found = findWindowNamed (display, children[i], title);
        if (children != nullptr)
            XFree (children);
    }
    return found;
}

// Asks the window to close as a window manager's close button would.
void sendCloseRequest (Display* display, Window window)
{
    XEvent event {};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = XInternAtom (display, "WM_PROTOCOLS", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = (long) XInternAtom (display, "WM_DELETE_WINDOW", False);
    event.xclient.data.l[1] = CurrentTime;
    XSendEvent (display, window, False, NoEventMask, &event);
    XFlush (display);
}
} // namespace

TEST (MainWindow, ShowsTitledWindowAndQuitsCleanlyWhenClosed)
{
    Display* display = XOpenDisplay (nullptr);
    ASSERT_NE (display, nullptr);
    // A window manager would have created these atoms; the framework only uses them when they exist.
    XInternAtom (display, "WM_PROTOCOLS", False);
    XInternAtom (display, "WM_DELETE_WINDOW", False);
    XSync (display, False);

    juce::ChildProcess app;
    ASSERT_TRUE (app.start (ZANDREL_APP_PATH, 0));

    Window window = 0;
    for (int i = 0; i < 300 && window == 0 && app.isRunning(); ++i)
    {
        juce::Thread::sleep (50);
        window = findWindowNamed (display, DefaultRootWindow (display), "Zandrel");
    }
    ASSERT_NE (window, 0u) << "no window titled Zandrel appeared";

    // The window may be shown before it takes its final size; a loaded machine makes that visible.
    XWindowAttributes attributes {};
    for (int i = 0; i < 200; ++i)
    {
        ASSERT_TRUE (XGetWindowAttributes (display, window, &attributes));
        if (attributes.width >= 1024)
            break;
        juce::Thread::sleep (50);
    }
    EXPECT_EQ (attributes.map_state, IsViewable);
    EXPECT_GE (attributes.width, 1024);

    // The framework reads X events only when its connection becomes readable, so a request that
    // arrives while it is already reading can wait in Xlib's queue until the next event; a window
    // manager's traffic would wake it, here a repeated request does.
    bool finished = false;
    for (int attempt = 0; attempt < 20 && ! finished; ++attempt)
    {
        sendCloseRequest (display, window);
        finished = app.waitForProcessToFinish (1000);
    }
    EXPECT_TRUE (finished);
    EXPECT_EQ (app.getExitCode(), 0u);
    if (app.isRunning())
        app.kill();
    XCloseDisplay (display);
}
