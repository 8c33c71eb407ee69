#pragma once
// The XML settings object: a TinyXML document plus a current position in it.
// Tags are added, entered and read relative to that position; the document is
// printed by TinyXML's own printer (no declaration, one element per line, four
// spaces per level, text-only elements on one line, a final line break).
//
// Limits: tag names are used as given (no "a:b" paths), attributes are not
// supported, and only integer values are read back.

#include <string>
#include <vector>

#include <tinyxml.h>

class ofxXmlSettings {
 public:
  ofxXmlSettings() = default;
  // A copy holds the same document at the same position.
  ofxXmlSettings(const ofxXmlSettings& other);
  ofxXmlSettings& operator=(const ofxXmlSettings& other);

  // `name` goes through the data-path rule. False for a missing, empty or not
  // well-formed file, or one nested deeper than 256 elements; the document is
  // then empty. The position is back at the top.
  bool loadFile(const std::string& name);
  // The same parser on text already in memory.
  bool loadFromString(const std::string& text);

  // Both loads refuse a document nested deeper than this, since TinyXML
  // recurses once per level and would run out of stack.
  static constexpr int kMaxNesting = 256;
  // The deepest element nesting TinyXML reaches when it parses `text` (up to
  // its first zero byte), found without parsing; INT_MAX when it cannot be
  // told from the text alone (such documents are refused too).
  static int nestingDepth(const std::string& text);

  // `name` goes through the data-path rule. The text is written to `name` + ".tmp"
  // beside the target and renamed over it only when the whole write succeeded,
  // so a failed save returns false and leaves the previous file as it was.
  bool saveFile(const std::string& name);
  // Why the last saveFile failed ("" after a successful one).
  const std::string& getLastSaveError() const { return lastSaveError_; }

  // Exactly the bytes saveFile writes.
  std::string toString() const;

  // Empty document, position back at the top.
  void clear();

  // Appends an empty element at the current position; returns its index among
  // the siblings of the same name.
  int addTag(const std::string& tag);
  // Appends an element holding the number as text; returns its index as addTag.
  int addValue(const std::string& tag, int value);
  int addValue(const std::string& tag, double value);  // fixed-point, "%.9f"

  // Enters the `which`-th child element named `tag` (counting from 0). When it
  // does not exist: false, one error line naming the tag, position unchanged.
  bool pushTag(const std::string& tag, int which = 0);
  // Leaves the current element; at the top it stays at the top. Returns the
  // depth reached (0 = top).
  int popTag();
  int getPushLevel() const { return static_cast<int>(path_.size()); }

  // Number of child elements named `tag` at the current position.
  int getNumTags(const std::string& tag) const;
  // The leading integer of the text of the `which`-th child named `tag`
  // (12.9 -> 12, -3.5 -> -3, text without a number -> 0); `defaultValue` when
  // that element does not exist or holds no text.
  int getValue(const std::string& tag, int defaultValue, int which = 0) const;

 private:
  TiXmlNode* current();
  const TiXmlNode* current() const;
  const TiXmlElement* findChild(const std::string& tag, int which) const;
  int appendElement(const std::string& tag, const std::string* text);

  TiXmlDocument doc_;
  // The entered elements, outermost first; empty at the top.
  std::vector<TiXmlElement*> path_;
  std::string lastSaveError_;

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
  void forgetPositions();
  mutable std::vector<LastFound> found_;
  std::vector<Appended> appended_;
};
