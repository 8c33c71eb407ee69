#include "ofXmlDepth.h"

#include <algorithm>
#include <cctype>
#include <cstring>

namespace {

bool isXmlSpace(char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; }

// TinyXML takes every byte from 127 up for a letter.
bool isNameStart(char c) {
  const auto u = static_cast<unsigned char>(c);
  return u >= 127 || std::isalpha(u) || c == '_';
}

bool isNameChar(char c) {
  return isNameStart(c) || std::isdigit(static_cast<unsigned char>(c)) || c == '-' || c == '.' || c == ':';
}

bool startsWithNoCase(const std::string& text, std::size_t at, const char* word) {
  for (std::size_t k = 0; word[k] != '\0'; ++k)
    if (at + k >= text.size() || std::tolower(static_cast<unsigned char>(text[at + k])) != word[k]) return false;
  return true;
}

// TinyXML's reading of the text: byte by byte until a byte-order mark or a
// top-level declaration says UTF-8, then character by character in text and
// attribute values.
enum class Encoding { kUnknown, kUtf8, kLegacy };

// In a document TinyXML reads as UTF-8, a lead byte swallows the bytes after
// it as one character, even a '<' or a quote: markup the scan would see is
// then text to TinyXML. Only malformed UTF-8 has such a sequence.
bool hasSwallowingLeadByte(const std::string& text, std::size_t from) {
  for (std::size_t i = from; i < text.size(); ++i) {
    const auto u = static_cast<unsigned char>(text[i]);
    if (u < 0xC0) continue;
    const std::size_t length = u < 0xE0 ? 2 : u < 0xF0 ? 3 : 4;
    for (std::size_t k = 1; k < length && i + k < text.size(); ++k) {
      const char c = text[i + k];
      if (c == '<' || c == '"' || c == '\'') return true;
    }
  }
  return false;
}

// The encoding a declaration's encoding value gives: TinyXML compares only
// the start, ignoring case, and takes a missing value for UTF-8. A value with
// an entity in it may turn into "UTF-8" once read, so it counts as UTF-8.
Encoding encodingNamed(const std::string& value) {
  if (value.empty() || startsWithNoCase(value, 0, "utf-8") || startsWithNoCase(value, 0, "utf8") ||
      value.find('&') != std::string::npos)
    return Encoding::kUtf8;
  return Encoding::kLegacy;
}

enum class Declaration { kRead, kStopsParsing, kUnpredictable };

// TinyXML's reading of the declaration at `at` ("<?xml" in any case): it ends
// at the first '>' outside the quoted value of a version, encoding or
// standalone attribute, and a malformed one of those ends the whole parse. On
// kRead, `at` is moved past the declaration and `encodingValue` holds the last
// encoding value given ("" for none).
Declaration readDeclaration(const std::string& text, std::size_t& at, Encoding encoding,
                            std::string& encodingValue) {
  const std::size_t n = text.size();
  std::size_t p = at + 5;
  encodingValue.clear();
  // Blanks as TinyXML skips them; in a UTF-8 document it also skips a
  // byte-order mark there, elsewhere not.
  auto skipBlanks = [&] {
    while (p < n && isXmlSpace(text[p])) ++p;
    return encoding == Encoding::kUtf8 && p < n && text[p] == '\xEF';
  };
  for (;;) {
    if (p >= n) return Declaration::kStopsParsing;
    if (text[p] == '>') {
      at = p + 1;
      return Declaration::kRead;
    }
    if (skipBlanks()) return Declaration::kUnpredictable;
    const bool isEncoding = startsWithNoCase(text, p, "encoding");
    if (isEncoding || startsWithNoCase(text, p, "version") || startsWithNoCase(text, p, "standalone")) {
      while (p < n && isNameChar(text[p])) ++p;
      if (skipBlanks()) return Declaration::kUnpredictable;
      if (p >= n || text[p] != '=') return Declaration::kStopsParsing;
      ++p;
      if (skipBlanks()) return Declaration::kUnpredictable;
      if (p >= n) return Declaration::kStopsParsing;
      const std::size_t valueStart = p;
      if (text[p] == '"' || text[p] == '\'') {
        const std::size_t close = text.find(text[p], p + 1);
        if (close == std::string::npos) return Declaration::kStopsParsing;
        if (isEncoding) encodingValue = text.substr(p + 1, close - p - 1);
        p = close + 1;
      } else {
        for (; p < n && !isXmlSpace(text[p]) && text[p] != '/' && text[p] != '>'; ++p)
          if (text[p] == '"' || text[p] == '\'') return Declaration::kStopsParsing;
        if (isEncoding) encodingValue = text.substr(valueStart, p - valueStart);
      }
    } else {
      while (p < n && text[p] != '>' && !isXmlSpace(text[p])) ++p;
    }
  }
}

}  // namespace

int ofXmlNestingDepth(const std::string& text) {
  const std::size_t zero = text.find('\0');
  if (zero != std::string::npos) return ofXmlNestingDepth(text.substr(0, zero));
  Encoding encoding = text.compare(0, 3, "\xEF\xBB\xBF") == 0 ? Encoding::kUtf8 : Encoding::kUnknown;
  if (encoding == Encoding::kUtf8 && hasSwallowingLeadByte(text, 0)) return kOfXmlUnpredictableDepth;
  auto skipPast = [&](std::size_t from, const char* end) {
    std::size_t at = text.find(end, from);
    return at == std::string::npos ? text.size() : at + std::strlen(end);
  };
  int depth = 0, deepest = 0;
  std::size_t i = 0;
  std::string encodingValue;
  while (i < text.size()) {
    if (text[i] != '<') {
      ++i;
    } else if (text.compare(i, 2, "</") == 0) {
      // An end tag inside an element; at the top TinyXML reads it as an
      // unknown node, which closes nothing.
      if (depth > 0) --depth;
      i = skipPast(i + 2, ">");
    } else if (startsWithNoCase(text, i, "<?xml")) {
      const Declaration read = readDeclaration(text, i, encoding, encodingValue);
      if (read == Declaration::kUnpredictable) return kOfXmlUnpredictableDepth;
      if (read == Declaration::kStopsParsing) break;
      // The first declaration at the top settles the encoding for the rest.
      if (depth == 0 && encoding == Encoding::kUnknown) {
        encoding = encodingNamed(encodingValue);
        if (encoding == Encoding::kUtf8 && hasSwallowingLeadByte(text, i)) return kOfXmlUnpredictableDepth;
      }
    } else if (text.compare(i, 4, "<!--") == 0) {
      i = skipPast(i + 4, "-->");
    } else if (text.compare(i, 9, "<![CDATA[") == 0) {
      i = skipPast(i + 9, "]]>");
    } else if (i + 1 < text.size() && isNameStart(text[i + 1])) {
      // An element: its tag ends at the first '>' outside a quoted value.
      char quote = 0;
      char previous = 0;
      std::size_t j = i + 1;
      for (; j < text.size(); ++j) {
        const char c = text[j];
        if (quote) {
          if (c == quote) quote = 0;
        } else if (c == '"' || c == '\'') {
          quote = c;
        } else if (c == '>') {
          break;
        }
        previous = c;
      }
      if (previous != '/' || j >= text.size()) deepest = std::max(deepest, ++depth);
      i = j + 1;
    } else {
      // "<!DOCTYPE ...", "<?other ...", "<" before anything that cannot start
      // a name: TinyXML reads an unknown node up to the first '>'.
      i = skipPast(i + 1, ">");
    }
  }
  return deepest;
}
