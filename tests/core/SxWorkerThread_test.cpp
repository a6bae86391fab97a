/*
 * Checks that SxWorkerThread runs run() on a separate thread named from the constructor argument,
 * refuses a second start while running, and that join waits for run() to finish. It also checks
 * that join on a never-started worker returns without running anything.
 */
#include "core/SxWorkerThread.h"

#include <gtest/gtest.h>

#include <atomic>
#include <pthread.h>

namespace
{
struct RecordingWorker : SxWorkerThread
{
    RecordingWorker() : SxWorkerThread ("RecordingWorkerThreadName") {}
    // Joining in the destructor keeps the thread from writing fields of an object that is already
    // gone.
    ~RecordingWorker() override { join(); }

    void run() override
    {
        // The sleep makes run() still busy when join is called, so a join that did not wait would
        // leave finished false.
        juce::Thread::sleep (20); // the join must really wait
        char buffer[32] = {};
        pthread_getname_np (pthread_self(), buffer, sizeof (buffer));
        threadName = buffer;
        ranOn = std::this_thread::get_id();
        finished = true;
    }

    std::string threadName;
    std::thread::id ranOn;
    // Only finished is atomic; threadName and ranOn are read after join, which orders them after
    // run().
    std::atomic<bool> finished { false };
};
} // namespace

TEST (SxWorkerThread, RunsOnItsOwnNamedThreadAndJoinWaitsForIt)
{
    RecordingWorker worker;
    ASSERT_TRUE (worker.startThread());
    EXPECT_FALSE (worker.startThread()) << "a running worker cannot be started twice";
    worker.join();
    EXPECT_TRUE (worker.finished);
    EXPECT_NE (worker.ranOn, std::this_thread::get_id());
    // The name buffer holds 15 characters plus a terminator, so "RecordingWorkerThreadName" is cut
    // to "RecordingWorker", exactly 15 characters.
    EXPECT_EQ (worker.threadName, "RecordingWorker"); // the system keeps 15 characters

    RecordingWorker neverStarted;
    neverStarted.join();
    EXPECT_FALSE (neverStarted.finished);
}
