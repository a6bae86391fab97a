/*
 * Runs a subclass's run() on a std::thread that carries the worker's name, and joins it directly.
 * The destructor joins as well.
 */
#include "core/SxWorkerThread.h"

#include <pthread.h>
#include <system_error>

SxWorkerThread::SxWorkerThread (const juce::String& threadName) : name (threadName) {}

SxWorkerThread::~SxWorkerThread()
{
    join();
}

bool SxWorkerThread::startThread()
{
    // A thread that is still joinable, running or not, blocks a second start.
    if (thread.joinable())
        return false;
    try
    {
        thread = std::thread ([this]
        {
            // Linux keeps at most 15 characters of a thread name.
            pthread_setname_np (pthread_self(), name.substring (0, 15).toRawUTF8());
            run();
        });
    }
    catch (const std::system_error&)
    {
        return false;
    }
    return true;
}

void SxWorkerThread::join()
{
    if (thread.joinable())
        thread.join();
}
