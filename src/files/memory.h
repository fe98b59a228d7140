// Allocation wrappers used by all of VELQ's own code, and the emulated stack heap
// that start-up opens and shut-down closes (it keeps no memory of its own).
#pragma once
#include <cstddef>

void *MemAlloc(size_t size);  // not cleared; null when out of memory
void MemFree(void *pointer);  // null is allowed
// Tests: MemAlloc returns null for every request `refuses` answers 1 for, so the
// out-of-memory paths can be run; null restores plain allocation.
void SetAllocationRefusal(int (*refuses)(size_t size));
int StackHeapOpen(int size);  // does nothing, returns 1
int StackHeapClose();         // prints "+ stackheap closed. (emulated)\n", returns 1
