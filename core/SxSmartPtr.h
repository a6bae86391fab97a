#pragma once

#include <atomic>

// Intrusive reference count shared by the image buffers. The creator holds the first reference;
// a holder that keeps a pointer adds one and releases it later; the last release deletes the
// object. A creator that never shared an object may also delete it directly.
class SxSmartPtr
{
public:
    SxSmartPtr() noexcept = default;
    // A copy is a new object: it starts with its own single reference.
    SxSmartPtr (const SxSmartPtr&) noexcept {}
    SxSmartPtr& operator= (const SxSmartPtr&) noexcept { return *this; }
    virtual ~SxSmartPtr() = default;

    virtual void incReferenceCount() noexcept { referenceCount.fetch_add (1, std::memory_order_relaxed); }

    virtual void decReferenceCount() noexcept
    {
        if (referenceCount.fetch_sub (1, std::memory_order_acq_rel) == 1)
            delete this;
    }

    int getReferenceCount() const noexcept { return referenceCount.load (std::memory_order_relaxed); }

    // Atomic so that a buffer handed between a render thread and the message thread can never
    // lose a count; otherwise it behaves as a plain signed 32-bit counter.
    std::atomic<int> referenceCount { 1 };
};
