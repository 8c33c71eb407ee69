// Stand-in fonts found through fontconfig when the data folder lacks its own.
#include <string>

#include <gtest/gtest.h>

#include "ofFontLookup.h"
#include "ofTrueTypeFont.h"
#include "ofUtils.h"

namespace {

// Runs ofChooseFont once per weight with a missing path, a present one and a folder, checking the
// returned path and notice together. A fallback must be the path ofFindSystemFont gives for that
// weight, so the tests need an installed sans-serif font.
bool endsWithFontExtension(const std::string& path) {
  const std::string end = path.size() >= 4 ? path.substr(path.size() - 4) : "";
  return end == ".ttf" || end == ".otf" || end == ".TTF" || end == ".OTF";
}

struct LookupCase {
  const char* name;
  ofFontWeight weight;
};
// GoogleTest finds this by argument-dependent lookup, so it must stay in LookupCase's namespace;
// otherwise failures show the row's raw bytes.
void PrintTo(const LookupCase& row, std::ostream* os) { *os << row.name; }

class FontLookup : public testing::TestWithParam<LookupCase> {};

TEST_P(FontLookup, MissingFileGetsALoadableInstalledFont) {
  const std::string missing = "no-such-folder/arial.ttf";
  const ofFontChoice choice = ofChooseFont(missing, GetParam().weight);
  // Stops here on an empty path, since the checks below all need a real file.
  ASSERT_FALSE(choice.path.empty()) << "no sans-serif font installed (fonts-liberation)";
  EXPECT_TRUE(ofFileExists(choice.path));
  EXPECT_TRUE(endsWithFontExtension(choice.path)) << choice.path;
  EXPECT_EQ(choice.path, ofFindSystemFont(GetParam().weight));
  EXPECT_EQ(choice.notice, "font " + missing + " is missing: using " + choice.path + " instead");
  ofTrueTypeFont font;
  EXPECT_TRUE(font.load(choice.path, 12)) << choice.path;
}

TEST_P(FontLookup, PresentFileWinsWithoutANotice) {
  // Even a file that is not a font: the data folder's choice is the user's.
  for (const std::string& present : {std::string(TR_TEST_FONT), std::string(TR_FIXTURES "/font/not-a-font.ttf")}) {
    const ofFontChoice choice = ofChooseFont(present, GetParam().weight);
    EXPECT_EQ(choice.path, present);
    EXPECT_EQ(choice.notice, "");
  }
}

// The folder exists on disk, so a bare existence check would wrongly accept it.
TEST_P(FontLookup, FolderInPlaceOfTheFileIsMissing) {
  const ofFontChoice choice = ofChooseFont(TR_FIXTURES "/font", GetParam().weight);
  EXPECT_NE(choice.path, TR_FIXTURES "/font");
  EXPECT_NE(choice.notice, "");
}

// The row name ends the test name, as in Weights/FontLookup.PresentFileWinsWithoutANotice/bold, so
// names must be unique and alphanumeric.
INSTANTIATE_TEST_SUITE_P(Weights, FontLookup,
                         testing::Values(LookupCase{"regular", ofFontWeight::regular},
                                         LookupCase{"bold", ofFontWeight::bold}),
                         [](const testing::TestParamInfo<LookupCase>& info) { return std::string(info.param.name); });

// Also fails when neither weight finds a font, as two empty paths are equal.
TEST(FontLookupWeights, BoldIsAnotherFaceThanRegular) {
  EXPECT_NE(ofFindSystemFont(ofFontWeight::bold), ofFindSystemFont(ofFontWeight::regular));
}

}  // namespace
