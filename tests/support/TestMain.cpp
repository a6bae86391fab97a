// Every test binary runs inside a temporary home, so nothing touches the real user's folders.
#include "tests/support/TestEnvironment.h"

#include <gtest/gtest.h>
#include <juce_events/juce_events.h>

#include <cstdio>
#include <cstdlib>

int main (int argc, char** argv)
{
    testing::InitGoogleTest (&argc, argv);

    TemporaryHome home;

#if ZANDREL_TEST_NEEDS_GUI
    // These tests need a real X server; the test command starts Xvfb. A missing one is a failure, never a skip.
    // Listing the tests (CTest's discovery) needs no server.
    const char* display = std::getenv ("DISPLAY");
    if (! GTEST_FLAG_GET (list_tests) && (display == nullptr || *display == 0))
    {
        std::fprintf (stderr, "GUI tests need an X server: DISPLAY is not set\n");
        return 1;
    }
#endif

    juce::ScopedJuceInitialiser_GUI framework;
    return RUN_ALL_TESTS();
}
