#include "ofVideoSupport.h"

#include <cstdarg>
#include <cstddef>
#include <mutex>

extern "C" {
#include <libavutil/log.h>
#include <libavutil/mem.h>
}

namespace {

// Larger than any frame within the pixel limit (64 megapixels of 16-bit
// 4:4:4 is 384 MB), smaller than what a fuzzer's memory limit allows.
constexpr std::size_t kMaxLibraryAllocation = std::size_t{448} << 20;

thread_local std::string tLastWords;

void logToLastWords(void* context, int level, const char* format, va_list args) {
  if (level > AV_LOG_WARNING) return;
  char line[512];
  int printPrefix = 1;
  av_log_format_line2(context, level, format, args, line, sizeof line, &printPrefix);
  std::string text(line);
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == ' ')) text.pop_back();
  if (!text.empty()) tLastWords = text;
}

}  // namespace

void ofEnsureVideoLibrary() {
  static std::once_flag once;
  std::call_once(once, [] {
    av_log_set_callback(logToLastWords);
    av_max_alloc(kMaxLibraryAllocation);
  });
}

std::string ofVideoLibraryLastWords() { return tLastWords.empty() ? std::string() : " (" + tLastWords + ")"; }

void ofVideoClearLibraryLastWords() { tLastWords.clear(); }
