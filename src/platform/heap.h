#pragma once

// Loading a large group makes millions of small allocations, and every reload or search frees
// and makes them again. Two settings of the C library's heap keep that fast on Linux:
//  - Large pages. With the 4 KB pages of a default heap every page costs a fault, which on some
//    machines is most of the loading time. Where the kernel gives large pages only to memory
//    that asks for them, the program is started again at once with the C library told to ask.
//  - Freed memory is kept for the next list instead of being handed back to the system and
//    faulted in again, up to about what a list of a million notes takes.
// Returns unless the program is started again; call it first in main, before anything is
// opened or started.
void tuneHeap(char* argv[]);
