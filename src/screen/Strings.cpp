// SPDX-License-Identifier: GPL-2.0-or-later
#include "screen/Strings.h"

#include <algorithm>

#include "screen/Machine.h"
#include "screen/RunControl.h"

namespace gw {

namespace {
// Each string service gets the machine from BeginCall, works on ordinary ByteString values and
// charges a cost: a fixed part plus, where bytes are handled, a part per byte. Joining and cutting
// check their arguments first, and a refusal ends the program before any result is built. The
// limit is also the largest int16_t, so a capped length fits StringLength's result.
constexpr size_t kMaxStringBytes = 32'767;

cost::Ns StringCost(size_t bytes) { return cost::kString + cost::kStringPerByte * cost::Ns(bytes); }
}  // namespace

int CompareStrings(const ByteString& a, const ByteString& b) {
  Machine& m = BeginCall();
  const size_t common = std::min(a.size(), b.size());
  size_t i = 0;
  while (i < common && a[i] == b[i]) ++i;
  int result = 0;
  // "ABC" against "ABD" is charged for three bytes, "AB" against "ABC" for two.
  size_t compared = i;
  if (i < common) {
    ++compared;  // the differing byte was compared too
    // Plain char may be signed, which would sort byte 0x80 below 'A'.
    result = static_cast<unsigned char>(a[i]) < static_cast<unsigned char>(b[i]) ? -1 : 1;
  } else {
    result = (a.size() > b.size()) - (a.size() < b.size());
  }
  m.Charge(StringCost(compared));
  return result;
}

void AssignString(const ByteString& source, ByteString& target) {
  Machine& m = BeginCall();
  target = source;
  m.Charge(StringCost(target.size()));
}

ByteString ConcatStrings(const ByteString& a, const ByteString& b) {
  Machine& m = BeginCall();
  if (a.size() + b.size() > kMaxStringBytes) Refuse(Service::ConcatStrings, kIllegalFunctionCall);
  ByteString result;
  result.reserve(a.size() + b.size());
  result += a;
  result += b;
  m.Charge(StringCost(result.size()));
  return result;
}

ByteString Substring(const ByteString& s, int16_t start, int16_t length) {
  Machine& m = BeginCall();
  if (start < 1 || length < 0) Refuse(Service::Substring, kIllegalFunctionCall);
  ByteString result;
  const auto first = size_t(start - 1);
  // substr throws when it starts past the end, so such a start gives an empty string; "abc" from 3
  // for 5 bytes gives "c".
  if (first < s.size()) result = s.substr(first, size_t(length));
  m.Charge(StringCost(result.size()));
  return result;
}

int16_t StringLength(const ByteString& s) {
  Machine& m = BeginCall();
  // The services never make a longer string; a longer literal is not wrapped to a negative length.
  const auto length = int16_t(std::min(s.size(), kMaxStringBytes));
  m.Charge(cost::kString);
  return length;
}

void ReleaseString(ByteString& target) {
  Machine& m = BeginCall();
  // clear() may keep the buffer; swapping hands it to a temporary that frees it.
  ByteString().swap(target);
  m.Charge(cost::kString);
}

}  // namespace gw
