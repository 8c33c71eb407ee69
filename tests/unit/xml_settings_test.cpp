// The XML settings object: position, values, parsing and the printed text.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "TestSupport.h"
#include "ofLog.h"
#include "ofxXmlSettings.h"

namespace {

// Builds a small tree through the cursor calls and compares the whole printed text. The add calls
// return the new element's index among siblings of the same name, and popTag returns the level it
// arrives at.
TEST(XmlSettings, PrintsLikeTinyXml) {
  ofxXmlSettings xml;
  EXPECT_EQ(xml.toString(), "");
  EXPECT_EQ(xml.addTag("a"), 0);
  // addTag does not enter the new element; without this push the values would land beside <a>, not
  // inside it.
  ASSERT_TRUE(xml.pushTag("a"));
  EXPECT_EQ(xml.addValue("n", -7), 0);
  // The second "n" gets index 1 although its type differs. The double prints with nine decimals,
  // the int above with none.
  EXPECT_EQ(xml.addValue("n", 2.5), 1);
  EXPECT_EQ(xml.addTag("empty"), 0);
  EXPECT_EQ(xml.addTag("b"), 0);
  ASSERT_TRUE(xml.pushTag("b"));
  xml.addValue("c", 1);
  EXPECT_EQ(xml.popTag(), 1);
  EXPECT_EQ(xml.popTag(), 0);
  EXPECT_EQ(xml.toString(),
            "<a>\n"
            "    <n>-7</n>\n"
            "    <n>2.500000000</n>\n"
            "    <empty />\n"
            "    <b>\n"
            "        <c>1</c>\n"
            "    </b>\n"
            "</a>\n");
}

TEST(XmlSettings, GetValueReadsTheLeadingInteger) {
  struct Row {
    const char* element;  // child of <r>
    int expected;         // with default 99
  };
  // Fractions are cut, not rounded: -3.5 gives -3. Text without a leading number gives 0, while
  // the default 99 needs a missing tag or one with no text of its own. A number too large stops at
  // the int limit, and &#45; is decoded to '-' before the digits are read.
  const Row rows[] = {
      {"<v>12</v>", 12},      {"<v>12.9</v>", 12},  {"<v>-3.5</v>", -3},   {"<v>  41  </v>", 41},
      {"<v>+8px</v>", 8},     {"<v>abc</v>", 0},    {"<v>-</v>", 0},       {"<v></v>", 99},
      {"<v/>", 99},           {"<w>5</w>", 99},     {"<v><x>5</x></v>", 99},
      {"<v>99999999999</v>", 2147483647},           {"<v>&#45;4</v>", -4},
  };
  for (const Row& r : rows) {
    ofxXmlSettings xml;
    ASSERT_TRUE(xml.loadFromString(std::string("<r>") + r.element + "</r>")) << r.element;
    ASSERT_TRUE(xml.pushTag("r"));
    EXPECT_EQ(xml.getValue("v", 99), r.expected) << r.element;
  }
}

TEST(XmlSettings, IndexesCountSiblingsOfOneName) {
  ofxXmlSettings xml;
  // <w> stands between the first two <v>, so index 1 of "v" is the third child of <r>.
  ASSERT_TRUE(xml.loadFromString("<r><v>0</v><w>9</w><v>1</v><v>2</v></r>"));
  ASSERT_TRUE(xml.pushTag("r"));
  EXPECT_EQ(xml.getNumTags("v"), 3);
  EXPECT_EQ(xml.getNumTags("w"), 1);
  EXPECT_EQ(xml.getNumTags("none"), 0);
  // Forwards, backwards and skipping, so a remembered position never misleads.
  const int order[] = {0, 1, 2, 2, 0, 2, 1, 3, -1};
  // Index 3 is one past the end and -1 is below the start; both give the default -5 and are not
  // moved to the nearest element.
  const int expected[] = {0, 1, 2, 2, 0, 2, 1, -5, -5};
  for (std::size_t i = 0; i < sizeof order / sizeof order[0]; ++i)
    EXPECT_EQ(xml.getValue("v", -5, order[i]), expected[i]) << order[i];
  // New elements count on from those loaded: the second <w> gets 1 and the fourth <v> gets 3.
  EXPECT_EQ(xml.addTag("w"), 1);
  EXPECT_EQ(xml.addValue("v", 3), 3);
  EXPECT_EQ(xml.getValue("v", -5, 3), 3);
}

TEST(XmlSettings, IndexesStayRightWhenWritingAndReadingInterleave) {
  ofxXmlSettings xml;
  xml.addTag("a");
  ASSERT_TRUE(xml.pushTag("a"));
  // The <p> and <q> elements alternate, so <p> number k is child 2k of <a>, and a count that
  // ignored names would be wrong from the second round on.
  for (int k = 0; k < 5; ++k) {
    EXPECT_EQ(xml.addTag("p"), k);
    EXPECT_EQ(xml.addTag("q"), k);
    ASSERT_TRUE(xml.pushTag("p", k));
    // Counting starts again at 0 in each new <p>; an index remembered from the previous <p> would
    // show here.
    EXPECT_EQ(xml.addValue("x", k), 0);
    EXPECT_EQ(xml.addValue("x", k + 10), 1);
    EXPECT_EQ(xml.addValue("y", k), 0);
    xml.popTag();
  }
  xml.popTag();
  ASSERT_TRUE(xml.pushTag("a"));
  EXPECT_EQ(xml.getNumTags("p"), 5);
  // The order skips, goes back and repeats, and index 1 is read before index 0, so a position kept
  // from an earlier visit would give a wrong value. For k = 2 the reads give 12, then 2.
  for (int k : {0, 1, 2, 4, 3, 3, 0}) {
    ASSERT_TRUE(xml.pushTag("p", k));
    EXPECT_EQ(xml.getNumTags("x"), 2);
    EXPECT_EQ(xml.getValue("x", -1, 1), k + 10);
    EXPECT_EQ(xml.getValue("x", -1, 0), k);
    xml.popTag();
  }
  // A value added to an element that was entered again lands after its own siblings.
  ASSERT_TRUE(xml.pushTag("p", 2));
  // This <p> already holds two <x> and a <y>; the new <x> must get index 2, unaffected by the <y>.
  EXPECT_EQ(xml.addValue("x", 99), 2);
  EXPECT_EQ(xml.getValue("x", -1, 2), 99);
}

TEST(XmlSettings, PushOfAMissingTagLogsItsNameAndStays) {
  ofxXmlSettings xml;
  ASSERT_TRUE(xml.loadFromString("<a><b><c>1</c></b></a>"));
  ASSERT_TRUE(xml.pushTag("a"));
  LogCapture log;
  // There is one <b>, so index 1 is missing even though the name exists. The log line gives the
  // name without the index.
  EXPECT_FALSE(xml.pushTag("b", 1));
  EXPECT_FALSE(xml.pushTag("zz"));
  EXPECT_EQ(log.lines, std::vector<std::string>({"[error] ofxXmlSettings: pushTag(): tag \"b\" not found\n",
                                                 "[error] ofxXmlSettings: pushTag(): tag \"zz\" not found\n"}));
  // A failed push must not move the cursor: it is still inside <a>, where <b> can be counted.
  EXPECT_EQ(xml.getPushLevel(), 1);
  EXPECT_EQ(xml.getNumTags("b"), 1);
  EXPECT_EQ(xml.popTag(), 0);
  EXPECT_EQ(xml.popTag(), 0);  // at the top it stays there
  EXPECT_EQ(xml.popTag(), 0);
  EXPECT_EQ(xml.getNumTags("a"), 1);
  // The extra pops at the top add no log lines; only the two failed pushes did.
  EXPECT_TRUE(log.lines.size() == 2);
}

// Gives balanced text: nested(2, "x") is <a><a>x</a></a>.
std::string nested(int depth, const std::string& inner = "") {
  std::string text;
  for (int i = 0; i < depth; ++i) text += "<a>";
  text += inner;
  for (int i = 0; i < depth; ++i) text += "</a>";
  return text;
}

std::string repeat(const std::string& piece, int times) {
  std::string text;
  for (int i = 0; i < times; ++i) text += piece;
  return text;
}

TEST(XmlSettings, ParserAcceptsAndRejectsLikeTinyXml) {
  struct Row {
    std::string name;
    std::string text;
    bool ok;
  };
  // The limit is 256 levels, checked from both sides. In "markup_that_opens_nothing" 255 real
  // levels surround a comment, CDATA and quoted values; counting the two <b> in the comment would
  // make 257 and wrongly refuse it.
  const Row rows[] = {
      {"simple", "<a>1</a>", true},
      {"declaration", "<?xml version=\"1.0\" ?>\n<a />", true},
      {"junk_after_root", "<a>1</a>junk", true},  // TinyXML stops at the root and keeps it
      {"two_roots", "<a/><b/>", true},
      {"empty", "", false},
      {"plain_text", "just text", false},
      {"mismatched", "<a><b></a>", false},
      {"unclosed", "<a>", false},
      {"cut_in_end_tag", "<a>1</a", false},
      // The parser recurses per level; deep documents are refused before it runs.
      {"nested_256", nested(256), true},
      {"nested_257", nested(257), false},
      {"nested_100000", nested(100000), false},
      {"markup_that_opens_nothing", nested(255, "<!-- <b><b> --><![CDATA[<c><c>]]><d x='/>' y=\"<e>\"/><f/>"), true},
      // Markup that TinyXML ends sooner or later than it looks, hiding deep nesting.
      {"nested_after_processing_instruction", "<?pi>" + nested(100000), false},  // ends at the first '>'
      {"nested_after_top_level_end_tags", repeat("</x>", 100000) + nested(100000), false},
      {"nested_after_unknown_with_quote", "<1 \">" + nested(100000) + "\">", false},
      {"end_tags_in_declaration_values", repeat("<a><?xml version=\"></a>\"?>", 100000), false},
      {"end_tags_swallowed_as_utf8", "\xEF\xBB\xBF" + repeat("<a>\xC3</a>", 100000), false},
      {"utf8_lead_byte_at_the_end", "\xEF\xBB\xBF<a>x\xE3", false},
      {"declaration_value_with_gt", "<?xml version=\">\" ?><a/>", true},
      {"utf8_text_and_names", "\xEF\xBB\xBF<a \xC3\xA9=\"\xC3\xA9\">\xE2\x82\xAC</a>", true},
  };
  for (const Row& r : rows) {
    ofxXmlSettings xml;
    EXPECT_EQ(xml.loadFromString(r.text), r.ok) << r.name;
    // The cursor is at the top whether the load succeeded or failed.
    EXPECT_EQ(xml.getPushLevel(), 0);
    if (!r.ok) {
      // A refused text leaves no partial tree behind, even when its first elements were well
      // formed.
      EXPECT_EQ(xml.toString(), "") << r.name;
    }
  }
}

TEST(XmlSettings, ClearAndLoadStartAtTheTop) {
  ofxXmlSettings xml;
  xml.addTag("a");
  ASSERT_TRUE(xml.pushTag("a"));
  // Clearing has to reset the cursor as well, since the element it stood in is gone.
  xml.clear();
  EXPECT_EQ(xml.getPushLevel(), 0);
  EXPECT_EQ(xml.toString(), "");
  xml.addTag("b");
  ASSERT_TRUE(xml.pushTag("b"));
  // Loading replaces the document rather than adding to it, and leaves the pushed <b> for the top
  // of the new tree.
  ASSERT_TRUE(xml.loadFromString("<c><d>4</d></c>"));
  EXPECT_EQ(xml.getPushLevel(), 0);
  EXPECT_EQ(xml.getNumTags("c"), 1);
  EXPECT_EQ(xml.getNumTags("b"), 0);
}

TEST(XmlSettings, CopyKeepsDocumentAndPosition) {
  ofxXmlSettings xml;
  ASSERT_TRUE(xml.loadFromString("<a><b>1</b><b><c>7</c></b></a>"));
  ASSERT_TRUE(xml.pushTag("a"));
  ASSERT_TRUE(xml.pushTag("b", 1));
  ofxXmlSettings copy(xml);
  // Emptying the source first shows that the copy has its own tree and that its cursor, two levels
  // down in the second <b>, points into that tree.
  xml.clear();
  EXPECT_EQ(copy.getPushLevel(), 2);
  EXPECT_EQ(copy.getValue("c", 0), 7);
  copy.addValue("c", 8);
  EXPECT_EQ(copy.getNumTags("c"), 2);
  // The value added to the copy must not appear in the source, which stays empty.
  EXPECT_EQ(xml.toString(), "");
}

}  // namespace
