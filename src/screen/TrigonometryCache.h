// SPDX-License-Identifier: GPL-2.0-or-later
// Private to the number services: the remembered results of sine and cosine.
#pragma once

#include <cstddef>
#include <cstdint>
#include <type_traits>

#include "platform/BitCast.h"
#include "platform/Extended.h"

namespace gw::detail {

// The effects ask for the same few thousand angles over and over (the scroller's columns, its
// strength, the starfield's spreads), and each sine costs a reduction and a long polynomial. So
// each result is remembered by its argument, in one flat table probed in line. Arguments are
// told apart by their bits. The host's type compares values instead, which is the same for every
// finite number its arithmetic makes other than zero, and needs no trip through memory; zeros
// (of either sign) are computed each time.
//
// The probe is inline, so that the argument stays in a register: passing the host's extended
// type to a function goes through a 10-byte store, and loading it back waits for every store
// before it (the scroller's columns) to reach the cache.
class TrigonometryCache {
 public:
  using Function = Extended (*)(Extended);
  constexpr explicit TrigonometryCache(Function f) : f_(f) {}

  Extended operator()(Extended x) {
    if (slots_ != nullptr && x != 0) {
      for (size_t i = Home(x); slots_[i].used; i = (i + 1) & (kSlots - 1)) {
        if (Same(slots_[i].argument, x)) return slots_[i].result;
      }
    }
    return Remember(x);
  }

 private:
  // The scroller asks for about 10,000 cosines and 3,000 sines: each table (1 MB) holds them all.
  static constexpr int kSlotBits = 15;
  static constexpr size_t kSlots = size_t(1) << kSlotBits;
  static constexpr size_t kMaxEntries = kSlots / 2;  // at most half full, so probes stay short
  struct Slot {
    Extended argument = 0;
    Extended result = 0;
    bool used = false;
  };
  static constexpr bool kHostType = std::is_same_v<Extended, long double>;
  static bool Same(Extended a, Extended b) {
    if constexpr (kHostType) {
      return a == b;
    } else {
      return ExtendedBits<Extended>::Significand(a) == ExtendedBits<Extended>::Significand(b) &&
             ExtendedBits<Extended>::SignExponent(a) == ExtendedBits<Extended>::SignExponent(b);
    }
  }
  // The host's extended type hashes its value as a double, whose bytes reach the integer
  // registers through a store of their own size.
  static size_t Home(Extended x) {
    uint64_t bits = 0;
    if constexpr (kHostType) {
      bits = BitCast<uint64_t>(double(x));
    } else {
      bits = ExtendedBits<Extended>::Significand(x) ^ (uint64_t(ExtendedBits<Extended>::SignExponent(x)) << 48);
    }
    return size_t((bits * 0x9E3779B97F4A7C15ull) >> (64 - kSlotBits));
  }
  // Computes f(x) and keeps it (the table is made on the first call); in Numbers.cpp.
  [[gnu::noinline]] Extended Remember(Extended x);

  Function f_;
  Slot* slots_ = nullptr;  // kSlots of them, owned by this thread's storage in Numbers.cpp
  size_t used_ = 0;
};

}  // namespace gw::detail
