// SPDX-License-Identifier: GPL-2.0-or-later
// The software extended type against the FPU's long double on any two operands: every
// operation, conversion and comparison must give the same bits. The input is two encodings of
// ten bytes each (made canonical), then optionally a sine and cosine of the first.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/SineCosine.h"
#include "support/ExtendedComparison.h"

namespace {

gw::SoftExtended Operand(const uint8_t* bytes) {
  uint64_t significand;
  uint16_t signExponent;
  std::memcpy(&significand, bytes, 8);
  std::memcpy(&signExponent, bytes + 8, 2);
  return gw::test::Value(signExponent >> 15, signExponent & 0x7FFF, significand);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 20) return 0;
  using namespace gw::test;
  const S a = Operand(data), b = Operand(data + 10);
  Differences d;
  ComparePair(a, b, d);
  if (size > 20 && (data[20] & 1)) {
    d.Bits("sine", a, a, gw::SineOf(a), gw::SineOf(Hard(a)));
    d.Bits("cosine", a, a, gw::CosineOf(a), gw::CosineOf(Hard(a)));
  }
  if (d.count != 0) {
    std::fprintf(stderr, "%s", d.first.c_str());
    std::abort();
  }
  return 0;
}
