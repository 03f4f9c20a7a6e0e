#include "platform/heap.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#if defined(__linux__) && defined(__GLIBC__)
#include <malloc.h>
#include <unistd.h>

namespace {
const char kTunables[] = "GLIBC_TUNABLES";
const char kLargeHeapPages[] = "glibc.malloc.hugetlb=1";

// True when the kernel's large-page mode is "madvise": the heap gets large pages only when
// the C library asks for them. In "always" mode it gets them anyway, in "never" never.
bool largePagesOnRequest() {
    std::FILE* mode = std::fopen("/sys/kernel/mm/transparent_hugepage/enabled", "r");
    if (!mode)
        return false;
    char text[128] = {};
    const bool read = std::fgets(text, sizeof text, mode) != nullptr;
    std::fclose(mode);
    return read && std::strstr(text, "[madvise]") != nullptr;
}

void restartWithLargePages(char* argv[]) {
    const char* tunables = std::getenv(kTunables);
    if (tunables) {
        // The restarted program: the setting was read when it started, and the programs it
        // starts in turn (a web browser) should not inherit it.
        if (std::strcmp(tunables, kLargeHeapPages) == 0)
            unsetenv(kTunables);
        return;
    }
    if (!largePagesOnRequest())
        return;
    if (setenv(kTunables, kLargeHeapPages, 1) != 0)
        return;
    execv("/proc/self/exe", argv);
    // The program could not be started again: it runs on with small pages.
    unsetenv(kTunables);
}
} // namespace

void tuneHeap(char* argv[]) {
    restartWithLargePages(argv);
    mallopt(M_TRIM_THRESHOLD, 256 << 20);
    mallopt(M_TOP_PAD, 64 << 20);
    // The array of a million rows comes from the heap too, so that it is kept as well.
    mallopt(M_MMAP_THRESHOLD, 32 << 20);
}
#else
void tuneHeap(char*[]) {}
#endif
