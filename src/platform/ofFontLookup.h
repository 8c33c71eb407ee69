#pragma once
// Stand-in fonts from the system's own font lookup (fontconfig), for a data
// folder that does not bring its fonts.
//
// Implemented:
//  - an installed sans-serif of regular or bold weight, upright, as a
//    TrueType (.ttf) or OpenType (.otf) file the font loader can read;
//  - the choice between the data folder's file and the stand-in, with the one
//    console line that names the stand-in.
// Limits:
//  - a file present in the data folder wins even when it is not a font (the
//    caller may ask for the stand-in after a failed load);
//  - without any installed sans-serif outline font there is no stand-in.

#include <string>

enum class ofFontWeight { regular, bold };

// Path of an installed sans-serif font file of `weight`, "" when fontconfig
// knows none. For bold, a regular face stands in when no bold one is installed.
std::string ofFindSystemFont(ofFontWeight weight);

struct ofFontChoice {
  std::string path;    // the file to load; "" when there is none at all
  std::string notice;  // one console line when the stand-in is used, else ""
};

// `dataFontPath` is the font's path in the data folder (e.g. "data/arial.ttf").
// A regular file there is used as it is; otherwise the installed stand-in,
// with the notice "font data/arial.ttf is missing: using <file> instead" (or
// "... missing and no installed sans-serif font was found: text is not drawn").
ofFontChoice ofChooseFont(const std::string& dataFontPath, ofFontWeight weight);

// What to hand a font loader for the data folder's font `name` (e.g.
// "arial.ttf"): the name itself when the data folder has it, or when there is
// no stand-in (the loaders apply the data-path rule themselves), else the
// stand-in's absolute path, with the notice on the console.
std::string ofDataFontOrStandIn(const std::string& name, ofFontWeight weight);
