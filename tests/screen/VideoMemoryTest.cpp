// SPDX-License-Identifier: GPL-2.0-or-later
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "screen/Services.h"
#include "support/TestMachine.h"

namespace gw {
namespace {

// Writes and reads bytes through the video segment, checks them against the machine's pixels and
// the virtual clock, then checks that four other segments are refused. Each case needs a live
// TestMachine and a screen mode set before SelectVideoSegment.
TEST(VideoMemory, BytesArePixelsOfModeThirteen) {
  test::TestMachine t;
  SetScreenMode(13);
  SelectVideoSegment(0xA000);
  const int64_t before = t.machine.Now();
  // 63999 is 199 * 320 + 319, the last pixel of the 320x200 picture.
  WriteVideoByte(63999, 15);
  EXPECT_EQ(t.machine.Now() - before, cost::Us(1));
  EXPECT_EQ(t.machine.screen.At(319, 199), 15);
  EXPECT_EQ(ReadVideoByte(63999), 15);
  EXPECT_EQ(t.machine.Now() - before, cost::Us(2));

  WriteVideoByte(320 * 7 + 2, 0x1FF);  // the low 8 bits
  EXPECT_EQ(t.machine.screen.At(2, 7), 255);
  // A negative value is cut the same way: -2 ends in 0xFE, which is 254.
  WriteVideoByte(0, -2);
  EXPECT_EQ(ReadVideoByte(0), 254);
  // The window runs on past the screen to 65,535.
  WriteVideoByte(65535, 77);
  EXPECT_EQ(ReadVideoByte(65535), 77);
}

TEST(VideoMemory, OnlyTheGraphicsSegmentExists) {
  for (const uint16_t segment : {0x0000, 0xB800, 0xA001, 0xFFFF}) {
    test::TestMachine t;
    SetScreenMode(13);
    const test::Refusal r = test::CatchRefusal([&] { SelectVideoSegment(segment); });
    EXPECT_EQ(r.status, 1) << segment;
    EXPECT_EQ(r.report, "Illegal function call in module INTRO_NY at address " +
                            std::string(FailureAddress(Service::SelectVideoSegment)));
  }
}

}  // namespace
}  // namespace gw
