#pragma once

#include <cstddef>

// Loading a large group makes millions of small allocations, and every reload or search frees
// and makes them again. Two settings of the C library's heap keep that fast on Linux:
//  - Large pages. With the 4 KB pages of a default heap every page costs a fault, which on some
//    machines is most of the loading time. Where the kernel gives large pages only to memory
//    that asks for them, the heap is grown at once by room for a large list, which asks.
//  - Freed memory is kept for the next list instead of being handed back to the system and
//    faulted in again, up to about what a list of a million notes takes.
// Call it first in main, before anything else allocates much.
void tuneHeap();

// Asks for large pages for a block that was just allocated and is not yet touched: a block of
// more than 32 MB comes from the system on its own, outside the room above, and would otherwise
// cost a fault every 4 KB as it fills (a list of five million notes).
void adviseLargePages(const void* block, std::size_t size);
