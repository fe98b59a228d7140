/*
 * Checks that MemAlloc hands out a fully writable block, that MemFree takes null, and that the
 * emulated stack heap accepts any size and prints only when it is closed.
 */
#include "files/memory.h"

#include <gtest/gtest.h>

#include <cstring>

TEST(Memory, AllocFreeAndEmulatedStackHeap)
{
    unsigned char *block = static_cast<unsigned char *>(MemAlloc(1000));
    ASSERT_NE(block, nullptr);
    memset(block, 0xAB, 1000);  // the whole block is usable
    MemFree(block);
    MemFree(nullptr);

    testing::internal::CaptureStdout();
    EXPECT_EQ(StackHeapClose(), 1);  // prints even when never opened
    // Zero, negative and huge sizes all report success, and opening prints nothing, so only the
    // two close lines are captured.
    for (int size : {0, 1, -5, 1 << 30}) EXPECT_EQ(StackHeapOpen(size), 1);
    EXPECT_EQ(StackHeapClose(), 1);
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "+ stackheap closed. (emulated)\n+ stackheap closed. (emulated)\n");
}
