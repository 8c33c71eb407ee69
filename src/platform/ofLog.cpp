/*
 * Turns a level and a message into one finished line and hands it to a replaceable sink, or to
 * standard error while none is set.
 */
#include "ofLog.h"

#include <iostream>

namespace {
ofLogSink& sink() {
  // Built on first use, so logging works even from another file's static initialisers.
  static ofLogSink s;
  return s;
}
}  // namespace

const char* ofGetLogLevelName(ofLogLevel level) {
  switch (level) {
    case OF_LOG_VERBOSE: return "verbose";
    case OF_LOG_NOTICE: return "notice";
    case OF_LOG_WARNING: return "warning";
    case OF_LOG_ERROR: return "error";
    case OF_LOG_FATAL_ERROR: return "fatal";
  }
  return "error";
}

void ofLog(ofLogLevel level, const std::string& message) {
  std::string line = std::string("[") + ofGetLogLevelName(level) + "] " + message;
  if (line.empty() || line.back() != '\n') line.push_back('\n');
  if (sink()) {
    sink()(line);
  } else {
    std::cerr << line << std::flush;
  }
}

void ofSetLogSink(ofLogSink s) { sink() = std::move(s); }
