/*
 * Checks that ResendMemory holds a frame of the greatest length whole, and that arming it anew
 * restarts the count.
 */
#include "resend_memory.h"

#include <gtest/gtest.h>

using namespace kv73;

TEST(ResendMemory, KeepsTheLongestFrameAndCountsSends)
{
    ResendMemory memory;
    const Bytes longest = EncodeFrame(CMD_WRITE_BLOCK, 0x1234, Bytes(255, 0xA5));
    memory.Arm(longest);
    EXPECT_EQ(memory.ResendCount, 1);
    EXPECT_EQ(Bytes(memory.Stored().begin(), memory.Stored().end()), longest);
    // Arm already counts as the first send, so ResendSends - 1 more exhaust it.
    for (int sends = 1; sends < ResendSends; ++sends) {
        EXPECT_FALSE(memory.Exhausted());
        ++memory.ResendCount;
    }
    EXPECT_TRUE(memory.Exhausted());

    memory.Arm(ShortRequest(CMD_READ_BLOCK, 0));
    EXPECT_EQ(memory.ResendCount, 1);
    EXPECT_EQ(memory.ResendLength, ShortRequestLength);
}
