// SPDX-License-Identifier: GPL-2.0-or-later
#include <gtest/gtest.h>

#include <string>

#include "screen/RunControl.h"
#include "screen/Strings.h"
#include "support/TestMachine.h"

namespace gw {
namespace {

using namespace std::string_literals;
using test::CatchRefusal;
using test::TestMachine;

// Checks the byte-string services: comparing, cutting, joining, assigning and releasing, then
// their costs and refusals. Strings are counted bytes, so zero bytes and bytes above 127 are
// ordinary content, and lengths stop at 32,767. The services act on the machine the test has
// built: valid calls advance its clock, and invalid ones end the run with a report. The function
// here builds the text expected of such a report from the message and the address of the service.
std::string Report(Service service, std::string_view message) {
  return std::string(message) + " in module INTRO_NY at address " + std::string(FailureAddress(service));
}

TEST(Strings, CompareBytesUnsignedAndTheShorterIsLesser) {
  TestMachine t;
  // The first differing byte decides, so "b" is greater than the longer "abc"; length counts only
  // when one string is the start of the other. With signed bytes "\x80" would wrongly come before
  // "a". The s suffix keeps the zero bytes in the literals.
  const struct { ByteString a, b; int order; } cases[] = {
      {"", "", 0},     {"a", "", 1},      {"", "\0"s, -1},  {"ab", "abc", -1},        {"b", "abc", 1},
      {"abc", "abc", 0}, {"\x80", "a", 1}, {"a\xff", "a\x01", 1}, {"ABC", "abd", -1}, {"\0a"s, "\0b"s, -1}};
  for (const auto& c : cases) EXPECT_EQ(CompareStrings(c.a, c.b), c.order) << '"' << c.a << "\" vs \"" << c.b << '"';
}

TEST(Strings, SubstringWindows) {
  TestMachine t;
  const ByteString abc = "abc";
  // Positions count from 1. A length beyond the end is cut to what is left, and a start beyond the
  // end gives an empty string, not a refusal.
  const struct { int16_t start, length; ByteString result; } cases[] = {
      {3, 40, "c"}, {4, 40, ""}, {1, 0, ""}, {2, 1, "b"}, {1, 3, "abc"}, {1, 32'767, "abc"}, {32'767, 1, ""}};
  for (const auto& c : cases) EXPECT_EQ(Substring(abc, c.start, c.length), c.result) << c.start << ", " << c.length;
  // The scroller's window of 40 characters shortens towards the end of its text.
  const ByteString text(100, 'x');
  EXPECT_EQ(Substring(text, 61, 40).size(), 40u);
  // From position 62 of 100 there are 100 - 62 + 1 = 39 bytes left.
  EXPECT_EQ(Substring(text, 62, 40).size(), 39u);
  EXPECT_EQ(Substring(text, 101, 40).size(), 0u);
}

TEST(Strings, ConcatAssignLengthAndRelease) {
  TestMachine t;
  // 32,000 + 767 is exactly the greatest length allowed. One byte more is refused in the last
  // test.
  const ByteString longest = ConcatStrings(ByteString(32'000, 'a'), ByteString(767, 'b'));
  EXPECT_EQ(StringLength(longest), 32'767);
  // The offset here is zero-based, so these two bytes lie on either side of the join.
  EXPECT_EQ(longest.substr(31'999, 2), "ab");
  EXPECT_EQ(ConcatStrings("", ""), "");

  ByteString source = "HELLO";
  ByteString target = "something longer";
  // The source comes first and the target second. The longer old content must be replaced whole.
  AssignString(source, target);
  source[0] = 'J';  // the target holds its own copy
  EXPECT_EQ(target, "HELLO");
  EXPECT_EQ(StringLength(target), 5);
  ReleaseString(target);
  EXPECT_EQ(target, "");
  EXPECT_EQ(StringLength(target), 0);
}

TEST(Strings, CostsFiveMicrosecondsAndATenthPerByte) {
  TestMachine t;
  const ByteString text(100, 'x');
  // The charge follows the bytes handled, not the size of the arguments: Substring pays for its
  // result, so 40 bytes cost 5 + 4 = 9 us. CompareStrings pays for the bytes it compares, up to
  // and including the first that differs, and StringLength pays for none.
  const struct { const char* what; void (*call)(const ByteString&); cost::Ns cost; } cases[] = {
      {"Substring of 40", [](const ByteString& s) { Substring(s, 1, 40); }, cost::Us(9)},
      {"empty Substring", [](const ByteString& s) { Substring(s, 200, 40); }, cost::Us(5)},
      {"ConcatStrings of 200", [](const ByteString& s) { ConcatStrings(s, s); }, cost::Us(25)},
      {"CompareStrings, all 100 alike", [](const ByteString& s) { CompareStrings(s, s); }, cost::Us(15)},
      {"CompareStrings, first byte differs", [](const ByteString& s) { CompareStrings(s, "y"); }, cost::Us(5) + 100},
      {"CompareStrings with the empty string", [](const ByteString& s) { CompareStrings(s, ""); }, cost::Us(5)},
      {"StringLength", [](const ByteString& s) { StringLength(s); }, cost::Us(5)},
  };
  for (const auto& c : cases) {
    // The cases share one machine, so the cost is measured as a difference and not read from the
    // clock.
    const int64_t before = t.machine.Now();
    c.call(text);
    EXPECT_EQ(t.machine.Now() - before, c.cost) << c.what;
  }
}

TEST(Strings, RefusalsAreIllegalFunctionCall) {
  // Start 0 is refused because positions begin at 1. A length of 0 is valid, but -1 is not.
  const struct { const char* what; Service service; void (*call)(); } cases[] = {
      {"Substring start 0", Service::Substring, [] { Substring("abc", 0, 1); }},
      {"Substring start -5", Service::Substring, [] { Substring("abc", -5, 1); }},
      {"Substring length -1", Service::Substring, [] { Substring("abc", 1, -1); }},
      {"ConcatStrings of 32,768 bytes", Service::ConcatStrings,
       [] { ConcatStrings(ByteString(32'767, 'a'), "b"); }},
  };
  for (const auto& c : cases) {
    TestMachine t;
    const test::Refusal r = CatchRefusal(c.call);
    EXPECT_EQ(r.status, 1) << c.what;
    EXPECT_EQ(r.report, Report(c.service, kIllegalFunctionCall)) << c.what;
  }
}

}  // namespace
}  // namespace gw
