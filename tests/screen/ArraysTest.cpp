// SPDX-License-Identifier: GPL-2.0-or-later
#include <gtest/gtest.h>

#include <string>

#include "screen/Arrays.h"
#include "screen/RunControl.h"
#include "support/TestMachine.h"

namespace gw {
namespace {

using test::CatchRefusal;
using test::TestMachine;

// Checks that screen arrays are allocated zeroed within their bounds, released, refused and
// counted against one memory budget. Each test first builds a TestMachine, whose clock and byte
// counter the array calls change although they take no machine argument. Calls expected to fail
// run inside CatchRefusal, and the text it returns is compared with the one built here from a
// message and the address belonging to AllocateArray.
std::string Report(std::string_view message) {
  return std::string(message) + " in module INTRO_NY at address " + std::string(FailureAddress(Service::AllocateArray));
}

TEST(Arrays, AllocateGivesZeroedElementsWithinInclusiveBounds) {
  TestMachine t;
  SceneArray starX;
  AllocateArray(starX, 0, 600, 8);
  ASSERT_TRUE(starX.Exists());
  EXPECT_EQ(starX.Lower(), 0);
  EXPECT_EQ(starX.Upper(), 600);
  EXPECT_EQ(starX.BytesLeftFrom(0), 601 * 8);
  for (int16_t i = 0; i <= 600; ++i) EXPECT_EQ(starX.Get<double>(i), 0.0) << i;
  EXPECT_EQ(t.machine.arrayBytesInUse, 601 * 8);
  // The clock still shows the cost of one allocation after 601 reads, so reading elements takes no
  // virtual time.
  EXPECT_EQ(t.machine.Now(), cost::kArray);

  SceneArray offsets;
  AllocateArray(offsets, -5, 5, 4);
  // Both bounds count: -5 to 5 is 11 elements of 4 bytes, and from the last one only its own 4
  // bytes remain.
  EXPECT_EQ(offsets.BytesLeftFrom(-5), 44);
  EXPECT_EQ(offsets.BytesLeftFrom(5), 4);
  offsets.Set<int32_t>(-5, -123456);
  offsets.Set<int32_t>(5, 7);
  EXPECT_EQ(offsets.Get<int32_t>(-5), -123456);
  EXPECT_EQ(offsets.Get<int32_t>(-4), 0);
  EXPECT_EQ(offsets.Get<int32_t>(5), 7);
}

TEST(Arrays, FreeReleasesTheMemoryAndAnAbsentArrayIsLeftAlone) {
  TestMachine t;
  SceneArray a;
  FreeArray(a);  // never allocated: nothing happens
  EXPECT_FALSE(a.Exists());
  EXPECT_EQ(t.machine.arrayBytesInUse, 0);

  AllocateArray(a, 0, 300, 2);
  a.Set<int16_t>(10, 99);
  FreeArray(a);
  EXPECT_FALSE(a.Exists());
  EXPECT_EQ(t.machine.arrayBytesInUse, 0);
  FreeArray(a);  // a second time: still nothing
  // A second release must not subtract again, or the counter would fall to -602 (301 elements of 2
  // bytes).
  EXPECT_EQ(t.machine.arrayBytesInUse, 0);
  // Allocated again, it is a new, zeroed array.
  AllocateArray(a, 0, 300, 2);
  EXPECT_EQ(a.Get<int16_t>(10), 0);
}

TEST(Arrays, TheLargestArrayIs65536Bytes) {
  TestMachine t;
  SceneArray words, doubles;
  // Both arrays reach the limit exactly: 32,768 elements of 2 bytes and 8,192 of 8.
  AllocateArray(words, -16'384, 16'383, 2);
  AllocateArray(doubles, 0, 8'191, 8);
  EXPECT_EQ(t.machine.arrayBytesInUse, 2 * kMaxArrayBytes);
}

TEST(Arrays, Refusals) {
  const struct { const char* what; int16_t lower, upper; int size; std::string_view message; } cases[] = {
      {"upper below lower", 5, 4, 2, kSubscriptOutOfRange},
      {"upper far below lower", 32'767, -32'768, 8, kSubscriptOutOfRange},
      {"65,544 bytes", 0, 8'192, 8, kSubscriptOutOfRange},
      {"the whole 16-bit range of words", -32'768, 32'767, 2, kSubscriptOutOfRange},
      {"an element of 3 bytes", 0, 10, 3, kIllegalFunctionCall},
  };
  // The extreme bounds need arithmetic wider than 16 bits: from 32,767 down to -32,768 the count
  // is -65,534, which cut to 16 bits would pass for 2 elements.
  for (const auto& c : cases) {
    TestMachine t;
    SceneArray a;
    const test::Refusal r = CatchRefusal([&] { AllocateArray(a, c.lower, c.upper, c.size); });
    EXPECT_EQ(r.status, 1) << c.what;
    EXPECT_EQ(r.report, Report(c.message)) << c.what;
    EXPECT_EQ(t.machine.arrayBytesInUse, 0) << c.what;
  }
}

TEST(Arrays, AnExistingArrayIsADuplicateDefinition) {
  TestMachine t;
  SceneArray a;
  AllocateArray(a, 0, 10, 2);
  const test::Refusal r = CatchRefusal([&] { AllocateArray(a, 0, 10, 2); });
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.report, Report(kDuplicateDefinition));
}

TEST(Arrays, LiveArraysShareOneMemoryBudget) {
  TestMachine t;
  constexpr int kFull = int(kArrayMemoryBytes / kMaxArrayBytes);  // whole 64 KiB arrays that fit
  SceneArray big[kFull + 1];
  for (int i = 0; i < kFull; ++i) AllocateArray(big[i], 0, 8'191, 8);
  const int64_t left = kArrayMemoryBytes - t.machine.arrayBytesInUse;
  // These limits make the next allocation possible: at least one 8-byte element fits, and the rest
  // is below the size limit of a single array.
  ASSERT_GT(left, 8);
  ASSERT_LT(left, kMaxArrayBytes);
  // What is left can still be had, to the last element; one more is too much.
  SceneArray rest, more;
  // With a lower bound of 1 the upper bound equals the element count. If 100 bytes were left, 12
  // elements would take 96 and leave 4.
  AllocateArray(rest, 1, int16_t(left / 8), 8);
  EXPECT_EQ(t.machine.arrayBytesInUse, kArrayMemoryBytes - left % 8);
  const test::Refusal r = CatchRefusal([&] { AllocateArray(more, 0, 0, 8); });
  EXPECT_EQ(r.report, Report(kOutOfMemory));
  EXPECT_FALSE(more.Exists());
}

TEST(Arrays, FreedMemoryCanBeAllocatedAgain) {
  TestMachine t;
  constexpr int kFull = int(kArrayMemoryBytes / kMaxArrayBytes);
  SceneArray big[kFull + 1];
  for (int i = 0; i < kFull; ++i) AllocateArray(big[i], 0, 8'191, 8);
  FreeArray(big[0]);
  FreeArray(big[1]);
  // Two arrays were freed, so two fit again: one in a slot not used before, one in a slot already
  // released.
  AllocateArray(big[kFull], 0, 8'191, 8);
  AllocateArray(big[0], 0, 8'191, 8);
  EXPECT_EQ(t.machine.arrayBytesInUse, kFull * kMaxArrayBytes);
}

}  // namespace
}  // namespace gw
