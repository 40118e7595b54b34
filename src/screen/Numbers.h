// SPDX-License-Identifier: GPL-2.0-or-later
// Random numbers, the clock, rounding, sine and cosine, 32-bit integer helpers.
// Expressions are evaluated in Extended and rounded only when stored.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/Extended.h"

namespace gw {

float Random();
void SeedRandom(double x);
float ClockSeconds();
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

}  // namespace gw
