// SPDX-License-Identifier: GPL-2.0-or-later
// A run file's text made in memory (the page's "Save run") reads back as the same run.
#include <gtest/gtest.h>

#include "frontends/runfile/RunFile.h"

namespace gw::test {
namespace {

// Builds a run in memory, checks its text against the exact expected lines, then parses that text
// and compares the fields one by one, for both a quit run and an ended one.
TEST(RunFileText, ReadsBackAsTheSameRun) {
  RunRecord run;
  run.clockHundredths = 4'712'345;  // 13:05:23.45
  // The codes cover three written forms: a space becomes 20, the two bytes 0 and 3b become 003b,
  // and an empty code becomes "-". The explicit length 2 keeps the string from stopping at its
  // leading zero byte.
  run.keys = {{5'492'540'116, " "}, {6'100'000'000, std::string("\0\x3b", 2)}, {7'000'000'000, ""}};
  for (const bool quit : {false, true}) {
    run.quit = quit;
    run.endNs = 71'234'567'890;
    const std::string text = RunFileText(run);
    EXPECT_EQ(text, std::string("gnarfelwump-run 1\nclock 13:05:23.45\nkey 5492540116 20\nkey 6100000000 003b\n"
                                "key 7000000000 -\n") +
                        (quit ? "quit" : "end") + " 71234567890\n");
    const RunRecord back = ParseRunFile(text);
    EXPECT_EQ(back.clockHundredths, run.clockHundredths);
    ASSERT_EQ(back.keys.size(), run.keys.size());
    for (size_t i = 0; i < run.keys.size(); ++i) {
      EXPECT_EQ(back.keys[i].atNs, run.keys[i].atNs);
      EXPECT_EQ(back.keys[i].code, run.keys[i].code);
    }
    EXPECT_EQ(back.quit, quit);
    EXPECT_EQ(back.endNs, run.endNs);
  }
}

}  // namespace
}  // namespace gw::test
