#include "app/GenericApplication.h"
#include "platform/Display.h"

#include <cstdio>

static juce::JUCEApplicationBase* createZandrelApplication() { return new GenericApplication(); }

int main (int argc, char* argv[])
{
    // The framework cannot report a missing display usefully, so say it here in one line.
    std::string whyNot;
    if (! platform::canOpenDisplay (whyNot))
    {
        std::fprintf (stderr, "Zandrel: %s\n", whyNot.c_str());
        return 1;
    }

    juce::JUCEApplicationBase::createInstance = &createZandrelApplication;
    return juce::JUCEApplicationBase::main (argc, (const char**) argv);
}
