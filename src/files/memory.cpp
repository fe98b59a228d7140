/*
 * MemAlloc asks the optional refusal hook before every malloc, so tests can force failures; the
 * stack heap calls keep nothing and only report success.
 */
#include "files/memory.h"

#include <cstdio>
#include <cstdlib>

static int (*allocation_refused)(size_t size) = nullptr;

void *MemAlloc(size_t size)
{
    if (allocation_refused && allocation_refused(size)) return nullptr;
    return malloc(size);
}

void MemFree(void *pointer) { free(pointer); }

void SetAllocationRefusal(int (*refuses)(size_t size)) { allocation_refused = refuses; }

int StackHeapOpen(int) { return 1; }

int StackHeapClose()
{
    fputs("+ stackheap closed. (emulated)\n", stdout);
    return 1;
}
