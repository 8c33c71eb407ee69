#pragma once
// The logger: one line per message on standard error, "[level] message".
// Tests redirect the lines with ofSetLogSink.

#include <functional>
#include <sstream>
#include <string>

enum ofLogLevel { OF_LOG_VERBOSE, OF_LOG_NOTICE, OF_LOG_WARNING, OF_LOG_ERROR, OF_LOG_FATAL_ERROR };

const char* ofGetLogLevelName(ofLogLevel level);  // "verbose", "notice", "warning", "error", "fatal"

// Writes "[name] " + message, and a line break unless the message ends in one.
void ofLog(ofLogLevel level, const std::string& message);

// Replaces the destination of finished lines (the default writes to std::cerr).
// Pass an empty function to restore the default.
using ofLogSink = std::function<void(const std::string& line)>;
void ofSetLogSink(ofLogSink sink);

// Stream form: ofLogError() << "text"; the line is written when the temporary ends.
class ofLogStream {
 public:
  explicit ofLogStream(ofLogLevel level) : level_(level) {}
  ofLogStream(const ofLogStream&) = delete;
  ofLogStream& operator=(const ofLogStream&) = delete;
  ~ofLogStream() { ofLog(level_, text_.str()); }
  template <typename T>
  ofLogStream& operator<<(const T& value) {
    text_ << value;
    return *this;
  }

 private:
  ofLogLevel level_;
  std::ostringstream text_;
};

inline ofLogStream ofLogError() { return ofLogStream(OF_LOG_ERROR); }
inline ofLogStream ofLogWarning() { return ofLogStream(OF_LOG_WARNING); }
inline ofLogStream ofLogNotice() { return ofLogStream(OF_LOG_NOTICE); }
inline void ofLogError(const std::string& message) { ofLog(OF_LOG_ERROR, message); }
inline void ofLogWarning(const std::string& message) { ofLog(OF_LOG_WARNING, message); }
