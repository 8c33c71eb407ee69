/*
 * Implements text splitting, number parsing, mapping, random draws and data-path joining. The
 * number parsers share one front end, which skips blanks and one sign, and then let from_chars
 * read an unsigned magnitude, so the sign and the saturation are applied by hand afterwards. Each
 * range check repeats the steps of its parser without producing a value, so a change to what one
 * accepts has to be made in the other too. The random generator is kept per thread, while the data
 * root is a single string shared by the whole process.
 */
#include "ofUtils.h"

#include <charconv>
#include <chrono>
#include <climits>
#include <cfloat>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <cstdio>
#include <cstring>
#include <random>
#include <sys/stat.h>

namespace {

// One generator per thread: the program draws on its main thread only, and
// the report builds several folders at once, each seeding its own.
std::mt19937& generator() {
  // Built and clock-seeded on a thread's first draw or reseed, so ofSeedRandom affects just the
  // calling thread.
  thread_local std::mt19937 gen(static_cast<std::uint32_t>(
      std::chrono::steady_clock::now().time_since_epoch().count()));
  return gen;
}

// A function-local static is built on first use, so it is ready even when called during static
// initialisation.
std::string& dataRoot() {
  static std::string root = "data/";
  return root;
}

bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; }

// Skips blanks and an optional sign; returns the position of the first digit
// candidate and whether the number is negative.
std::size_t numberStart(std::string_view text, bool& negative) {
  std::size_t i = 0;
  while (i < text.size() && isBlank(text[i])) ++i;
  negative = false;
  // Takes one sign at most: in "--5" the second '-' stays in place, no digit follows, and the
  // callers read no number.
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
    negative = text[i] == '-';
    ++i;
  }
  return i;
}

}  // namespace

void ofSplitStringView(std::string_view text, std::string_view delimiter,
                       std::vector<std::string_view>& pieces) {
  pieces.clear();
  // An empty delimiter would match at the same position forever, so the text is returned whole.
  if (delimiter.empty()) {
    pieces.push_back(text);
    return;
  }
  std::size_t start = 0;
  for (;;) {
    std::size_t at = text.find(delimiter, start);
    if (at == std::string_view::npos) {
      pieces.push_back(text.substr(start));
      return;
    }
    pieces.push_back(text.substr(start, at - start));
    // Matches do not overlap, and a delimiter at the very end leaves start at text.size(), which
    // yields a final empty piece: "a,,b," gives "a", "", "b", "".
    start = at + delimiter.size();
  }
}

std::vector<std::string> ofSplitString(const std::string& text, const std::string& delimiter) {
  std::vector<std::string_view> views;
  ofSplitStringView(text, delimiter, views);
  // The views point into `text`, so they are copied into strings before returning.
  return std::vector<std::string>(views.begin(), views.end());
}

// Reads the digits into 64 bits first, so a value just past the int range is still known exactly
// and can be saturated by comparison.
int ofToInt(std::string_view text) {
  bool negative = false;
  std::size_t i = numberStart(text, negative);
  const char* first = text.data() + i;
  const char* last = text.data() + text.size();
  unsigned long long magnitude = 0;
  auto [ptr, ec] = std::from_chars(first, last, magnitude);
  if (ptr == first) return 0;
  // Too many digits even for 64 bits: the sign alone decides which end to saturate to.
  if (ec == std::errc::result_out_of_range) return negative ? INT_MIN : INT_MAX;
  // The negative side reaches one further: 2147483648 is allowed here and negates to INT_MIN.
  // Negating as long long avoids the overflow an int would have.
  if (negative) {
    return magnitude > static_cast<unsigned long long>(INT_MAX) + 1ULL
               ? INT_MIN
               : static_cast<int>(-static_cast<long long>(magnitude));
  }
  return magnitude > static_cast<unsigned long long>(INT_MAX) ? INT_MAX : static_cast<int>(magnitude);
}

