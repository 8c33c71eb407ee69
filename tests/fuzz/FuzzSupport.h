#pragma once
// Shared by the fuzz targets: a quiet logger and a check that aborts, so that a
// broken invariant is a crash libFuzzer keeps the input of.

#include <cstdio>
#include <cstdlib>
#include <string>

#include "ofLog.h"

// Every bad input logs a line; at thousands of runs a second that would be all
// the fuzzer prints.
inline void silenceLogger() {
  ofSetLogSink([](const std::string&) {});
}

#define FUZZ_CHECK(cond)                                                           \
  do {                                                                             \
    if (!(cond)) {                                                                 \
      std::fprintf(stderr, "%s:%d: invariant broken: %s\n", __FILE__, __LINE__, #cond); \
      std::abort();                                                                \
    }                                                                              \
  } while (0)
