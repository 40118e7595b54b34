// Rounding to the nearest whole number, ties to even, in long double (x87 extended).
#pragma once

#include <cmath>

namespace gw {

// The program never leaves the default rounding mode (to nearest, ties to even), so rintl gives
// exactly nearbyintl's result; it compiles to one frndint instead of saving the FP environment.
inline long double RoundTiesToEven(long double x) { return rintl(x); }

}  // namespace gw
