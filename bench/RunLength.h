// How long each benchmark runs: as written, for measuring (scripts/bench.sh);
// with BENCH_SMOKE set in the environment (scripts/bench.sh --smoke, which
// scripts/test.sh --full runs) every benchmark runs a single iteration, so
// each one is built and exercised, and cannot rot, without the time a figure
// needs. Read when the benchmarks register, before main.
#pragma once

#include <cstdlib>

#include <benchmark/benchmark.h>

inline bool benchSmoke() {
  static const bool smoke = std::getenv("BENCH_SMOKE") != nullptr;
  return smoke;
}

inline benchmark::IterationCount benchIterations(benchmark::IterationCount measured) {
  return benchSmoke() ? 1 : measured;
}

// A minimum time so short that one iteration passes it.
inline double benchMinTime(double measuredSeconds) { return benchSmoke() ? 1e-6 : measuredSeconds; }
