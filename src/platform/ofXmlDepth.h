#pragma once
// How deep TinyXML will nest the elements of a text, found without parsing it.
// TinyXML parses, prints, copies and frees elements recursively, so a document
// nested tens of thousands deep would overflow the stack: the XML settings
// refuse deeper documents before TinyXML sees them.
//
// Implemented: the scan reads the markup where TinyXML reads it, byte by byte,
// with TinyXML's choice of encoding (UTF-8 after a byte-order mark, or from a
// top-level declaration that names UTF-8 or no encoding; byte-wise otherwise,
// Latin-1 say).
// Limit: in a document read as UTF-8, a malformed sequence whose lead byte
// swallows a '<' or a quote (valid UTF-8 never has one) makes the depth
// unpredictable; such documents count as too deep.

#include <climits>
#include <string>

constexpr int kOfXmlUnpredictableDepth = INT_MAX;

// The deepest element nesting TinyXML reaches when it parses `text` (up to its
// first zero byte, line ends already made LF); kOfXmlUnpredictableDepth when
// it cannot be told from the text alone.
int ofXmlNestingDepth(const std::string& text);
