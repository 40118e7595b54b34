// SPDX-License-Identifier: GPL-2.0-or-later
// Random numbers, the clock, rounding, sine and cosine, 32-bit integer helpers.
// Expressions are evaluated in Extended and rounded only when stored.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/Costs.h"
#include "platform/Extended.h"
#include "platform/SineCosine.h"
#include "screen/Machine.h"
#include "screen/RunControl.h"
#include "screen/TrigonometryCache.h"

namespace gw {

float Random();
void SeedRandom(double x);
float ClockSeconds();
// The services of an extended argument are defined below, in line: see TrigonometryCache.h.
Extended IntegerPart(Extended x);
int16_t RoundToInteger(Extended x);
int32_t RoundToLong(Extended x);
Extended Sine(Extended x);
Extended Cosine(Extended x);
// −1, 0 or 1 for a against b.
int CompareLong(int32_t a, int32_t b);
int32_t MultiplyLong(int32_t a, int32_t b);
int32_t RemainderLong(int32_t dividend, int32_t divisor);

// While a log is set (on this thread), the argument of every IntegerPart, RoundToInteger,
// RoundToLong, Sine and Cosine call is appended to it: what a whole run computes, for tests
// that check the extended arithmetic on exactly those values. nullptr stops the recording.
void RecordNumberArguments(std::vector<Extended>* log);

namespace detail {

inline constinit thread_local std::vector<Extended>* argumentLog = nullptr;
void AppendArgument(Extended x);
inline void RecordArgument(Extended x) {
  if (argumentLog != nullptr) [[unlikely]]
    AppendArgument(x);
}

inline constinit thread_local TrigonometryCache sines(&SineOf<Extended>);
inline constinit thread_local TrigonometryCache cosines(&CosineOf<Extended>);

// The sine or cosine of an infinity (or of a NaN, which only an earlier invalid operation
// makes) is an invalid operation.
inline Extended Trigonometry(TrigonometryCache& f, Extended x) {
  Machine& m = BeginCall();
  RecordArgument(x);
  if (!IsFinite(x)) Refuse(Service::Arithmetic, kOverflow);
  const Extended result = f(x);
  m.Charge(cost::kTrigonometry);
  return result;
}

}  // namespace detail

inline Extended IntegerPart(Extended x) {
  Machine& m = BeginCall();
  detail::RecordArgument(x);
  const Extended result = Floor(x);
  m.Charge(cost::kRounding);
  return result;
}

inline int16_t RoundToInteger(Extended x) {
  Machine& m = BeginCall();
  detail::RecordArgument(x);
  // Ties to even, as the FPU rounds by default.
  const Extended r = RoundTiesToEven(x);
  if (!(r >= -32'768 && r <= 32'767)) Refuse(Service::RoundToInteger, kOverflow);
  m.Charge(cost::kRounding);
  return int16_t(double(r));
}

inline int32_t RoundToLong(Extended x) {
  Machine& m = BeginCall();
  detail::RecordArgument(x);
  const Extended r = RoundTiesToEven(x);
  if (!(r >= -2'147'483'648 && r <= 2'147'483'647)) Refuse(Service::RoundToLong, kOverflow);
  m.Charge(cost::kRounding);
  return int32_t(double(r));  // exact: a whole number within 32 bits
}

inline Extended Sine(Extended x) { return detail::Trigonometry(detail::sines, x); }
inline Extended Cosine(Extended x) { return detail::Trigonometry(detail::cosines, x); }

}  // namespace gw