float ofToFloat(std::string_view text) {
  bool negative = false;
  std::size_t i = numberStart(text, negative);
  const char* first = text.data() + i;
  const char* last = text.data() + text.size();
  // Only plain decimal text counts as a number: no "inf", "nan" or hex.
  if (first == last || !((*first >= '0' && *first <= '9') || *first == '.')) return 0.0f;
  float value = 0.0f;
  auto [ptr, ec] = std::from_chars(first, last, value, std::chars_format::general);
  // A lone "." passes the check above but holds no digits.
  if (ptr == first) return 0.0f;
  // from_chars reports overflow and underflow with the same code and leaves value alone, so the
  // digits are read again as a double: 1e40 is above 1 and saturates, 1e-50 is below and gives 0.
  // The copy is needed because strtod wants a terminated string.
  if (ec == std::errc::result_out_of_range) {
    // Overflow saturates at the largest float; underflow reads as 0.
    std::string digits(first, ptr);
    value = std::strtod(digits.c_str(), nullptr) > 1.0 ? FLT_MAX : 0.0f;
  }
  return negative ? -value : value;
}

bool ofIsIntInRange(std::string_view text) {
  bool negative = false;
  const std::size_t i = numberStart(text, negative);
  const char* first = text.data() + i;
  const char* last = text.data() + text.size();
  unsigned long long magnitude = 0;
  auto [ptr, ec] = std::from_chars(first, last, magnitude);
  // No digits: ofToInt reads 0 here, which counts as in range.
  if (ptr == first) return true;
  if (ec == std::errc::result_out_of_range) return false;
  const unsigned long long limit = static_cast<unsigned long long>(INT_MAX) + (negative ? 1ULL : 0ULL);
  return magnitude <= limit;
}

bool ofIsFloatInRange(std::string_view text) {
  bool negative = false;
  const std::size_t i = numberStart(text, negative);
  const std::string_view rest = text.substr(i);
  // Compares just the first three letters, ignoring case, so "Infinity" is refused as well. Blanks
  // and a sign have already been skipped, so "-inf" is caught too.
  auto spells = [&rest](const char* word) {
    if (rest.size() < 3) return false;
    for (std::size_t k = 0; k < 3; ++k)
      if (std::tolower(static_cast<unsigned char>(rest[k])) != word[k]) return false;
    return true;
  };
  if (spells("inf") || spells("nan")) return false;
  const char* first = rest.data();
  const char* last = rest.data() + rest.size();
  if (first == last || !((*first >= '0' && *first <= '9') || *first == '.')) return true;
  float value = 0.0f;
  auto [ptr, ec] = std::from_chars(first, last, value, std::chars_format::general);
  if (ptr == first || ec != std::errc::result_out_of_range) return true;
  // Out of range is either overflow (refused) or underflow (reads 0).
  const std::string digits(first, ptr);
  return !(std::strtod(digits.c_str(), nullptr) > 1.0);
}

std::string ofFrameNumberText(int frame) {
  // The width counts the sign: 42 gives "0000042" and -42 gives "-000042". The buffer has room for
  // the longest int.
  char text[32];
  std::snprintf(text, sizeof text, "%07d", frame);
  return text;
}

float ofMap(float value, float inMin, float inMax, float outMin, float outMax, bool clamp) {
  // Avoids dividing by zero or by a vanishing span.
  if (std::fabs(inMin - inMax) < 1e-30f) return outMin;
  float out = (value - inMin) / (inMax - inMin) * (outMax - outMin) + outMin;
  // The output range may run downward, so the bounds are ordered first: mapping 15 from 0..10 onto
  // 100..0 gives -50, which clamps to 0.
  if (clamp) {
    float lo = outMin < outMax ? outMin : outMax;
    float hi = outMin < outMax ? outMax : outMin;
    if (out < lo) out = lo;
    if (out > hi) out = hi;
  }
  return out;
}

// min must not exceed max, as the distribution requires; equal bounds return min.
float ofRandom(float min, float max) {
  std::uniform_real_distribution<float> dist(min, max);
  float v = dist(generator());
  return v < max ? v : min;  // keep the upper end open even after rounding
}

void ofSeedRandom(std::uint32_t seed) { generator().seed(seed); }

void ofSetDataPathRoot(const std::string& root) { dataRoot() = root; }
const std::string& ofGetDataPathRoot() { return dataRoot(); }

std::string ofPathInFolder(const std::string& folder, const std::string& name) {
  if (!name.empty() && name[0] == '/') return name;
  if (folder.empty()) return name;
  return folder.back() == '/' ? folder + name : folder + "/" + name;
}

std::string ofToDataPath(const std::string& name) { return ofPathInFolder(dataRoot(), name); }

bool ofFileExists(const std::string& path) {
  struct stat st;
  // Directories count as well, and any stat failure, such as a folder that may not be searched,
  // reads as not existing.
  return ::stat(path.c_str(), &st) == 0;
}
