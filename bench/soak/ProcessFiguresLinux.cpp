/*
 * Reads this process's figures from /proc/self: resident memory from statm and open descriptors
 * from the fd listing. The Windows handle and GDI figures stay -1, and both liveness checks answer
 * false.
 */
#include <dirent.h>
#include <unistd.h>

#include <cstdio>

#include "ProcessFigures.h"

namespace lumipane::bench {

namespace {

int64_t residentBytes() {
    FILE* file = std::fopen("/proc/self/statm", "r");
    if (!file)
        return -1;
    long size = 0, resident = 0;
    const int read = std::fscanf(file, "%ld %ld", &size, &resident);
    std::fclose(file);
    // statm's second field is resident pages: 2500 pages of 4096 bytes give 10,240,000 bytes; a
    // failed read gives -1.
    return read == 2 ? int64_t(resident) * sysconf(_SC_PAGESIZE) : -1;
}

// Open descriptors, less the one the listing itself holds.
int openDescriptors() {
    DIR* dir = opendir("/proc/self/fd");
    if (!dir)
        return -1;
    int count = 0;
    while (dirent* entry = readdir(dir))
        if (entry->d_name[0] != '.')
            ++count;
    closedir(dir);
    return count - 1;
}

} // namespace

ProcessFigures sampleProcessFigures() {
    ProcessFigures figures;
    figures.memoryBytes = residentBytes();
    figures.descriptors = openDescriptors();
    return figures;
}

bool handleCountIsLive() {
    return false;
}

bool gdiCountIsLive() {
    return false;
}

} // namespace lumipane::bench
