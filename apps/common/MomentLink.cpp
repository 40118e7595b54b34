// SPDX-License-Identifier: GPL-2.0-or-later
#include "common/MomentLink.h"

#include <algorithm>
#include <cstdio>
#include <vector>

#include "common/ClockOption.h"
#include "frontends/host/FrameMoments.h"
#include "frontends/runfile/RunFile.h"

namespace gw {

std::string MomentQuery(int64_t clockHundredths, const std::vector<KeyEvent>& keys, int64_t atNs) {
  // The clock and the keys as a run file writes them, a key's moment and bytes joined by ':'.
  std::string query = "clock=" + ClockText(clockHundredths) + "&keys=";
  for (size_t i = 0; i < keys.size(); ++i) {
    if (i > 0) query += ',';
    query += std::to_string(keys[i].atNs) + ':' + KeyBytesText(keys[i].code);
  }
  char text[64];
  // The frame's name, which gives that frame back wherever a moment is read.
  if (const std::optional<std::string> frame = FrameName(atNs)) return query + "&t=" + *frame;
  std::snprintf(text, sizeof text, "&t=%lld.%09lld", static_cast<long long>(atNs / 1'000'000'000),
                static_cast<long long>(atNs % 1'000'000'000));
  return query + text;
}

std::optional<std::vector<KeyEvent>> LinkKeys(const std::string& text, std::string& problem,
                                              const MessageShown& shown) {
  std::vector<KeyEvent> keys;
  size_t from = 0;
  while (from < text.size()) {
    size_t comma = text.find(',', from);
    if (comma == std::string::npos) comma = text.size();
    const std::string item = text.substr(from, comma - from);
    const size_t colon = item.find(':');
    if (colon == std::string::npos) {
      problem = "?keys= wants NANOSECONDS:BYTES items joined by commas, not '" + shown(item) + "'";
      return std::nullopt;
    }
    try {
      // Read as a run file's key line reads its moment and bytes.
      keys.push_back(ReadKey(std::string_view(item).substr(0, colon), std::string_view(item).substr(colon + 1),
                             keys.empty() ? 0 : keys.back().atNs, int(keys.size()) + 1));
    } catch (const RunFileError& e) {
      // The run file's words, in the link's own form; only the user's item is shortened.
      std::string why = e.what();
      if (why.rfind("expected 'key", 0) == 0) why = "expected NANOSECONDS:BYTES, like 5492540116:20";
      problem = "?keys=: key " + std::to_string(e.line) + " ('" + shown(item) + "'): " + why;
      return std::nullopt;
    }
    from = comma + 1;
  }
  return keys;
}

namespace {

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// A query value with its %-escapes (and '+' for a space) undone.
std::string Unescaped(std::string_view value) {
  std::string text;
  for (size_t i = 0; i < value.size(); ++i) {
    if (value[i] == '%' && i + 2 < value.size() && HexDigit(value[i + 1]) >= 0 && HexDigit(value[i + 2]) >= 0) {
      text += char(HexDigit(value[i + 1]) * 16 + HexDigit(value[i + 2]));
      i += 2;
    } else {
      text += value[i] == '+' ? ' ' : value[i];
    }
  }
  return text;
}

}  // namespace

std::optional<MomentLink> ParseMomentLink(std::string_view text, std::span<const std::string_view> scenes,
                                          std::string& problem, const MessageShown& shown) {
  // The query: after the address's '?', before its '#'.
  if (const size_t mark = text.find('?'); mark != std::string_view::npos) text = text.substr(mark + 1);
  if (const size_t hash = text.find('#'); hash != std::string_view::npos) text = text.substr(0, hash);
  MomentLink link;
  bool any = false;
  while (!text.empty()) {
    const size_t amp = text.find('&');
    const std::string_view item = text.substr(0, amp);
    text = amp == std::string_view::npos ? std::string_view{} : text.substr(amp + 1);
    const size_t equals = item.find('=');
    const std::string_view name = item.substr(0, equals);
    const std::string value = equals == std::string_view::npos ? std::string() : Unescaped(item.substr(equals + 1));
    if (name == "clock") {
      link.clockHundredths = ParseClock(value);
      if (!link.clockHundredths) {
        problem = ClockProblem(shown(value), "clock=");
        return std::nullopt;
      }
    } else if (name == "keys") {
      if (value.empty()) continue;
      std::optional<std::vector<KeyEvent>> keys = LinkKeys(value, problem, shown);
      if (!keys) return std::nullopt;
      link.keys = std::move(*keys);
    } else if (name == "t") {
      link.moment = ParseMoment(value, scenes);
      if (!link.moment) {
        problem = MomentProblem("t=", shown(value), scenes);
        return std::nullopt;
      }
    } else {
      continue;  // the page's other settings (presentation=) are the page's
    }
    any = true;
  }
  if (!any) {
    problem = "a link to a moment holds clock=, keys= or t=, as the page's \"Link to this moment\" gives it";
    return std::nullopt;
  }
  return link;
}

}  // namespace gw
