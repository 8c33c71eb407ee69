/*
 * Chooses which font file to load: the data folder's own when a regular file is there, otherwise
 * an installed sans-serif that fontconfig lists. ofDataFontOrStandIn builds the data path,
 * ofChooseFont decides and words the notice, and ofFindSystemFont runs only when the data file is
 * missing. The code here remembers no result, so each request for a missing font searches and logs
 * again.
 */
#include "ofFontLookup.h"

#include <cctype>

#include <fontconfig/fontconfig.h>
#include <sys/stat.h>

#include "ofLog.h"
#include "ofUtils.h"

namespace {

// stat follows symbolic links, so a link to a font file passes, while a folder or a dangling link
// does not.
bool isRegularFile(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

bool hasFontExtension(const std::string& path) {
  // Without this check the subtraction below would wrap around for a shorter path and substr would
  // throw.
  if (path.size() < 4) return false;
  std::string end = path.substr(path.size() - 4);
  for (char& c : end) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return end == ".ttf" || end == ".otf";
}

}  // namespace

std::string ofFindSystemFont(ofFontWeight weight) {
  if (!FcInit()) return std::string();
  FcPattern* pattern = FcNameParse(reinterpret_cast<const FcChar8*>("sans-serif"));
  if (pattern == nullptr) return std::string();
  const int wanted = weight == ofFontWeight::bold ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR;
  FcPatternAddInteger(pattern, FC_WEIGHT, wanted);
  FcPatternAddInteger(pattern, FC_SLANT, FC_SLANT_ROMAN);
  FcPatternAddBool(pattern, FC_SCALABLE, FcTrue);
  // Substitution comes after the wanted values are set and before the sort, which expects a
  // pattern already completed by the configuration's rules and the defaults.
  FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
  FcDefaultSubstitute(pattern);

  // The sorted list rather than the single best match: the best match may be
  // a file our loader cannot take (a bitmap or Type 1 font).
  FcResult result = FcResultNoMatch;
  FcFontSet* fonts = FcFontSort(nullptr, pattern, FcTrue, nullptr, &result);
  FcPatternDestroy(pattern);
  if (fonts == nullptr) return std::string();

  std::string best, fallback;
  for (int i = 0; i < fonts->nfont && best.empty(); ++i) {
    FcChar8* file = nullptr;
    if (FcPatternGetString(fonts->fonts[i], FC_FILE, 0, &file) != FcResultMatch || file == nullptr) continue;
    // Copied because the string belongs to the font set, which is destroyed before the return.
    const std::string path(reinterpret_cast<const char*>(file));
    if (!hasFontExtension(path) || !isRegularFile(path)) continue;
    // The preset value stays when the font states no weight, so such a font counts as regular.
    int fontWeight = FC_WEIGHT_REGULAR;
    FcPatternGetInteger(fonts->fonts[i], FC_WEIGHT, 0, &fontWeight);
    int slant = FC_SLANT_ROMAN;
    FcPatternGetInteger(fonts->fonts[i], FC_SLANT, 0, &slant);
    // The split is at demibold: a medium face serves a regular request, a demibold one a bold
    // request.
    const bool weightFits = weight == ofFontWeight::bold ? fontWeight >= FC_WEIGHT_DEMIBOLD
                                                         : fontWeight < FC_WEIGHT_DEMIBOLD;
    if (weightFits && slant == FC_SLANT_ROMAN) {
      best = path;
    } else if (fallback.empty()) {
      // Only the first usable file of the wrong weight or slant is kept, the closest in
      // fontconfig's order.
      fallback = path;
    }
  }
  FcFontSetDestroy(fonts);
  return best.empty() ? fallback : best;
}

ofFontChoice ofChooseFont(const std::string& dataFontPath, ofFontWeight weight) {
  ofFontChoice choice;
  if (isRegularFile(dataFontPath)) {
    choice.path = dataFontPath;
    return choice;
  }
  choice.path = ofFindSystemFont(weight);
  choice.notice = choice.path.empty()
                      ? "font " + dataFontPath + " is missing and no installed sans-serif font was found: text is not drawn"
                      : "font " + dataFontPath + " is missing: using " + choice.path + " instead";
  return choice;
}

std::string ofDataFontOrStandIn(const std::string& name, ofFontWeight weight) {
  const std::string inData = ofToDataPath(name);
  const ofFontChoice choice = ofChooseFont(inData, weight);
  if (!choice.notice.empty()) ofLog(OF_LOG_NOTICE, choice.notice);
  return choice.path.empty() || choice.path == inData ? name : choice.path;
}
