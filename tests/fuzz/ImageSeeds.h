// Hostile images built from bytes, for the image codec's unit tests and as
// seeds of the image fuzz target (make_image_seeds writes them). Each one
// declares a length, a size or a count that a decoder might trust before
// reading what follows: a text chunk of 2 GB in a file of a hundred bytes, a
// header of 30000 x 30000 pixels, a tile larger than its image.
#pragma once

#include <zlib.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace image_seeds {

inline void putBigEndian(std::string& bytes, std::size_t at, std::uint32_t value) {
  for (int i = 0; i < 4; ++i) bytes[at + i] = static_cast<char>(value >> (24 - 8 * i));
}

inline std::string bigEndian(std::uint32_t value) {
  std::string bytes(4, '\0');
  putBigEndian(bytes, 0, value);
  return bytes;
}

inline std::string littleEndian(std::uint32_t value, int bytes = 4) {
  std::string out;
  for (int i = 0; i < bytes; ++i) out += static_cast<char>(value >> (8 * i));
  return out;
}

inline std::string zlibCompressed(const std::string& data) {
  uLongf size = compressBound(static_cast<uLong>(data.size()));
  std::string out(size, '\0');
  compress2(reinterpret_cast<Bytef*>(&out[0]), &size, reinterpret_cast<const Bytef*>(data.data()),
            static_cast<uLong>(data.size()), 9);
  out.resize(size);
  return out;
}

// A chunk whose length field says `declared` whatever the data holds; the CRC
// is that of the data given.
inline std::string pngChunkDeclaring(const std::string& type, const std::string& data, std::uint32_t declared) {
  const std::string crcInput = type + data;
  const auto crc = static_cast<std::uint32_t>(
      crc32(0, reinterpret_cast<const Bytef*>(crcInput.data()), static_cast<uInt>(crcInput.size())));
  return bigEndian(declared) + crcInput + bigEndian(crc);
}

inline std::string pngChunk(const std::string& type, const std::string& data) {
  return pngChunkDeclaring(type, data, static_cast<std::uint32_t>(data.size()));
}

inline std::string pngHeader(std::uint32_t width, std::uint32_t height, int colorType, int depth = 8) {
  std::string ihdr = bigEndian(width) + bigEndian(height);
  ihdr += static_cast<char>(depth);
  ihdr += static_cast<char>(colorType);
  ihdr += std::string(3, '\0');
  return std::string("\x89PNG\r\n\x1a\n", 8) + pngChunk("IHDR", ihdr);
}

// An 8 x 8 colour gradient with `before` between its header and its pixels
// and `after` between its pixels and its end.
inline std::string smallPng(const std::string& before = "", const std::string& after = "") {
  std::string rows;
  for (int y = 0; y < 8; ++y) {
    rows += '\0';  // no filter
    for (int x = 0; x < 8; ++x) rows += std::string{static_cast<char>(x * 32), static_cast<char>(y * 32), '\x80'};
  }
  return pngHeader(8, 8, 2) + before + pngChunk("IDAT", zlibCompressed(rows)) + after + pngChunk("IEND", "");
}

// A chunk of compressed text (zTXt) that inflates to `bytes` zero bytes.
inline std::string zTxtOf(std::size_t bytes) {
  return pngChunk("zTXt", std::string("Comment\0\0", 9) + zlibCompressed(std::string(bytes, '\0')));
}

// A colour profile chunk whose profile says it is `declared` bytes long.
inline std::string iccpDeclaring(std::uint32_t declared) {
  std::string profile(132, '\0');
  putBigEndian(profile, 0, declared);
  profile.replace(36, 4, "acsp");
  return pngChunk("iCCP", std::string("icc\0\0", 5) + zlibCompressed(profile));
}

// 65535 x 61 pixels of 16-bit red-green-blue-alpha, all zero: rows of 512 KB
// in a file of about 32 KB, just under 4 megapixels.
inline std::string widePng() {
  const std::size_t row = 1 + 65535 * 8;
  return pngHeader(65535, 61, 6, 16) + pngChunk("IDAT", zlibCompressed(std::string(row * 61, '\0'))) +
         pngChunk("IEND", "");
}

// A JPEG with `marker` (FF xx, its length and data) inserted after its start.
inline std::string jpegWith(const std::string& jpeg, const std::string& marker) {
  return jpeg.substr(0, 2) + marker + jpeg.substr(2);
}

inline std::string jpegMarker(unsigned char code, const std::string& data, std::uint32_t declared = 0) {
  const std::uint32_t length = declared != 0 ? declared : static_cast<std::uint32_t>(data.size() + 2);
  return std::string{'\xff', static_cast<char>(code), static_cast<char>(length >> 8), static_cast<char>(length)} +
         data;
}

inline std::string bmpHeader(std::int32_t width, std::int32_t height) {
  std::string info = littleEndian(40) + littleEndian(static_cast<std::uint32_t>(width)) +
                     littleEndian(static_cast<std::uint32_t>(height)) + littleEndian(1, 2) + littleEndian(24, 2) +
                     std::string(24, '\0');
  return "BM" + littleEndian(static_cast<std::uint32_t>(14 + info.size() + 16)) + littleEndian(0) +
         littleEndian(54) + info + std::string(16, '\x7f');
}

// A little-endian TIFF of one directory; `entries` are (tag, LONG value).
inline std::string tiffWith(const std::vector<std::pair<std::uint16_t, std::uint32_t>>& entries,
                            const std::string& data = std::string(64, '\x40')) {
  std::string ifd = littleEndian(static_cast<std::uint32_t>(entries.size()), 2);
  for (const auto& [tag, value] : entries)
    ifd += littleEndian(tag, 2) + littleEndian(4, 2) + littleEndian(1) + littleEndian(value);
  ifd += littleEndian(0);
  return std::string("II*\0", 4) + littleEndian(8) + ifd + data;
}

