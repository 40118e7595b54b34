// SPDX-License-Identifier: GPL-2.0-or-later
// Strings and scene arrays: assignments, concatenations up to and past the length limit,
// substrings with any start and length, comparisons, allocations with any bounds and element
// sizes against the memory budget, element writes, frees.
#include <array>
#include <memory>

#include "FuzzMachine.h"
#include "screen/Services.h"

namespace gw::fuzz {
namespace {

// Drives the string and array services with calls picked by the fuzz input and checks their
// results against values worked out here. A run has a fresh machine, four strings and three arrays
// that persist from call to call, so the result of one call becomes the operand of a later one.
// Whether a call must be refused is decided before it is made and handed to ServiceCall along with
// it. After the call, the sizes of the live arrays are added up and compared with the machine's
// own count.
constexpr size_t kMaxString = 32'767;

// Substring as the services define it: from position start (1 = first) for at most length bytes.
ByteString ExpectedSubstring(const ByteString& s, int start, int length) {
  // Relies on start >= 1 and length >= 0, since start 0 would wrap to a huge position. Start 3 and
  // length 40 on five bytes give the last three.
  if (length == 0 || size_t(start) > s.size()) return {};
  return s.substr(size_t(start - 1), size_t(length));
}

void StringAndArrayCalls(Arguments& a) {
  Machine& m = CurrentMachine();
  std::array<ByteString, 4> strings;
  // Scene arrays are not movable; they live for the whole run, like a scene's.
  auto arrays = std::make_unique<std::array<SceneArray, 3>>();
  for (int calls = 0; a.More() && calls < 200; ++calls) {
    // The draws are independent, so target, x and y may all be the same string.
    ByteString& target = strings[size_t(a.Choice(4))];
    const ByteString& x = strings[size_t(a.Choice(4))];
    const ByteString& y = strings[size_t(a.Choice(4))];
    SceneArray& array = (*arrays)[size_t(a.Choice(3))];
    switch (a.Choice(9)) {
      case 0: AssignString(ByteString(a.Bytes(64)), target); break;
      case 1: {
        // The copy keeps the expected text even when x is target itself.
        const ByteString source = x;
        AssignString(source, target);
        Check(target == source, "AssignString did not copy");
        break;
      }
      case 2: {
        // Repeated joins reach the limit quickly: 64 bytes doubled nine times would be 32,768, one
        // byte too many.
        const size_t total = x.size() + y.size();
        // Joined apart from target, which may be x or y: writing there first would spoil the
        // operands for the check.
        ByteString joined;
        ServiceCall(total > kMaxString, [&] { joined = ConcatStrings(x, y); });
        Check(joined.size() == total && joined.compare(0, x.size(), x) == 0 &&
                  joined.compare(x.size(), y.size(), y) == 0,
              "ConcatStrings is not a followed by b");
        target = joined;
        break;
      }
      case 3: {
        const int16_t start = a.Flag() ? a.Near(1, int(x.size()) + 1) : a.Near(1, 3);
        const int16_t length = a.Near(0, 40);
        ByteString part;
        ServiceCall(start < 1 || length < 0, [&] { part = Substring(x, start, length); });
        Check(part == ExpectedSubstring(x, start, length), "Substring gave other bytes");
        target = part;
        break;
      }
      case 4: {
        const int16_t n = StringLength(x);
        Check(n >= 0 && size_t(n) == x.size(), "StringLength is not the number of bytes");
        break;
      }
      case 5: {
        const int xy = CompareStrings(x, y);
        const int yx = CompareStrings(y, x);
        // Swapping the operands must flip the sign, and 0 must mean equal bytes.
        Check(xy == -yx && (xy == 0) == (x == y), "CompareStrings is not an order");
        Check(xy == (x < y ? -1 : x == y ? 0 : 1), "CompareStrings disagrees with unsigned byte order");
        break;
      }
      case 6: ReleaseString(target); Check(target.empty(), "ReleaseString left text"); break;
      case 7: {
        const int16_t lower = a.Near(-2, 2);
        const int16_t upper = a.Flag() ? a.Near(lower, lower + 700) : a.Near(lower, lower + 33'000);
        // The first three sizes are the accepted ones; a draw from all seven also brings in sizes
        // that must be refused.
        static constexpr int kSizes[] = {2, 4, 8, 0, 1, 3, 16};
        const int size = kSizes[a.Choice(a.Flag() ? 3 : 7)];
        // Both bounds are included: -2 to 2 with 4-byte elements is 5 elements, 20 bytes.
        const int64_t bytes = (int64_t(upper) - lower + 1) * size;
        // Worked out before the call, because a successful allocation changes both Exists() and
        // arrayBytesInUse. A size exactly at either limit is still allowed.
        const bool refusable = array.Exists() || (size != 2 && size != 4 && size != 8) || upper < lower ||
                               bytes > kMaxArrayBytes || m.arrayBytesInUse + bytes > kArrayMemoryBytes;
        ServiceCall(refusable, [&] { AllocateArray(array, lower, upper, size); });
        Check(array.Lower() == lower && array.Upper() == upper && array.ElementSize() == size,
              "AllocateArray made other bounds");
        const uint8_t* storage = array.BytesFrom(lower);
        Check(array.BytesLeftFrom(lower) == bytes, "AllocateArray made another size");
        Check(std::all_of(storage, storage + bytes, [](uint8_t v) { return v == 0; }), "a new array is not zero");
        break;
      }
      case 8: {
        if (array.Exists() && a.Flag()) {
          // Element writes inside the bounds, the only ones the scenes make.
          const auto index = int16_t(a.Raw().ConsumeIntegralInRange<int>(array.Lower(), array.Upper()));
          // Two bytes fit every accepted element size, while the float needs at least four.
          array.Set<uint16_t>(index, a.Raw().ConsumeIntegral<uint16_t>());
          if (array.ElementSize() >= 4) array.Set<float>(index, a.Single());
        } else {
          // Also reached when the array does not exist, so freeing nothing is exercised too.
          FreeArray(array);
          Check(!array.Exists(), "FreeArray left the array");
        }
        break;
      }
    }
    // Recounted from the arrays themselves, so a missed or doubled update of the budget shows
    // right after the call that caused it.
    int64_t live = 0;
    for (const SceneArray& each : *arrays) live += each.Exists() ? int64_t(each.Upper() - each.Lower() + 1) * each.ElementSize() : 0;
    Check(live == m.arrayBytesInUse, "the array memory budget lost count");
  }
  for (SceneArray& each : *arrays) FreeArray(each);
  Check(m.arrayBytesInUse == 0, "memory in use after every array was freed");
}

}  // namespace
}  // namespace gw::fuzz

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  gw::fuzz::Arguments arguments(data, size);
  gw::fuzz::RunOnFreshMachine(arguments, gw::fuzz::StringAndArrayCalls);
  return 0;
}
