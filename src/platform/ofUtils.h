#pragma once
// Text, path and number helpers of the platform layer. All pure except the
// file check and the random generator.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// Cuts `text` at every occurrence of `delimiter`, keeping empty pieces and
// trimming nothing. Text without the delimiter gives one piece; "" gives {""}.
std::vector<std::string> ofSplitString(const std::string& text, const std::string& delimiter);

// Same cut without copying: the views point into `text`.
void ofSplitStringView(std::string_view text, std::string_view delimiter,
                       std::vector<std::string_view>& pieces);

// Stream-extraction style conversions: leading blanks skipped, optional sign,
// reading stops at the first character that cannot continue the number,
// 0 when no number can be read. Values that do not fit saturate.
int ofToInt(std::string_view text);
float ofToFloat(std::string_view text);

// Whether ofToInt / ofToFloat read `text` without saturating: false for an
// integer outside the 32-bit signed range, and for a float that overflows or
// is spelled "inf" / "nan" (which ofToFloat reads as 0). Text without a number
// is in range (it reads 0). Underflow to 0 is in range.
bool ofIsIntInRange(std::string_view text);
bool ofIsFloatInRange(std::string_view text);

// printf "%07d": at least seven characters, zero-padded, sign in front.
std::string ofFrameNumberText(int frame);

// Linear map of `value` from [inMin, inMax] onto [outMin, outMax]. A degenerate
// input range maps to outMin.
float ofMap(float value, float inMin, float inMax, float outMin, float outMax, bool clamp = false);

// Random float in [min, max). Seeded from the clock at start; tests reseed.
// Each thread draws from a generator of its own.
float ofRandom(float min, float max);
void ofSeedRandom(std::uint32_t seed);

// `name` inside `folder` ("data/" or "data": the slash is added when
// missing). An absolute `name`, or an empty `folder`, is `name` as given. The
// one way a name is joined onto a folder.
std::string ofPathInFolder(const std::string& folder, const std::string& name);

// Data folder rule: ofPathInFolder of the data-path root ("data/" under the
// working directory unless set). Tests point the root elsewhere.
std::string ofToDataPath(const std::string& name);
void ofSetDataPathRoot(const std::string& root);  // e.g. "data/" (trailing slash kept)
const std::string& ofGetDataPathRoot();

// Whether something is at `path` (symbolic links followed).
bool ofFileExists(const std::string& path);
