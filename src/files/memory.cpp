#include "files/memory.h"

#include <cstdio>
#include <cstdlib>

void *MemAlloc(size_t size) { return malloc(size); }

void MemFree(void *pointer) { free(pointer); }

int StackHeapOpen(int) { return 1; }

int StackHeapClose()
{
    fputs("+ stackheap closed. (emulated)\n", stdout);
    return 1;
}
