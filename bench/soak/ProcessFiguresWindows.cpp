/*
 * Fills the Windows figures through the process's own pseudo-handle: memory, kernel handles and
 * GDI and USER object counts, with descriptors left at -1. Each liveness check reads a count,
 * creates eight objects, reads it again and then releases them, so a system whose count stays
 * constant makes the check answer false.
 */
#include <windows.h>

#include <psapi.h>

#include "ProcessFigures.h"

namespace lumipane::bench {

ProcessFigures sampleProcessFigures() {
    ProcessFigures figures;
    HANDLE self = GetCurrentProcess();
    PROCESS_MEMORY_COUNTERS_EX counters{};
    counters.cb = sizeof counters;
    // Private bytes; wine leaves them 0 and keeps only the working set.
    if (GetProcessMemoryInfo(self, reinterpret_cast<PROCESS_MEMORY_COUNTERS*>(&counters),
                             sizeof counters))
        figures.memoryBytes =
            int64_t(counters.PrivateUsage ? counters.PrivateUsage : counters.WorkingSetSize);
    // A failed handle count leaves handles at -1, so the soak run leaves that column out.
    DWORD handles = 0;
    if (GetProcessHandleCount(self, &handles))
        figures.handles = int(handles);
    // GetGuiResources returns 0 on failure, so a failed read shows as 0 rather than -1.
    figures.gdiObjects = int(GetGuiResources(self, GR_GDIOBJECTS));
    figures.userObjects = int(GetGuiResources(self, GR_USEROBJECTS));
    return figures;
}

bool handleCountIsLive() {
    HANDLE self = GetCurrentProcess();
    DWORD before = 0, during = 0;
    HANDLE events[8] = {};
    GetProcessHandleCount(self, &before);
    for (HANDLE& event : events)
        event = CreateEventW(nullptr, FALSE, FALSE, nullptr);
    GetProcessHandleCount(self, &during);
    for (HANDLE event : events)
        if (event)
            CloseHandle(event);
    // At least eight, not exactly: handles opened elsewhere in the process meanwhile can only
    // raise the second count.
    return during >= before + 8;
}

bool gdiCountIsLive() {
    HANDLE self = GetCurrentProcess();
    const DWORD before = GetGuiResources(self, GR_GDIOBJECTS);
    HBRUSH brushes[8] = {};
    for (int i = 0; i < 8; ++i)
        brushes[i] = CreateSolidBrush(RGB(i, 0, 0));
    const DWORD during = GetGuiResources(self, GR_GDIOBJECTS);
    for (HBRUSH brush : brushes)
        if (brush)
            DeleteObject(brush);
    return during >= before + 8;
}

} // namespace lumipane::bench
