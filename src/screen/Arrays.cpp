// SPDX-License-Identifier: GPL-2.0-or-later
#include "screen/Arrays.h"

#include "screen/Machine.h"
#include "screen/RunControl.h"

namespace gw {

// Create and release array storage while m.arrayBytesInUse tracks the bytes held by live arrays.
// AllocateArray makes its checks before changing the array or that total, and FreeArray subtracts
// exactly what was added.
void AllocateArray(SceneArray& array, int16_t lower, int16_t upper, int elementSize) {
  Machine& m = BeginCall();
  if (array.exists_) Refuse(Service::AllocateArray, kDuplicateDefinition);
  if (elementSize != 2 && elementSize != 4 && elementSize != 8) {
    Refuse(Service::AllocateArray, kIllegalFunctionCall);
  }
  // Both bounds count: 0 to 600 at 8 bytes takes 601 × 8 = 4808.
  const int64_t bytes = (int64_t(upper) - int64_t(lower) + 1) * elementSize;
  if (upper < lower || bytes > kMaxArrayBytes) Refuse(Service::AllocateArray, kSubscriptOutOfRange);
  if (m.arrayBytesInUse + bytes > kArrayMemoryBytes) Refuse(Service::AllocateArray, kOutOfMemory);
  array.bytes_.assign(size_t(bytes), 0);
  array.lower_ = lower;
  array.upper_ = upper;
  array.elementSize_ = elementSize;
  array.exists_ = true;
  m.arrayBytesInUse += bytes;
  m.Charge(cost::kArray);
}

void FreeArray(SceneArray& array) {
  Machine& m = BeginCall();
  if (array.exists_) {
    m.arrayBytesInUse -= int64_t(array.bytes_.size());
    // Swapping with an empty vector releases the memory; clear() would keep the capacity.
    std::vector<uint8_t>().swap(array.bytes_);
    array.lower_ = 0;
    array.upper_ = -1;
    array.exists_ = false;
  }
  m.Charge(cost::kArray);
}

}  // namespace gw
