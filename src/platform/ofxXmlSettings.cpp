#include "ofxXmlSettings.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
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

// Deepest element nesting of `text`, found by a scan that follows tags,
// quoted attribute values, comments, CDATA and declarations the way the parser
// does. TinyXML parses, prints and frees elements recursively, so a document
// nested tens of thousands deep would overflow the stack.
int nestingDepth(const std::string& text) {
  auto skipPast = [&](std::size_t from, const char* end) {
    std::size_t at = text.find(end, from);
    return at == std::string::npos ? text.size() : at + std::strlen(end);
  };
  int depth = 0, deepest = 0;
  std::size_t i = 0;
  while (i < text.size()) {
    if (text[i] != '<') {
      ++i;
    } else if (text.compare(i, 4, "<!--") == 0) {
      i = skipPast(i + 4, "-->");
    } else if (text.compare(i, 9, "<![CDATA[") == 0) {
      i = skipPast(i + 9, "]]>");
    } else if (text.compare(i, 2, "<?") == 0) {
      i = skipPast(i + 2, "?>");
    } else if (text.compare(i, 2, "<!") == 0) {
      i = skipPast(i + 2, ">");
    } else if (text.compare(i, 2, "</") == 0) {
      --depth;
      i = skipPast(i + 2, ">");
    } else {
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
    }
  }
  return deepest;
}

constexpr int kMaxNesting = 256;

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
  if (nestingDepth(normalised) > kMaxNesting) return false;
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
  doc_.Clear();
  doc_.ClearError();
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
