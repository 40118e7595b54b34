// SPDX-License-Identifier: GPL-2.0-or-later
#include "screen/Numbers.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

#include "platform/Timer.h"
#include "screen/Machine.h"
#include "platform/SineCosine.h"
#include "screen/RunControl.h"

namespace gw {

namespace {

constexpr uint32_t kStateMask = 0xFF'FFFF;  // the generator keeps 24 bits
constexpr uint32_t kMultiplier = 16'598'013;  // FD43FDh
constexpr uint32_t kIncrement = 12'820'163;   // C39EC3h
}  // namespace

void RecordNumberArguments(std::vector<Extended>* log) { detail::argumentLog = log; }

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

namespace detail {

void AppendArgument(Extended x) { argumentLog->push_back(x); }

Extended TrigonometryCache::Remember(Extended x) {
  const Extended result = f_(x);
  if (x == 0) return result;
  if (slots_ == nullptr) {
    // Freed when the thread ends; the caches themselves are trivial, so reaching them costs no guard.
    thread_local std::vector<std::unique_ptr<Slot[]>> tables;
    tables.push_back(std::make_unique<Slot[]>(kSlots));
    slots_ = tables.back().get();
  }
  if (used_ >= kMaxEntries) {  // stays small for any caller
    std::fill(slots_, slots_ + kSlots, Slot{});
    used_ = 0;
  }
  size_t i = Home(x);
  while (slots_[i].used) i = (i + 1) & (kSlots - 1);
  slots_[i] = Slot{x, result, true};
  ++used_;
  return result;
}

}  // namespace detail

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
