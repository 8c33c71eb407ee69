// The nesting-depth guard of the XML settings, checked against TinyXML itself:
// for each text, the depth the scan predicts is the depth of the tree TinyXML
// builds, and the settings object loads exactly what TinyXML reads within 256
// levels, whatever the encoding.

#include <algorithm>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>
#include <tinyxml.h>

#include "drawings/DrawingsFile.h"
#include "ofXmlDepth.h"
#include "ofxXmlSettings.h"

namespace {

// `inner` inside `depth` nested elements.
std::string nested(int depth, const std::string& inner) {
  std::string open, close;
  for (int i = 0; i < depth; ++i) open += "<a>", close += "</a>";
  return open + inner + close;
}

const std::string kLatin1Declaration = "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\n";
const std::string kUtf8Declaration = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
const std::string kBom = "\xEF\xBB\xBF";
// Latin-1 bytes that are UTF-8 lead bytes and stand right before markup:
// "Fluß<", "café\"".
const std::string kLatin1Text = "Br\xFC" "cke Flu\xDF";

struct DepthCase {
  const char* name;
  std::string text;
  int depth;  // the scan's answer; kOfXmlUnpredictableDepth for "too deep"
};

void PrintTo(const DepthCase& row, std::ostream* os) { *os << row.name; }

const DepthCase kDepthCases[] = {
    {"utf8_declared", kUtf8Declaration + "<a><b>Br\xC3\xBC" "cke</b></a>", 2},
    {"utf8_after_byte_order_mark", kBom + "<a x=\"\xE2\x82\xAC\"><b>\xE2\x82\xAC</b></a>", 2},
    {"utf8_undeclared", "<a><b>Br\xC3\xBC" "cke</b></a>", 2},
    {"latin1_declared_note", kLatin1Declaration + nested(4, "<note>" + kLatin1Text + "</note>"), 5},
    {"latin1_declared_attribute", kLatin1Declaration + "<a x=\"caf\xE9\"><b/></a>", 1},
    {"latin1_undeclared", "<a><b>" + kLatin1Text + "</b></a>", 2},
    {"latin1_declared_lower_case", "<?xml version='1.0' encoding='iso-8859-1'?><a>Flu\xDF</a>", 1},
    {"latin1_declared_after_comment", "<!-- x -->" + kLatin1Declaration + "<a>Flu\xDF</a>", 1},
    {"declaration_inside_element_sets_nothing", "<a><?xml version='1.0' encoding='UTF-8'?><b>Flu\xDF</b></a>", 2},
    {"latin1_256_levels", kLatin1Declaration + nested(256, kLatin1Text), 256},
    {"latin1_257_levels", kLatin1Declaration + nested(257, kLatin1Text), 257},
    {"utf8_256_levels", kUtf8Declaration + nested(256, "\xE2\x82\xAC"), 256},
    {"utf8_257_levels", kUtf8Declaration + nested(257, "\xE2\x82\xAC"), 257},
    {"self_closed_leaf_is_not_a_level", nested(3, "<b/>"), 3},
    // Read as UTF-8 (declared, declared without an encoding, "utf8", an entity
    // that may spell UTF-8, or a byte-order mark that outranks a Latin-1
    // declaration): a Latin-1 byte before '<' swallows it.
    {"latin1_bytes_declared_utf8", kUtf8Declaration + "<a>Flu\xDF</a>", kOfXmlUnpredictableDepth},
    {"latin1_bytes_declared_without_encoding", "<?xml version=\"1.0\"?><a>Flu\xDF</a>", kOfXmlUnpredictableDepth},
    {"latin1_bytes_declared_utf8_short", "<?xml encoding=\"utf8\"?><a>Flu\xDF</a>", kOfXmlUnpredictableDepth},
    {"latin1_bytes_encoding_with_entity", "<?xml encoding=\"UTF&#45;8\"?><a>Flu\xDF</a>", kOfXmlUnpredictableDepth},
    {"latin1_bytes_after_byte_order_mark", kBom + kLatin1Declaration + "<a>Flu\xDF</a>", kOfXmlUnpredictableDepth},
};

class XmlDepth : public testing::TestWithParam<DepthCase> {};

// The deepest element of the tree TinyXML builds; -1 when it reports an error.
int tinyXmlDepth(const std::string& text) {
  std::string padded = text;
  padded.append(3, '\0');  // as the settings object pads it
  TiXmlDocument doc;
  doc.Parse(padded.c_str(), nullptr, TIXML_DEFAULT_ENCODING);
  if (doc.Error()) return -1;
  int deepest = 0;
  std::vector<std::pair<const TiXmlNode*, int>> stack{{&doc, 0}};
  while (!stack.empty()) {
    const auto [node, depth] = stack.back();
    stack.pop_back();
    deepest = std::max(deepest, depth);
    for (const TiXmlNode* child = node->FirstChild(); child; child = child->NextSibling())
      if (child->ToElement()) stack.push_back({child, depth + 1});
  }
  return deepest;
}

TEST_P(XmlDepth, PredictsTinyXmlsTree) {
  const DepthCase& row = GetParam();
  const int predicted = ofXmlNestingDepth(row.text);
  EXPECT_EQ(predicted, row.depth);
  if (predicted == kOfXmlUnpredictableDepth) return;
  const int built = tinyXmlDepth(row.text);
  ASSERT_GE(built, 0) << "TinyXML reads it";
  // TinyXML enters a self-closed leaf, the scan does not count it.
  EXPECT_GE(built, predicted);
  EXPECT_LE(built, predicted + 1);
}

TEST_P(XmlDepth, SettingsLoadWhatTinyXmlReadsWithin256Levels) {
  const DepthCase& row = GetParam();
  const bool readable = tinyXmlDepth(row.text) >= 0;
  ofxXmlSettings xml;
  EXPECT_EQ(xml.loadFromString(row.text), readable && row.depth <= ofxXmlSettings::kMaxNesting);
}

INSTANTIATE_TEST_SUITE_P(Cases, XmlDepth, testing::ValuesIn(kDepthCases),
                         [](const testing::TestParamInfo<DepthCase>& info) { return std::string(info.param.name); });

// A gt.xml edited by hand in Latin-1, with a note, loads into the slots.
TEST(XmlDepthDrawings, HandEditedLatin1FileLoads) {
  const std::string text = kLatin1Declaration +
                           "<settings><shapes><shape><shapeNum>0</shapeNum>"
                           "<point><X>10</X><Y>20</Y><note>" + kLatin1Text + "</note></point>"
                           "<point><X>30</X><Y>40</Y></point></shape></shapes></settings>\n";
  const DrawingsFileLoad load = loadDrawingsText(text, std::vector<Drawing>(kDrawingSlotCount), "gt.xml");
  ASSERT_TRUE(load.result.ok) << load.result.message;
  const std::vector<Drawing>& slots = load.slots;
  ASSERT_EQ(slots[0].size(), 2u);
  EXPECT_EQ(slots[0][1].x, 30.0f);
  EXPECT_TRUE(slots[0].isClosed());
}

}  // namespace
