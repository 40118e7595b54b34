// Scene-local arrays: one dimension, inclusive bounds, elements of 2, 4 or 8 bytes, zero-filled.
#pragma once

#include <cstdint>
#include <cstring>
#include <vector>

namespace gw {

class SceneArray {
 public:
  bool Exists() const { return exists_; }
  int16_t Lower() const { return lower_; }
  int16_t Upper() const { return upper_; }
  int ElementSize() const { return elementSize_; }
  // The storage from element `index` to the end of the array (for block buffers).
  uint8_t* BytesFrom(int16_t index) { return bytes_.data() + Offset(index); }
  int64_t BytesLeftFrom(int16_t index) const { return int64_t(bytes_.size()) - Offset(index); }

  // Element access; the scenes keep their indices within the bounds.
  template <class T>
  T Get(int16_t index) const {
    T value;
    std::memcpy(&value, bytes_.data() + Offset(index), sizeof(T));
    return value;
  }
  template <class T>
  void Set(int16_t index, T value) {
    std::memcpy(bytes_.data() + Offset(index), &value, sizeof(T));
  }

 private:
  friend void AllocateArray(SceneArray&, int16_t, int16_t, int);
  friend void FreeArray(SceneArray&);
  int64_t Offset(int16_t index) const { return (int64_t(index) - lower_) * elementSize_; }

  bool exists_ = false;
  int16_t lower_ = 0, upper_ = -1;
  int elementSize_ = 2;
  std::vector<uint8_t> bytes_;
};

void AllocateArray(SceneArray& array, int16_t lower, int16_t upper, int elementSize);
void FreeArray(SceneArray& array);

}  // namespace gw
