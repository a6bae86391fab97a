#pragma once

#include <juce_core/juce_core.h>

#include <thread>

// A worker that lives inside one call: created, started, joined and deleted by its caller. The
// framework's Thread joins by polling every 2 ms, which costs as much as a whole band of a preview
// render; this one joins at once. The thread carries the worker's name for debuggers.
class SxWorkerThread
{
public:
    explicit SxWorkerThread (const juce::String& threadName);
    // A subclass whose run() reads its own members must join in its own destructor.
    virtual ~SxWorkerThread();

    virtual void run() = 0;

    // False when the system refuses a thread; the caller then does the work itself.
    bool startThread();
    // Waits until run() has returned; does nothing if the thread never started.
    void join();

    const juce::String& getThreadName() const noexcept { return name; }

private:
    juce::String name;
    std::thread thread;

    JUCE_DECLARE_NON_COPYABLE (SxWorkerThread)
};
