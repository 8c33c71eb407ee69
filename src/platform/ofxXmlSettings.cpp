#include "ofxXmlSettings.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <vector>

#include <tinyxml.h>

#include "ofLog.h"
#include "ofUtils.h"
#include "ofXmlDepth.h"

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

}  // namespace

struct ofxXmlSettings::Document {
  TiXmlDocument doc;
  // The entered elements, outermost first; empty at the top.
  std::vector<TiXmlElement*> path;

  // Loaders walk the children of one name by increasing index, and writers
  // append them one after another; without these, both would restart from the
  // first child every time (quadratic in the number of vertices of a slot).
  // One entry per depth, so reading the children of a "point" does not make
  // the walk along its siblings forget where it was. Elements are only ever
  // appended, so an entry stays true until the document is cleared or replaced.
  struct LastFound {
    const TiXmlNode* parent = nullptr;
    std::string tag;
    int which = -1;
    const TiXmlElement* element = nullptr;
  };
  struct TagCount {
    std::string tag;
    int count = 0;
  };
  struct Appended {
    const TiXmlNode* parent = nullptr;
    std::vector<TagCount> counts;
  };
  std::vector<LastFound> found;
  std::vector<Appended> appended;

  TiXmlNode* current() { return path.empty() ? static_cast<TiXmlNode*>(&doc) : path.back(); }
  const TiXmlNode* current() const { return path.empty() ? static_cast<const TiXmlNode*>(&doc) : path.back(); }
  void forgetPositions() {
    found.clear();
    appended.clear();
  }
  const TiXmlElement* findChild(const std::string& tag, int which);
  int numTags(const std::string& tag) const;
  int appendElement(const std::string& tag, const std::string* text);
};

ofxXmlSettings::ofxXmlSettings() : doc_(std::make_unique<Document>()) {}

ofxXmlSettings::~ofxXmlSettings() = default;

ofxXmlSettings::ofxXmlSettings(const ofxXmlSettings& other) : ofxXmlSettings() { *this = other; }

ofxXmlSettings& ofxXmlSettings::operator=(const ofxXmlSettings& other) {
  if (this == &other) return *this;
  // The position is a list of pointers into the other document: record it as
  // child indexes and walk the same indexes in the copy.
  std::vector<int> indexes;
  for (const TiXmlElement* e : other.doc_->path) indexes.push_back(childIndex(e));
  doc_->doc = other.doc_->doc;
  doc_->path.clear();
  doc_->forgetPositions();
  TiXmlNode* at = &doc_->doc;
  for (int index : indexes) {
    TiXmlNode* next = nthChild(at, index);
    if (!next || !next->ToElement()) break;
    doc_->path.push_back(next->ToElement());
    at = next;
  }
  return *this;
}

int ofxXmlSettings::getPushLevel() const { return static_cast<int>(doc_->path.size()); }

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
  if (ofXmlNestingDepth(normalised) > kMaxNesting) return false;
  // In a UTF-8 document TinyXML steps over a whole character at a time, even
  // past the end of the text when a lead byte is its last byte: the zeros
  // after the end keep that step inside the buffer.
  normalised.append(3, '\0');
  doc_->doc.Parse(normalised.c_str(), nullptr, TIXML_DEFAULT_ENCODING);
  if (doc_->doc.Error()) {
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
  // The file printer itself, so the text is byte for byte what TinyXML saves.
  doc_->doc.SaveFile(stream);
  std::fclose(stream);
  std::string text(buffer, size);
  std::free(buffer);
  return text;
}

void ofxXmlSettings::clear() {
  // A fresh document: Clear() alone keeps the byte-order mark flag of the last
  // text parsed, which would then be printed before the next document.
  doc_->doc = TiXmlDocument();
  doc_->path.clear();
  doc_->forgetPositions();
}

int ofxXmlSettings::Document::appendElement(const std::string& tag, const std::string* text) {
  // LinkEndChild takes ownership, sparing the deep copy InsertEndChild makes.
  auto* element = new TiXmlElement(tag);
  if (text) element->LinkEndChild(new TiXmlText(*text));
  TiXmlNode* parent = current();
  parent->LinkEndChild(element);

  const std::size_t depth = path.size();
  if (appended.size() <= depth) appended.resize(depth + 1);
  Appended& seen = appended[depth];
  if (seen.parent != parent) seen = Appended{parent, {}};
  for (TagCount& c : seen.counts) {
    if (c.tag == tag) return c.count++;
  }
  const int count = numTags(tag);
  seen.counts.push_back(TagCount{tag, count});
  return count - 1;
}

int ofxXmlSettings::addTag(const std::string& tag) { return doc_->appendElement(tag, nullptr); }

int ofxXmlSettings::addValue(const std::string& tag, int value) {
  const std::string text = std::to_string(value);
  return doc_->appendElement(tag, &text);
}

int ofxXmlSettings::addValue(const std::string& tag, double value) {
  int length = std::snprintf(nullptr, 0, "%.9f", value);
  std::string text(static_cast<std::size_t>(length > 0 ? length : 0), '\0');
  std::snprintf(text.data(), text.size() + 1, "%.9f", value);
  return doc_->appendElement(tag, &text);
}

const TiXmlElement* ofxXmlSettings::Document::findChild(const std::string& tag, int which) {
  if (which < 0) return nullptr;
  const TiXmlNode* parent = current();
  const std::size_t depth = path.size();
  if (found.size() <= depth) found.resize(depth + 1);
  LastFound& last = found[depth];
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
  const TiXmlElement* found = doc_->findChild(tag, which);
  if (!found) {
    ofLogError() << "ofxXmlSettings: pushTag(): tag \"" << tag << "\" not found";
    return false;
  }
  doc_->path.push_back(const_cast<TiXmlElement*>(found));
  return true;
}

int ofxXmlSettings::popTag() {
  if (!doc_->path.empty()) doc_->path.pop_back();
  return static_cast<int>(doc_->path.size());
}

int ofxXmlSettings::getNumTags(const std::string& tag) const { return doc_->numTags(tag); }

int ofxXmlSettings::Document::numTags(const std::string& tag) const {
  int count = 0;
  for (const TiXmlElement* e = current()->FirstChildElement(tag.c_str()); e;
       e = e->NextSiblingElement(tag.c_str()))
    ++count;
  return count;
}

int ofxXmlSettings::getValue(const std::string& tag, int defaultValue, int which) const {
  const TiXmlElement* e = doc_->findChild(tag, which);
  if (!e || !e->FirstChild()) return defaultValue;
  const TiXmlText* text = e->FirstChild()->ToText();
  if (!text || !text->Value()) return defaultValue;
  return ofToInt(text->Value());
}
