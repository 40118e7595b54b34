// SPDX-License-Identifier: GPL-2.0-or-later
#include "screen/Numbers.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "platform/Timer.h"
#include "screen/Machine.h"
#include "platform/SineCosine.h"
#include "screen/RunControl.h"

namespace gw {

namespace {
thread_local std::vector<Extended>* argumentLog = nullptr;
void Record(Extended x) {
  if (argumentLog) argumentLog->push_back(x);
}

constexpr uint32_t kStateMask = 0xFF'FFFF;  // the generator keeps 24 bits
constexpr uint32_t kMultiplier = 16'598'013;  // FD43FDh
constexpr uint32_t kIncrement = 12'820'163;   // C39EC3h
}  // namespace

void RecordNumberArguments(std::vector<Extended>* log) { argumentLog = log; }

float Random() {
  Machine& m = BeginCall();
  m.randomState = uint32_t((uint64_t(m.randomState) * kMultiplier + kIncrement) & kStateMask);
  // Exact: the state has at most 24 significant bits.
  const float result = float(m.randomState) / 16'777'216.0f;
  m.Charge(cost::kRandom);
  return result;
}

void SeedRandom(double x) {
  Machine& m = BeginCall();
  uint64_t bits = 0;
  std::memcpy(&bits, &x, sizeof bits);
  // Bytes 4..7 of the little-endian encoding as two words, folded into bits 8..23.
  const auto w1 = uint32_t((bits >> 32) & 0xFFFF);
  const auto w2 = uint32_t(bits >> 48);
  m.randomState = ((w1 ^ w2) << 8) | (m.randomState & 0xFF);
  m.Charge(cost::kSeedRandom);
}

float ClockSeconds() {
  Machine& m = BeginCall();
  m.clockReads += 1;
  // The clock is read as the call starts; its cost follows.
  const int64_t hundredths = TimeOfDayHundredths(m.Settings().clockAtStartHundredths, m.Now());
  const auto seconds = float(Extended(hundredths) / 100);
  m.Charge(cost::kClockSeconds);
  return seconds;
}

Extended IntegerPart(Extended x) {
  Machine& m = BeginCall();
  Record(x);
  const Extended result = Floor(x);
  m.Charge(cost::kRounding);
  return result;
}

int16_t RoundToInteger(Extended x) {
  Machine& m = BeginCall();
  Record(x);
  // Ties to even, as the FPU rounds by default.
  const Extended r = RoundTiesToEven(x);
  if (!(r >= -32'768 && r <= 32'767)) Refuse(Service::RoundToInteger, kOverflow);
  m.Charge(cost::kRounding);
  return int16_t(double(r));
}

int32_t RoundToLong(Extended x) {
  Machine& m = BeginCall();
  Record(x);
  const Extended r = RoundTiesToEven(x);
  if (!(r >= -2'147'483'648 && r <= 2'147'483'647)) Refuse(Service::RoundToLong, kOverflow);
  m.Charge(cost::kRounding);
  return int32_t(double(r));  // exact: a whole number within 32 bits
}

namespace {

// The effects ask for the same few thousand angles over and over (the scroller's columns, its
// strength, the starfield's spreads), and each sine costs a reduction and a long polynomial. So
// each result is remembered by the exact bits of its argument, in one flat table probed in line
// (a hit costs a multiply and one or two reads).
class TrigonometryCache {
 public:
  using Function = Extended (*)(Extended);
  explicit TrigonometryCache(Function f) : f_(f) {}

  Extended operator()(Extended x) {
    const uint64_t significand = ExtendedBits<Extended>::Significand(x);
    const uint16_t signExponent = ExtendedBits<Extended>::SignExponent(x);
    if (slots_.empty()) slots_.resize(kSlots);
    size_t i = Home(significand, signExponent);
    for (; slots_[i].used; i = (i + 1) & (kSlots - 1)) {
      if (slots_[i].significand == significand && slots_[i].signExponent == signExponent) return slots_[i].result;
    }
    const Extended result = f_(x);
    if (used_ >= kMaxEntries) {  // stays small for any caller
      std::fill(slots_.begin(), slots_.end(), Slot{});
      used_ = 0;
      i = Home(significand, signExponent);
    }
    slots_[i] = Slot{significand, signExponent, true, result};
    ++used_;
    return result;
  }

 private:
  // The scroller asks for about 10,000 cosines and 3,000 sines: each table (1 MB) holds them all.
  static constexpr int kSlotBits = 15;
  static constexpr size_t kSlots = size_t(1) << kSlotBits;
  static constexpr size_t kMaxEntries = kSlots / 2;  // at most half full, so probes stay short
  struct Slot {
    uint64_t significand = 0;
    uint16_t signExponent = 0;
    bool used = false;
    Extended result = 0;
  };
  static size_t Home(uint64_t significand, uint16_t signExponent) {
    const uint64_t mixed = (significand ^ (uint64_t(signExponent) << 48)) * 0x9E3779B97F4A7C15ull;
    return size_t(mixed >> (64 - kSlotBits));
  }
  Function f_;
  std::vector<Slot> slots_;
  size_t used_ = 0;
};

// The sine or cosine of an infinity (or of a NaN, which only an earlier invalid operation
// makes) is an invalid operation.
Extended Trigonometry(TrigonometryCache& f, Extended x) {
  Machine& m = BeginCall();
  Record(x);
  if (!IsFinite(x)) Refuse(Service::Arithmetic, kOverflow);
  const Extended result = f(x);
  m.Charge(cost::kTrigonometry);
  return result;
}

}  // namespace

Extended Sine(Extended x) {
  thread_local TrigonometryCache sine(SineOf<Extended>);
  return Trigonometry(sine, x);
}

Extended Cosine(Extended x) {
  thread_local TrigonometryCache cosine(CosineOf<Extended>);
  return Trigonometry(cosine, x);
}

int CompareLong(int32_t a, int32_t b) {
  Machine& m = BeginCall();
  const int result = (a > b) - (a < b);
  m.Charge(cost::kLongArithmetic);
  return result;
}

int32_t MultiplyLong(int32_t a, int32_t b) {
  Machine& m = BeginCall();
  // The low 32 bits of the product; unsigned arithmetic wraps without overflow.
  const auto result = int32_t(uint32_t(a) * uint32_t(b));
  m.Charge(cost::kLongArithmetic);
  return result;
}

int32_t RemainderLong(int32_t dividend, int32_t divisor) {
  Machine& m = BeginCall();
  if (divisor == 0) Refuse(Service::RemainderLong, kDivisionByZero);
  // Any dividend divided by -1 leaves 0; asking the CPU for INT32_MIN % -1 would trap.
  const int32_t result = divisor == -1 ? 0 : dividend % divisor;
  m.Charge(cost::kLongArithmetic);
  return result;
}

}  // namespace gw
