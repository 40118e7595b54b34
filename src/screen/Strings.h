// SPDX-License-Identifier: GPL-2.0-or-later
// Byte strings of 0 to 32,767 bytes with value semantics.
#pragma once

#include <cstdint>
#include <string>

namespace gw {

using ByteString = std::string;

// −1, 0 or 1 for a against b, bytes compared unsigned, the shorter string lesser.
int CompareStrings(const ByteString& a, const ByteString& b);
void AssignString(const ByteString& source, ByteString& target);
ByteString ConcatStrings(const ByteString& a, const ByteString& b);
ByteString Substring(const ByteString& s, int16_t start, int16_t length);
int16_t StringLength(const ByteString& s);
void ReleaseString(ByteString& target);

}  // namespace gw
