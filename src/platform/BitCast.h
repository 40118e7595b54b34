// SPDX-License-Identifier: GPL-2.0-or-later
// std::bit_cast for every build: the browser build's standard library (Debian's emscripten)
// lacks it, so this is the compiler builtin that the standard libraries build it from.
#pragma once

#include <type_traits>

namespace gw {

template <class To, class From>
  requires(sizeof(To) == sizeof(From) && std::is_trivially_copyable_v<To> && std::is_trivially_copyable_v<From>)
constexpr To BitCast(const From& from) noexcept {
  return __builtin_bit_cast(To, from);
}

}  // namespace gw
