#pragma once
// What a long run watches of its own process, read the platform's way: the memory it
// holds and the handles of each kind it has open. A figure the platform does not keep
// is -1.

#include <cstdint>

namespace lumipane::bench {

struct ProcessFigures {
    // Linux: resident set. Windows: private bytes (committed memory of this process
    // only), or the working set where the system keeps no private bytes (wine).
    int64_t memoryBytes = -1;
    // Linux: open file descriptors.
    int descriptors = -1;
    // Windows: kernel handles, GDI objects and USER objects (GetGuiResources).
    int handles = -1;
    int gdiObjects = -1;
    int userObjects = -1;
};

ProcessFigures sampleProcessFigures();

// Whether the kernel handle count follows handles opened and closed; false where there
// is no such count.
bool handleCountIsLive();

// Whether the GDI object count follows objects made and deleted (some Windows layers,
// wine among them, may leave it at a constant); false where there is no such count.
bool gdiCountIsLive();

} // namespace lumipane::bench
