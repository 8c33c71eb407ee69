// Reading a figure's SVG back: the texts of its text layer (with place, size
// and weight) and its <title> and <desc>, through TinyXML.
#pragma once

#include <cstdlib>
#include <string>
#include <vector>

#include <tinyxml.h>

struct SvgText {
  std::string text;
  float x = 0, y = 0, size = 0;
  bool bold = false;
  bool vertical = false;
};

struct SvgDocument {
  bool parsed = false;
  std::string title, description;
  std::vector<SvgText> texts;  // in drawing order
  int width = 0, height = 0;

  // The first text that starts with `prefix`; nullptr when none does.
  const SvgText* startingWith(const std::string& prefix) const {
    for (const SvgText& t : texts)
      if (t.text.rfind(prefix, 0) == 0) return &t;
    return nullptr;
  }
  // The index of the first text equal to `text`; -1 when none is.
  int indexOf(const std::string& text) const {
    for (std::size_t i = 0; i < texts.size(); ++i)
      if (texts[i].text == text) return static_cast<int>(i);
    return -1;
  }
};

inline SvgDocument readSvg(const std::string& bytes) {
  SvgDocument doc;
  // Line breaks in <desc> are part of its text.
  TiXmlBase::SetCondenseWhiteSpace(false);
  TiXmlDocument xml;
  xml.Parse(bytes.c_str(), nullptr, TIXML_ENCODING_UTF8);
  if (xml.Error()) return doc;
  const TiXmlElement* svg = xml.RootElement();
  if (svg == nullptr || std::string(svg->Value()) != "svg") return doc;
  doc.parsed = true;
  if (const char* w = svg->Attribute("width")) doc.width = std::atoi(w);
  if (const char* h = svg->Attribute("height")) doc.height = std::atoi(h);
  for (const TiXmlElement* e = svg->FirstChildElement(); e != nullptr; e = e->NextSiblingElement()) {
    const std::string name = e->Value();
    if (name == "title" && e->GetText() != nullptr) doc.title = e->GetText();
    if (name == "desc" && e->GetText() != nullptr) doc.description = e->GetText();
    const char* id = e->Attribute("id");
    if (name != "g" || id == nullptr || std::string(id) != "figure-text") continue;
    for (const TiXmlElement* t = e->FirstChildElement("text"); t != nullptr; t = t->NextSiblingElement("text")) {
      SvgText item;
      item.text = t->GetText() != nullptr ? t->GetText() : "";
      t->QueryFloatAttribute("x", &item.x);
      t->QueryFloatAttribute("y", &item.y);
      t->QueryFloatAttribute("font-size", &item.size);
      const char* weight = t->Attribute("font-weight");
      item.bold = weight != nullptr && std::string(weight) == "bold";
      item.vertical = t->Attribute("transform") != nullptr;
      doc.texts.push_back(item);
    }
  }
  return doc;
}