// The data of a tile or strip starts right after a directory of n entries.
inline std::uint32_t tiffDataOffset(std::size_t entries) {
  return static_cast<std::uint32_t>(8 + 2 + 12 * entries + 4);
}

// A seed and how to make it; some take a moment (tens of megabytes
// compressed), so each is made only when asked for.
struct Seed {
  const char* name;
  std::function<std::string()> make;
};

// Every seed; `jpeg` is a small valid JPEG the JPEG seeds are made from.
inline std::vector<Seed> hostileImages(const std::string& jpeg) {
  const std::uint32_t twoGigabytes = 0x7f000025;
  const std::vector<std::pair<std::uint16_t, std::uint32_t>> hugeTile = {
      {256, 16}, {257, 16}, {258, 8}, {259, 1}, {262, 1}, {277, 1}, {322, 16384}, {323, 16384},
      {324, tiffDataOffset(10)}, {325, 64}};
  const std::vector<std::pair<std::uint16_t, std::uint32_t>> hugeStrips = {
      {256, 30000}, {257, 30000}, {258, 8}, {259, 1}, {262, 1}, {277, 1}, {273, tiffDataOffset(8)}, {279, 64}};
  std::string manyTexts;
  for (int i = 0; i < 2000; ++i) manyTexts += pngChunk("tEXt", std::string("k\0v", 3));
  std::string manyExif;
  for (int i = 0; i < 100; ++i) manyExif += jpegMarker(0xe1, "Exif" + std::string(2, '\0') + std::string(200, 'e'));
  std::string j2k = std::string("\xff\x4f\xff\x51", 4);
  {  // SIZ: tiles of 1 x 1 over 65535 x 65535 pixels, 64 components
    std::string siz = std::string("\x00\x00", 2) + bigEndian(65535) + bigEndian(65535) + bigEndian(0) + bigEndian(0) +
                      bigEndian(1) + bigEndian(1) + bigEndian(0) + bigEndian(0) + std::string("\x00\x40", 2);
    for (int c = 0; c < 64; ++c) siz += std::string("\x07\x01\x01", 3);
    const auto length = static_cast<std::uint32_t>(siz.size() + 2);
    j2k += std::string{static_cast<char>(length >> 8), static_cast<char>(length)} + siz;
  }
  return {
      {"png-text-2gb-after-pixels.png", [=] { return smallPng("", pngChunkDeclaring("tEXt", "", twoGigabytes)); }},
      {"png-text-2gb-before-pixels.png", [=] { return smallPng(pngChunkDeclaring("tEXt", "", twoGigabytes)); }},
      {"png-ztxt-3x12mb.png", [=] { return smallPng(zTxtOf(12 << 20) + zTxtOf(12 << 20) + zTxtOf(12 << 20)); }},
      {"png-itxt-2gb.png", [=] { return smallPng(pngChunkDeclaring("iTXt", "", twoGigabytes)); }},
      {"png-iccp-declares-2gb.png", [=] { return smallPng(iccpDeclaring(twoGigabytes)); }},
      {"png-exif-2gb.png", [=] { return smallPng(pngChunkDeclaring("eXIf", "MM\0*", twoGigabytes)); }},
      {"png-splt-2gb.png", [=] { return smallPng(pngChunkDeclaring("sPLT", "", twoGigabytes)); }},
      {"png-unknown-2gb.png", [=] { return smallPng(pngChunkDeclaring("prVt", "", twoGigabytes)); }},
      {"png-2000-texts.png", [=] { return smallPng(manyTexts); }},
      {"png-wide-16bit.png", [=] { return widePng(); }},
      {"jpeg-app1-declares-64k-cut.jpg",
       [=] { return jpegWith(jpeg, jpegMarker(0xe1, "Exif", 0xffff)).substr(0, jpeg.size() / 2); }},
      {"jpeg-100-exif-markers.jpg", [=] { return jpegWith(jpeg, manyExif); }},
      {"jpeg-comment-40k.jpg", [=] { return jpegWith(jpeg, jpegMarker(0xfe, std::string(40000, 'c'))); }},
      {"bmp-30000.bmp", [=] { return bmpHeader(30000, 30000); }},
      {"bmp-30000-top-down.bmp", [=] { return bmpHeader(30000, -30000); }},
      {"ppm-30000.ppm", [=] { return "P6\n# made by hand\n30000 30000\n255\n" + std::string(16, '\x7f'); }},
      {"pfm-9000.pfm", [=] { return "PF\n9000 9000\n-1.0\n" + std::string(16, '\0'); }},
      {"pam-30000.pam",
       [=] {
         return "P7\nWIDTH 30000\nHEIGHT 30000\nDEPTH 3\nMAXVAL 255\nTUPLTYPE RGB\nENDHDR\n" + std::string(16, '\x7f');
       }},
      {"tiff-tile-larger-than-image.tif", [=] { return tiffWith(hugeTile); }},
      {"tiff-30000.tif", [=] { return tiffWith(hugeStrips); }},
      {"webp-lossless-16384.webp",
       [=] {
         return "RIFF" + littleEndian(20) + "WEBPVP8L" + littleEndian(8) + "\x2f" + littleEndian(0x0fffffff) +
                std::string(8, '\0');
       }},
      {"hdr-20000.hdr",
       [=] { return "#?RADIANCE\nFORMAT=32-bit_rle_rgbe\n\n-Y 20000 +X 20000\n" + std::string(16, '\x02'); }},
      {"j2k-65535-tiles.j2k", [=] { return j2k; }},
  };
}

}  // namespace image_seeds
