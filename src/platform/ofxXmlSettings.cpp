#include "ofxXmlSettings.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <limits>
#include <unistd.h>

#include "ofLog.h"
#include "ofUtils.h"

namespace {

// Position of `node` among all the child nodes of its parent.
int childIndex(const TiXmlNode* node) {
  int index = 0;
  for (const TiXmlNode* n = node->Parent()->FirstChild(); n && n != node; n = n->NextSibling()) ++index;
  return index;
}

TiXmlNode* nthChild(TiXmlNode* parent, int index) {
  TiXmlNode* n = parent->FirstChild();
  while (n && index-- > 0) n = n->NextSibling();
  return n;
}

// TinyXML parses, prints, copies and frees elements recursively, so a document
// nested tens of thousands deep would overflow the stack: deeper documents are
// refused before TinyXML sees them. The depth is found by a scan that reads the
// markup where TinyXML reads it; a document whose reading by TinyXML cannot be
// told from the text alone counts as too deep.
constexpr int kUnpredictable = std::numeric_limits<int>::max();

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

// In a document TinyXML reads as UTF-8 (a byte-order mark or a declaration
// says so), a lead byte swallows the bytes after it as one character, even a
// '<' or a quote: markup the scan would see is then text to TinyXML. Whether
// the document is read as UTF-8 is TinyXML's choice, so such a sequence makes
// the document unpredictable, whatever its encoding. (Valid UTF-8 never has it.)
bool hasSwallowingLeadByte(const std::string& text) {
  for (std::size_t i = 0; i < text.size(); ++i) {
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

enum class Declaration { kRead, kStopsParsing, kUnpredictable };

// TinyXML's reading of the declaration at `at` ("<?xml" in any case): it ends
// at the first '>' outside the quoted value of a version, encoding or
// standalone attribute, and a malformed one of those ends the whole parse. On
// kRead, `at` is moved past the declaration.
Declaration readDeclaration(const std::string& text, std::size_t& at) {
  const std::size_t n = text.size();
  std::size_t p = at + 5;
  // Blanks as TinyXML skips them; in a UTF-8 document it also skips a
  // byte-order mark there, elsewhere not.
  auto skipBlanks = [&] {
    while (p < n && isXmlSpace(text[p])) ++p;
    return p < n && text[p] == '\xEF';
  };
  for (;;) {
    if (p >= n) return Declaration::kStopsParsing;
    if (text[p] == '>') {
      at = p + 1;
      return Declaration::kRead;
    }
    if (skipBlanks()) return Declaration::kUnpredictable;
    if (startsWithNoCase(text, p, "version") || startsWithNoCase(text, p, "encoding") ||
        startsWithNoCase(text, p, "standalone")) {
      while (p < n && isNameChar(text[p])) ++p;
      if (skipBlanks()) return Declaration::kUnpredictable;
      if (p >= n || text[p] != '=') return Declaration::kStopsParsing;
      ++p;
      if (skipBlanks()) return Declaration::kUnpredictable;
      if (p >= n) return Declaration::kStopsParsing;
      if (text[p] == '"' || text[p] == '\'') {
        const std::size_t close = text.find(text[p], p + 1);
        if (close == std::string::npos) return Declaration::kStopsParsing;
        p = close + 1;
      } else {
        for (; p < n && !isXmlSpace(text[p]) && text[p] != '/' && text[p] != '>'; ++p)
          if (text[p] == '"' || text[p] == '\'') return Declaration::kStopsParsing;
      }
    } else {
      while (p < n && text[p] != '>' && !isXmlSpace(text[p])) ++p;
    }
  }
}

}  // namespace

int ofxXmlSettings::nestingDepth(const std::string& text) {
  const std::size_t zero = text.find('\0');
  if (zero != std::string::npos) return nestingDepth(text.substr(0, zero));
  if (hasSwallowingLeadByte(text)) return kUnpredictable;
  auto skipPast = [&](std::size_t from, const char* end) {
    std::size_t at = text.find(end, from);
    return at == std::string::npos ? text.size() : at + std::strlen(end);
  };
  int depth = 0, deepest = 0;
  std::size_t i = 0;
  while (i < text.size()) {
    if (text[i] != '<') {
      ++i;
    } else if (text.compare(i, 2, "</") == 0) {
      // An end tag inside an element; at the top TinyXML reads it as an
      // unknown node, which closes nothing.
      if (depth > 0) --depth;
      i = skipPast(i + 2, ">");
    } else if (startsWithNoCase(text, i, "<?xml")) {
      const Declaration read = readDeclaration(text, i);
      if (read == Declaration::kUnpredictable) return kUnpredictable;
      if (read == Declaration::kStopsParsing) break;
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

namespace {

std::string errnoText() { return std::strerror(errno); }

}  // namespace

ofxXmlSettings::ofxXmlSettings(const ofxXmlSettings& other) { *this = other; }

ofxXmlSettings& ofxXmlSettings::operator=(const ofxXmlSettings& other) {
  if (this == &other) return *this;
  // The position is a list of pointers into the other document: record it as
  // child indexes and walk the same indexes in the copy.
  std::vector<int> indexes;
  for (const TiXmlElement* e : other.path_) indexes.push_back(childIndex(e));
  doc_ = other.doc_;
  path_.clear();
  forgetPositions();
  TiXmlNode* at = &doc_;
  for (int index : indexes) {
    TiXmlNode* next = nthChild(at, index);
    if (!next || !next->ToElement()) break;
    path_.push_back(next->ToElement());
    at = next;
  }
  lastSaveError_ = other.lastSaveError_;
  return *this;
}

TiXmlNode* ofxXmlSettings::current() {
  return path_.empty() ? static_cast<TiXmlNode*>(&doc_) : path_.back();
}

const TiXmlNode* ofxXmlSettings::current() const {
  return path_.empty() ? static_cast<const TiXmlNode*>(&doc_) : path_.back();
}

bool ofxXmlSettings::loadFile(const std::string& name) {
  std::ifstream in(ofToDataPath(name), std::ios::binary);
  if (!in) {
    clear();
    return false;
  }
  // Read through the stream, not its buffer: a directory opens like a file, and
  // reading it fails; the stream then turns bad where the buffer would throw.
  std::string text;
  char chunk[65536];
  while (in.read(chunk, sizeof chunk) || in.gcount() > 0) text.append(chunk, static_cast<std::size_t>(in.gcount()));
  if (in.bad()) {
    clear();
    return false;
  }
  return loadFromString(text);
}

bool ofxXmlSettings::loadFromString(const std::string& text) {
  clear();
  // Line ends become LF before parsing, as TinyXML's own file loader does.
  std::string normalised;
  normalised.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\r') {
      normalised.push_back('\n');
      if (i + 1 < text.size() && text[i + 1] == '\n') ++i;
    } else {
      normalised.push_back(text[i]);
    }
  }
  // TinyXML reads up to the first zero byte.
  normalised.resize(std::strlen(normalised.c_str()));
  if (nestingDepth(normalised) > kMaxNesting) return false;
  // In a UTF-8 document TinyXML steps over a whole character at a time, even
  // past the end of the text when a lead byte is its last byte: the zeros
  // after the end keep that step inside the buffer.
  normalised.append(3, '\0');
  doc_.Parse(normalised.c_str(), nullptr, TIXML_DEFAULT_ENCODING);
  if (doc_.Error()) {
    clear();
    return false;
  }
  return true;
}

std::string ofxXmlSettings::toString() const {
  char* buffer = nullptr;
  std::size_t size = 0;
  FILE* stream = open_memstream(&buffer, &size);
  if (!stream) return std::string();
  // The file printer itself, so the text is byte for byte what a save writes.
  doc_.SaveFile(stream);
  std::fclose(stream);
  std::string text(buffer, size);
  std::free(buffer);
  return text;
}

bool ofxXmlSettings::saveFile(const std::string& name) {
  const std::string path = ofToDataPath(name);
  const std::string temp = path + ".tmp";
  const std::string text = toString();
  lastSaveError_.clear();

  FILE* out = std::fopen(temp.c_str(), "wb");
  if (!out) {
    lastSaveError_ = "cannot create " + temp + ": " + errnoText();
    return false;
  }
  bool written = std::fwrite(text.data(), 1, text.size(), out) == text.size();
  if (!written) lastSaveError_ = "cannot write " + temp + ": " + errnoText();
  if (written && (std::fflush(out) != 0 || ::fsync(fileno(out)) != 0)) {
    written = false;
    lastSaveError_ = "cannot flush " + temp + ": " + errnoText();
  }
  if (std::fclose(out) != 0 && written) {
    written = false;
    lastSaveError_ = "cannot close " + temp + ": " + errnoText();
  }
  if (written && std::rename(temp.c_str(), path.c_str()) != 0) {
    written = false;
    lastSaveError_ = "cannot replace " + path + ": " + errnoText();
  }
  if (!written) std::remove(temp.c_str());
  return written;
}

void ofxXmlSettings::clear() {
  // A fresh document: Clear() alone keeps the byte-order mark flag of the last
  // text parsed, which would then be printed before the next document.
  doc_ = TiXmlDocument();
  path_.clear();
  forgetPositions();
}

void ofxXmlSettings::forgetPositions() {
  found_.clear();
  appended_.clear();
}

int ofxXmlSettings::appendElement(const std::string& tag, const std::string* text) {
  // LinkEndChild takes ownership, sparing the deep copy InsertEndChild makes.
  auto* element = new TiXmlElement(tag);
  if (text) element->LinkEndChild(new TiXmlText(*text));
  TiXmlNode* parent = current();
  parent->LinkEndChild(element);

  const std::size_t depth = path_.size();
  if (appended_.size() <= depth) appended_.resize(depth + 1);
  Appended& seen = appended_[depth];
  if (seen.parent != parent) seen = Appended{parent, {}};
  for (TagCount& c : seen.counts) {
    if (c.tag == tag) return c.count++;
  }
  const int count = getNumTags(tag);
  seen.counts.push_back(TagCount{tag, count});
  return count - 1;
}

int ofxXmlSettings::addTag(const std::string& tag) { return appendElement(tag, nullptr); }

int ofxXmlSettings::addValue(const std::string& tag, int value) {
  const std::string text = std::to_string(value);
  return appendElement(tag, &text);
}

int ofxXmlSettings::addValue(const std::string& tag, double value) {
  int length = std::snprintf(nullptr, 0, "%.9f", value);
  std::string text(static_cast<std::size_t>(length > 0 ? length : 0), '\0');
  std::snprintf(text.data(), text.size() + 1, "%.9f", value);
  return appendElement(tag, &text);
}

const TiXmlElement* ofxXmlSettings::findChild(const std::string& tag, int which) const {
  if (which < 0) return nullptr;
  const TiXmlNode* parent = current();
  const std::size_t depth = path_.size();
  if (found_.size() <= depth) found_.resize(depth + 1);
  LastFound& last = found_[depth];
  const TiXmlElement* e = nullptr;
  int i = 0;
  if (last.element && last.parent == parent && last.which <= which && last.tag == tag) {
    e = last.element;
    i = last.which;
  } else {
    e = parent->FirstChildElement(tag.c_str());
  }
  for (; e && i < which; ++i) e = e->NextSiblingElement(tag.c_str());
  if (e) last = LastFound{parent, tag, which, e};
  return e;
}

bool ofxXmlSettings::pushTag(const std::string& tag, int which) {
  const TiXmlElement* found = findChild(tag, which);
  if (!found) {
    ofLogError() << "ofxXmlSettings: pushTag(): tag \"" << tag << "\" not found";
    return false;
  }
  path_.push_back(const_cast<TiXmlElement*>(found));
  return true;
}

int ofxXmlSettings::popTag() {
  if (!path_.empty()) path_.pop_back();
  return static_cast<int>(path_.size());
}

int ofxXmlSettings::getNumTags(const std::string& tag) const {
  int count = 0;
  for (const TiXmlElement* e = current()->FirstChildElement(tag.c_str()); e;
       e = e->NextSiblingElement(tag.c_str()))
    ++count;
  return count;
}

int ofxXmlSettings::getValue(const std::string& tag, int defaultValue, int which) const {
  const TiXmlElement* e = findChild(tag, which);
  if (!e || !e->FirstChild()) return defaultValue;
  const TiXmlText* text = e->FirstChild()->ToText();
  if (!text || !text->Value()) return defaultValue;
  return ofToInt(text->Value());
}
