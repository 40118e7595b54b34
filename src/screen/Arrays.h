// SPDX-License-Identifier: GPL-2.0-or-later
// Scene-local arrays: one dimension, inclusive bounds, elements of 2, 4 or 8 bytes, zero-filled.
#pragma once

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <cstring>
#include <vector>

#include "platform/BitCast.h"

namespace gw {

// One array may hold at most this many bytes.
inline constexpr int64_t kMaxArrayBytes = 65'536;
// The far heap left to a DOS program of this size: all live arrays together fit in it.
inline constexpr int64_t kArrayMemoryBytes = 400 * 1024;

class SceneArray {
 public:
  // An array is one scene's own. Only a checkpoint copies it, with the machine whose memory
  // accounting counts it, so the accounting of AllocateArray and FreeArray stays right.
  SceneArray() = default;

  bool Exists() const { return exists_; }
  int16_t Lower() const { return lower_; }
  int16_t Upper() const { return upper_; }
  int ElementSize() const { return elementSize_; }
  // The storage from element `index` to the end of the array (for block buffers).
  uint8_t* BytesFrom(int16_t index) { return bytes_.data() + Offset(index); }
  int64_t BytesLeftFrom(int16_t index) const { return int64_t(bytes_.size()) - Offset(index); }

  // Element access; the scenes keep their indices within the bounds. Elements are held as the
  // PC holds them, lowest byte first, on every host, so that they agree with the block headers
  // and pixels written into the same storage.
  template <class T>
  T Get(int16_t index) const {
    std::array<uint8_t, sizeof(T)> bytes;
    std::memcpy(bytes.data(), bytes_.data() + Offset(index), sizeof(T));
    if constexpr (std::endian::native == std::endian::big) std::reverse(bytes.begin(), bytes.end());
    return BitCast<T>(bytes);
  }
  template <class T>
  void Set(int16_t index, T value) {
    auto bytes = BitCast<std::array<uint8_t, sizeof(T)>>(value);
    if constexpr (std::endian::native == std::endian::big) std::reverse(bytes.begin(), bytes.end());
    std::memcpy(bytes_.data() + Offset(index), bytes.data(), sizeof(T));
  }

  friend bool operator==(const SceneArray&, const SceneArray&) = default;

 private:
  friend void AllocateArray(SceneArray&, int16_t, int16_t, int);
  friend void FreeArray(SceneArray&);
  int64_t Offset(int16_t index) const { return (int64_t(index) - lower_) * elementSize_; }

  bool exists_ = false;
  int16_t lower_ = 0, upper_ = -1;
  int elementSize_ = 2;
  std::vector<uint8_t> bytes_;
};

// Creates upper - lower + 1 zeroed elements of `elementSize` (2, 4 or 8) bytes. Refuses an
// existing array ("Duplicate definition"), upper below lower or more than kMaxArrayBytes
// ("Subscript out of range"), and more than kArrayMemoryBytes for all live arrays ("Out of memory").
void AllocateArray(SceneArray& array, int16_t lower, int16_t upper, int elementSize);
// Releases the array; an array that does not exist is left alone.
void FreeArray(SceneArray& array);

}  // namespace gw
