// Random numbers, the clock, rounding, sine and cosine, 32-bit integer helpers.
// Expressions are evaluated in long double (x87 extended) and rounded only when stored.
#pragma once

#include <cstdint>

namespace gw {

float Random();
void SeedRandom(double x);
float ClockSeconds();
long double IntegerPart(long double x);
int16_t RoundToInteger(long double x);
int32_t RoundToLong(long double x);
long double Sine(long double x);
long double Cosine(long double x);
// −1, 0 or 1 for a against b.
int CompareLong(int32_t a, int32_t b);
int32_t MultiplyLong(int32_t a, int32_t b);
int32_t RemainderLong(int32_t dividend, int32_t divisor);

}  // namespace gw
