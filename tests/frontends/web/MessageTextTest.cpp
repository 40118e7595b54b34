// SPDX-License-Identifier: GPL-2.0-or-later
#include <gtest/gtest.h>

#include <string>

#include "frontends/web/MessageText.h"

namespace gw {
namespace {

TEST(MessageText, InvisibleCharactersAreEscapedAndLongTextIsCut) {
  using namespace std::string_literals;
  const struct {
    std::string text;
    std::string shown;
  } cases[] = {
      {"12:00:00", "12:00:00"},
      {"", ""},
      {"\0"s, "%00"},
      {"a\tb\nc\x7f", "a%09b%0Ac%7F"},
      {"50%", "50%25"},
      // Zero-width space, right-to-left override, byte order mark, no-break space.
      {"1\xe2\x80\x8b"
       "2",
       "1%E2%80%8B2"},
      {"\xe2\x80\xae"
       "00:00",
       "%E2%80%AE00:00"},
      {"\xef\xbb\xbf", "%EF%BB%BF"},
      {"\xc2\xa0", "%C2%A0"},
      // Visible characters stay as they are, whatever their script.
      {"z\xc3\xa9ro \xe6\x99\x82 \xf0\x9f\x95\x90", "z\xc3\xa9ro \xe6\x99\x82 \xf0\x9f\x95\x90"},
      // Malformed UTF-8, byte by byte: a stray continuation, a cut sequence, a surrogate.
      {"\x80"
       "a",
       "%80a"},
      {"\xe2\x80", "%E2%80"},
      {"\xed\xa0\x80", "%ED%A0%80"},
      // Past U+10FFFF, and an overlong slash.
      {"\xf4\x90\x80\x80", "%F4%90%80%80"},
      {"\xc0\xaf", "%C0%AF"},
      // Forty characters stand; more are cut at forty, an escape counting as what it shows.
      {std::string(40, '1'), std::string(40, '1')},
      {std::string(5000, '1'), std::string(40, '1') + "..."},
      {std::string(38, '1') + "\0"s, std::string(38, '1') + "..."},
      {std::string(37, '1') + "\0"s + "2", std::string(37, '1') + "%00..."},
      {std::string(39, '1') + "\xc3\xa9\xc3\xa9", std::string(39, '1') + "\xc3\xa9..."},
  };
  for (const auto& c : cases) EXPECT_EQ(MessageText(c.text), c.shown) << c.text;
}

}  // namespace
}  // namespace gw
