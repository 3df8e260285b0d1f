#pragma once
// Counts the heap allocations a test program makes: linking
// AllocationCounting.cpp replaces the global operator new of the whole
// program, so it goes into a program once and only once.

namespace lumipane::testsupport {

// Every operator new made by any thread between start and stop is counted.
void startCountingAllocations();
void stopCountingAllocations();
long countedAllocations();
void resetAllocationCount();

} // namespace lumipane::testsupport
