// SPDX-License-Identifier: GPL-2.0-or-later
// Host speed of the extended arithmetic: the software type beside the FPU's long double (where
// the host has it), per operation, and the sine of the angles the scroller asks for.
#include <benchmark/benchmark.h>

#include <vector>

#include "platform/Extended.h"
#include "platform/SineCosine.h"

namespace {

using namespace gw;

// Operands like the scenes': column and scroll positions times 3.142, amplitudes below 1.
template <class T>
std::vector<T> Operands() {
  std::vector<T> v;
  for (int i = 1; i <= 1024; ++i) v.push_back(T(i) * T(3.142f) / T(250) + T(0.4f));
  return v;
}

template <class T, class Op>
void Binary(benchmark::State& state, Op op) {
  const std::vector<T> v = Operands<T>();
  size_t i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(op(v[i & 1023], v[(i + 7) & 1023]));
    ++i;
  }
  state.SetItemsProcessed(int64_t(state.iterations()));
}

template <class T>
void BM_Add(benchmark::State& s) { Binary<T>(s, [](T a, T b) { return a + b; }); }
template <class T>
void BM_Multiply(benchmark::State& s) { Binary<T>(s, [](T a, T b) { return a * b; }); }
template <class T>
void BM_Divide(benchmark::State& s) { Binary<T>(s, [](T a, T b) { return a / b; }); }
template <class T>
void BM_ToDouble(benchmark::State& s) { Binary<T>(s, [](T a, T) { return double(a); }); }
template <class T>
void BM_Floor(benchmark::State& s) { Binary<T>(s, [](T a, T) { return Floor(a * 100); }); }
template <class T>
void BM_Sine(benchmark::State& s) { Binary<T>(s, [](T a, T b) { return SineOf(a * b * 40); }); }

BENCHMARK(BM_Add<SoftExtended>);
BENCHMARK(BM_Multiply<SoftExtended>);
BENCHMARK(BM_Divide<SoftExtended>);
BENCHMARK(BM_ToDouble<SoftExtended>);
BENCHMARK(BM_Floor<SoftExtended>);
BENCHMARK(BM_Sine<SoftExtended>);
#if GNARF_HOST_EXTENDED
BENCHMARK(BM_Add<long double>);
BENCHMARK(BM_Multiply<long double>);
BENCHMARK(BM_Divide<long double>);
BENCHMARK(BM_ToDouble<long double>);
BENCHMARK(BM_Floor<long double>);
BENCHMARK(BM_Sine<long double>);
#endif

}  // namespace

BENCHMARK_MAIN();
