#pragma once
// The XML settings object: a TinyXML document plus a current position in it.
// Tags are added, entered and read relative to that position; the document is
// printed by TinyXML's own printer (no declaration, one element per line, four
// spaces per level, text-only elements on one line, a final line break).
//
// Limits: tag names are used as given (no "a:b" paths), attributes are not
// supported, and only integer values are read back.

#include <memory>
#include <string>

class ofxXmlSettings {
 public:
  ofxXmlSettings();
  ~ofxXmlSettings();
  // A copy holds the same document at the same position.
  ofxXmlSettings(const ofxXmlSettings& other);
  ofxXmlSettings& operator=(const ofxXmlSettings& other);

  // Parses `text` (read by the caller, e.g. through ofReadRegularFile). False
  // for an empty or not well-formed text, or one nested deeper than
  // kMaxNesting elements; the document is then empty. The position is back at
  // the top.
  bool loadFromString(const std::string& text);

  // Documents nested deeper than this are refused (see ofXmlDepth.h), since
  // TinyXML recurses once per level and would run out of stack.
  static constexpr int kMaxNesting = 256;

  // The document as TinyXML's file printer writes it (saved by the caller,
  // e.g. through ofSaveFileAtomically).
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
  int getPushLevel() const;

  // Number of child elements named `tag` at the current position.
  int getNumTags(const std::string& tag) const;
  // The leading integer of the text of the `which`-th child named `tag`
  // (12.9 -> 12, -3.5 -> -3, text without a number -> 0); `defaultValue` when
  // that element does not exist or holds no text.
  int getValue(const std::string& tag, int defaultValue, int which = 0) const;

 private:
  // The TinyXML document, the position in it and the walk caches, kept out of
  // this header so TinyXML stays inside the platform layer.
  struct Document;
  std::unique_ptr<Document> doc_;
};
