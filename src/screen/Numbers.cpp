#include "screen/Numbers.h"

#include <cmath>
#include <cstring>

#include "platform/Timer.h"
#include "screen/Machine.h"
#include "screen/Rounding.h"
#include "screen/RunControl.h"

namespace gw {

namespace {
constexpr uint32_t kStateMask = 0xFF'FFFF;  // the generator keeps 24 bits
constexpr uint32_t kMultiplier = 16'598'013;  // FD43FDh
constexpr uint32_t kIncrement = 12'820'163;   // C39EC3h
}  // namespace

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
  // The clock is read as the call starts; its cost follows.
  const int64_t hundredths = TimeOfDayHundredths(m.Settings().clockAtStartHundredths, m.Now());
  const auto seconds = float(static_cast<long double>(hundredths) / 100.0L);
  m.Charge(cost::kClockSeconds);
  return seconds;
}

long double IntegerPart(long double x) {
  Machine& m = BeginCall();
  const long double result = floorl(x);
  m.Charge(cost::kRounding);
  return result;
}

int16_t RoundToInteger(long double x) {
  Machine& m = BeginCall();
  // Ties to even, as the FPU rounds by default.
  const long double r = RoundTiesToEven(x);
  if (!(r >= -32'768.0L && r <= 32'767.0L)) Refuse(Service::RoundToInteger, kOverflow);
  m.Charge(cost::kRounding);
  return int16_t(r);
}

int32_t RoundToLong(long double x) {
  Machine& m = BeginCall();
  const long double r = RoundTiesToEven(x);
  if (!(r >= -2'147'483'648.0L && r <= 2'147'483'647.0L)) Refuse(Service::RoundToLong, kOverflow);
  m.Charge(cost::kRounding);
  return int32_t(r);
}

namespace {
// The sine or cosine of an infinity (or of a NaN, which only an earlier invalid operation
// makes) is an invalid operation.
long double Trigonometry(long double (*f)(long double), long double x) {
  Machine& m = BeginCall();
  if (!std::isfinite(x)) Refuse(Service::Arithmetic, kOverflow);
  const long double result = f(x);
  m.Charge(cost::kTrigonometry);
  return result;
}
}  // namespace

long double Sine(long double x) { return Trigonometry(sinl, x); }
long double Cosine(long double x) { return Trigonometry(cosl, x); }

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
