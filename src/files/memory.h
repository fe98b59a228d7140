// Allocation wrappers used by all of VELQ's own code, and the emulated stack heap
// that start-up opens and shut-down closes (it keeps no memory of its own).
#pragma once
#include <cstddef>

void *MemAlloc(size_t size);  // not cleared; null when out of memory
void MemFree(void *pointer);  // null is allowed
int StackHeapOpen(int size);  // does nothing, returns 1
int StackHeapClose();         // prints "+ stackheap closed. (emulated)\n", returns 1
