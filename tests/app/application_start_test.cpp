/*
 * Starts the application with DISPLAY removed from its environment and expects it to exit with a
 * nonzero code after printing exactly one line, and that line must mention the display.
 */
#include <gtest/gtest.h>
#include <juce_core/juce_core.h>

TEST (ApplicationStart, WithoutDisplayExplainsInOneLineAndFails)
{
    juce::ChildProcess app;
    ASSERT_TRUE (app.start (juce::StringArray { "/usr/bin/env", "-u", "DISPLAY", ZANDREL_APP_PATH },
                            juce::ChildProcess::wantStdOut | juce::ChildProcess::wantStdErr));
    const auto output = app.readAllProcessOutput();
    ASSERT_TRUE (app.waitForProcessToFinish (30000));
    EXPECT_NE (app.getExitCode(), 0u);
    EXPECT_EQ (juce::StringArray::fromLines (output.trim()).size(), 1) << output;
    EXPECT_TRUE (output.containsIgnoreCase ("display")) << output;
}
