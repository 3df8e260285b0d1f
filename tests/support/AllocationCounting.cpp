/*
 * Replaces the program's global operator new and delete so a test can count heap allocations: new
 * adds to a shared counter only while the flag set by startCountingAllocations is on, and every
 * delete form releases with free to match the malloc in new.
 */
#include "AllocationCounting.h"

#include <atomic>
#include <cstdlib>
#include <new>

namespace {
std::atomic<bool> counting{false};
std::atomic<long> allocations{0};
} // namespace

void* operator new(std::size_t size) {
    if (counting.load(std::memory_order_relaxed))
        allocations.fetch_add(1, std::memory_order_relaxed);
    // A zero-size request asks malloc for one byte, so a null from malloc(0) never becomes a
    // spurious bad_alloc.
    if (void* p = std::malloc(size ? size : 1))
        return p;
    throw std::bad_alloc();
}
void* operator new[](std::size_t size) {
    // Array new goes through scalar new, so each call counts once.
    return operator new(size);
}
void operator delete(void* p) noexcept {
    std::free(p);
}
void operator delete[](void* p) noexcept {
    std::free(p);
}
void operator delete(void* p, std::size_t) noexcept {
    std::free(p);
}
void operator delete[](void* p, std::size_t) noexcept {
    std::free(p);
}

namespace lumipane::testsupport {

void startCountingAllocations() {
    counting = true;
}

void stopCountingAllocations() {
    counting = false;
}

long countedAllocations() {
    return allocations.load();
}

void resetAllocationCount() {
    allocations = 0;
}

} // namespace lumipane::testsupport
