// The image codec: the same pixels as cv::imread for every kind of JPEG and PNG
// the program may meet, messages instead of standard error, size bombs refused
// from the header, special files refused without blocking, several threads.
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>
#include <opencv2/core.hpp>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>
#include <zlib.h>

#include "../fuzz/ImageSeeds.h"
#include "ofImageCodec.h"

namespace fs = std::filesystem;

namespace {

// The folder is made on the first call, inside the initialiser of a function-local static, and
// each later call returns the same path. The process id in its name keeps two test processes
// running at once from overwriting each other's files. Within one process the files share this
// folder, so a helper given a name already used replaces that file.
const fs::path& scratchDir() {
  static const fs::path dir = [] {
    fs::path d = fs::temp_directory_path() / ("trackreview-codec-test-" + std::to_string(::getpid()));
    fs::create_directories(d);
    return d;
  }();
  return dir;
}

// Colour gradients, hard edges and noise at an odd size, so chroma subsampling,
// partial blocks and palette quantisation all show if handled differently.
cv::Mat testPicture(int channels) {
  // Built as BGRA, the channel order OpenCV works in; the three-channel and grey versions are
  // derived from it below, so all of them show the same scene.
  cv::Mat picture(45, 67, CV_8UC4);
  // The fixed seed makes each call return identical pixels. Tests rely on this when they call
  // testPicture again instead of keeping a copy.
  cv::RNG rng(7);
  // Blue is a ramp plus noise, at most 66 * 3 + 19 = 217, and green is at most 44 * 5 = 220, so
  // neither wraps. Red does wrap: at x = 64, y = 0 it is 64 * 4 = 256, stored as 0, which gives
  // sharp edges. Alpha is opaque left of column 30 and follows the row elsewhere.
  for (int y = 0; y < picture.rows; ++y)
    for (int x = 0; x < picture.cols; ++x)
      picture.at<cv::Vec4b>(y, x) = cv::Vec4b(static_cast<uchar>(x * 3 + rng.uniform(0, 20)),
                                              static_cast<uchar>(y * 5), static_cast<uchar>((x ^ y) * 4),
                                              static_cast<uchar>(x < 30 ? 255 : y * 5));
  // A solid red block with alpha 0 over columns 10 to 29 and rows 10 to 24. A decoder that blended
  // by alpha instead of dropping it would lose the red here and differ from the reference.
  cv::rectangle(picture, cv::Rect(10, 10, 20, 15), cv::Scalar(0, 0, 255, 0), cv::FILLED);
  cv::Mat out;
  // Only 4, 3 and 1 are handled; another channel count falls through and returns an empty Mat.
  if (channels == 4) return picture;
  if (channels == 3) cv::cvtColor(picture, out, cv::COLOR_BGRA2BGR);
  if (channels == 1) cv::cvtColor(picture, out, cv::COLOR_BGRA2GRAY);
  return out;
}

// A fatal assertion needs a function returning void, and it leaves only this function. Callers
// carry on after a failed command, so a test must check HasFatalFailure itself before it uses the
// file.
void run(const std::string& command) { ASSERT_EQ(std::system(command.c_str()), 0) << command; }

// imwrite picks the format from the extension of the name. The check is EXPECT, not ASSERT,
// because the function returns a value; after a failed write the path is still returned.
std::string writeWithOpenCv(const std::string& name, const cv::Mat& picture, const std::vector<int>& params = {}) {
  const std::string path = (scratchDir() / name).string();
  EXPECT_TRUE(cv::imwrite(path, picture, params)) << path;
  return path;
}

// Kinds OpenCV cannot write are converted by ImageMagick from an OpenCV PNG.
std::string convertWithMagick(const std::string& name, const std::string& options, int channels = 4,
                              const std::string& writer = "") {
  // The intermediate file is a PNG, hence lossless, so any loss comes from the conversion alone.
  // Its name is derived from the target's, which keeps conversions with different targets apart.
  const std::string source = writeWithOpenCv(name + ".source.png", testPicture(channels));
  const std::string path = (scratchDir() / name).string();
  // The writer prefix stands directly before the opening quote, so the shell joins both into one
  // argument: "PNG8:" and pal.png give PNG8:'<folder>/pal.png'. The options are left unquoted so
  // that they split into separate arguments.
  run("convert '" + source + "' " + options + " " + writer + "'" + path + "'");
  return path;
}

// The maker is a plain function pointer, so the table's lambdas must not capture anything.
// Building the table writes no files; each one is made when its test calls make.
struct Kind {
  const char* name;
  std::string (*make)();
};

// GoogleTest finds this by argument type and prints the name in place of the raw bytes of the
// struct.
void PrintTo(const Kind& kind, std::ostream* os) { *os << kind.name; }

// Here type is the channel count handed to testPicture. With 16 bits each value is multiplied by
// 257, which repeats the byte: 255 becomes 65535 and 0x12 becomes 0x1212. The high byte therefore
// still holds the 8-bit value.
std::string cvtPng(int type, int bitsOfGrey = 0) {
  cv::Mat picture = testPicture(type);
  if (bitsOfGrey == 16) picture.convertTo(picture, CV_16U, 257.0);
  return writeWithOpenCv("png-" + std::to_string(type) + "-" + std::to_string(bitsOfGrey) + ".png", picture);
}

// To add a kind, give it a file name no other row uses. cv::imread must be able to read the
// result, because the test takes its expected pixels from there.
const Kind kKinds[] = {
    {"jpeg colour baseline", [] { return writeWithOpenCv("baseline.jpg", testPicture(3), {cv::IMWRITE_JPEG_QUALITY, 90}); }},
    {"jpeg progressive",
     [] { return writeWithOpenCv("progressive.jpg", testPicture(3), {cv::IMWRITE_JPEG_PROGRESSIVE, 1}); }},
    {"jpeg greyscale", [] { return writeWithOpenCv("grey.jpg", testPicture(1)); }},
    {"jpeg 4:2:0", [] { return convertWithMagick("s420.jpg", "-sampling-factor 2x2 -quality 85", 3); }},
    {"jpeg 4:4:4", [] { return convertWithMagick("s444.jpg", "-sampling-factor 1x1 -quality 85", 3); }},
    {"jpeg 4:2:2 with restart markers",
     [] { return convertWithMagick("s422.jpg", "-sampling-factor 2x1 -define jpeg:restart-interval=1", 3); }},
    {"jpeg CMYK (through OpenCV)", [] { return convertWithMagick("cmyk.jpg", "-colorspace CMYK", 3); }},
    {"jpeg with Exif orientation (through OpenCV)",
     [] { return convertWithMagick("exif.jpg", "-orient right-top", 3); }},
    {"jpeg cut in half", [] {
       // The reference for this row is whatever cv::imread makes of the same half file, so the
       // part after the cut has to match OpenCV's filling too.
       const std::string path = writeWithOpenCv("cut.jpg", testPicture(3));
       fs::resize_file(path, fs::file_size(path) / 2);
       return path;
     }},
    {"png rgb", [] { return cvtPng(3); }},
    {"png rgba (alpha dropped)", [] { return cvtPng(4); }},
    {"png grey", [] { return cvtPng(1); }},
    {"png 16-bit rgb", [] { return cvtPng(3, 16); }},
    {"png 1-bit", [] { return writeWithOpenCv("bilevel.png", testPicture(1) > 100, {cv::IMWRITE_PNG_BILEVEL, 1}); }},
    {"png grey+alpha", [] { return convertWithMagick("ga.png", "-colorspace Gray -define png:color-type=4"); }},
    {"png palette", [] { return convertWithMagick("pal.png", "-alpha off -colors 50", 3, "PNG8:"); }},
    {"png palette+tRNS", [] { return convertWithMagick("palt.png", "-colors 50 -transparent red", 3, "PNG8:"); }},
    {"png grey 4-bit", [] { return convertWithMagick("g4.png", "-colorspace Gray -depth 4 -define png:bit-depth=4 -define png:color-type=0", 3); }},
    {"png interlaced", [] { return convertWithMagick("interlaced.png", "-interlace PNG", 3); }},
};

class CodecMatchesOpenCv : public ::testing::TestWithParam<Kind> {};

// The expected pixels come from reading the same file with OpenCV, not from testPicture, so lossy
// kinds can be compared exactly. Both decoders see the same bytes, and the only difference allowed
// is the order of red and blue.
TEST_P(CodecMatchesOpenCv, SamePixelsAsImreadWithRedAndBlueSwapped) {
  const std::string path = GetParam().make();
  // make may have run an external command whose fatal failure ended only the helper; stopping here
  // avoids decoding a file that was not written.
  ASSERT_FALSE(::testing::Test::HasFatalFailure());
  // IMREAD_COLOR yields three 8-bit channels whatever the file holds: alpha is dropped, grey is
  // expanded, 16-bit samples are reduced and Exif orientation is applied. The codec is held to all
  // of these.
  const cv::Mat reference = cv::imread(path, cv::IMREAD_COLOR);
  ASSERT_FALSE(reference.empty()) << path;
  cv::Mat expected;
  cv::cvtColor(reference, expected, cv::COLOR_BGR2RGB);

  ofPixelBuffer buffer;
  const ofDecodeResult result = ofDecodeImageFile(path, ofDecodeLimits(), buffer);
  // hasPixels is asked rather than the status decoded, because the JPEG cut in half gives pixels
  // with the status damaged.
  ASSERT_TRUE(result.hasPixels()) << result.message;
  ASSERT_EQ(buffer.getWidth(), expected.cols);
  ASSERT_EQ(buffer.getHeight(), expected.rows);
  // This Mat borrows the buffer's memory and is given no row step, so it presumes rows of exactly
  // width * 3 bytes without padding. The sizes are asserted first because cv::norm throws when
  // they differ.
  const cv::Mat decoded(buffer.getHeight(), buffer.getWidth(), CV_8UC3, buffer.getData());
  // NORM_INF is the largest absolute difference of any sample, so 0 means that every byte is
  // equal.
  EXPECT_EQ(cv::norm(decoded, expected, cv::NORM_INF), 0.0);

  const ofImageHeader header = ofReadImageHeader(path);
  EXPECT_TRUE(header.isValid()) << header.message;
  EXPECT_NE(header.channels, 0);
}

INSTANTIATE_TEST_SUITE_P(Kinds, CodecMatchesOpenCv, ::testing::ValuesIn(kKinds));

TEST(ImageCodec, HeaderTellsFormatBySignatureNotName) {
  const std::string png = writeWithOpenCv("named-as-jpeg.png", testPicture(4));
  const std::string misnamed = (scratchDir() / "really-a-png.jpg").string();
  // overwrite_existing keeps the copy from throwing when a file of that name is already there.
  fs::copy_file(png, misnamed, fs::copy_options::overwrite_existing);
  const ofImageHeader header = ofReadImageHeader(misnamed);
  EXPECT_EQ(header.format, ofImageFormat::png);
  EXPECT_EQ(header.width, 67);
  EXPECT_EQ(header.height, 45);
  // The header reports the file's own four channels, although decoding yields three.
  EXPECT_EQ(header.channels, 4);
  ofPixelBuffer buffer;
  EXPECT_EQ(ofDecodeImageFile(misnamed, ofDecodeLimits(), buffer).status, ofDecodeStatus::decoded);

  const std::string grey = writeWithOpenCv("grey-header.jpg", testPicture(1));
  EXPECT_EQ(ofReadImageHeader(grey).format, ofImageFormat::jpeg);
  EXPECT_EQ(ofReadImageHeader(grey).channels, 1);
}

TEST(ImageCodec, CutFilesSayWhatTheLibrarySaidWithoutPrintingIt) {
  const std::string jpeg = writeWithOpenCv("cut-message.jpg", testPicture(3));
  fs::resize_file(jpeg, fs::file_size(jpeg) / 2);
  const std::string png = writeWithOpenCv("cut-message.png", testPicture(3));
  fs::resize_file(png, fs::file_size(png) / 2);

  ::testing::internal::CaptureStderr();
  // Both decodes share this buffer on purpose: the PNG that fails comes after a JPEG that left
  // pixels in it, which is what the last check of the test depends on.
  ofPixelBuffer buffer;
  const ofDecodeResult cutJpeg = ofDecodeImageFile(jpeg, ofDecodeLimits(), buffer);
  // Read before the next decode, which reuses the buffer and would wipe the width of the damaged
  // JPEG.
  const int jpegWidth = buffer.getWidth();
  const ofDecodeResult cutPng = ofDecodeImageFile(png, ofDecodeLimits(), buffer);
  const std::string printed = ::testing::internal::GetCapturedStderr();

  EXPECT_EQ(printed, "");
  EXPECT_EQ(cutJpeg.status, ofDecodeStatus::damaged);
  EXPECT_EQ(jpegWidth, 67);
  EXPECT_EQ(cutJpeg.decoderMessage, "Premature end of JPEG file");
  EXPECT_NE(cutJpeg.message.find(jpeg), std::string::npos);
  // OpenCV gives up on a PNG cut short, so the codec does too.
  EXPECT_TRUE(cv::imread(png).empty());
  EXPECT_EQ(cutPng.status, ofDecodeStatus::failed);
  // rfind with position 0 can match only at the start, so this is a test for the prefix; the rest
  // of the libpng text is left open.
  EXPECT_EQ(cutPng.decoderMessage.rfind("libpng error: ", 0), 0u) << cutPng.decoderMessage;
  EXPECT_NE(cutPng.message.find(png), std::string::npos);
  // A failed decode also drops the pixels of the previous image, so a caller cannot mistake the
  // old picture for the new one.
  EXPECT_FALSE(buffer.isAllocated());
}

// ---------------------------------------------------------------- size bombs

using image_seeds::pngChunk;
using image_seeds::pngHeader;

// The stream is a temporary that is destroyed at the end of its statement, so the file is flushed
// and closed before the path is returned. Zero bytes inside the string are written like any
// others.
std::string writeBytes(const std::string& name, const std::string& bytes) {
  const std::string path = (scratchDir() / name).string();
  std::ofstream(path, std::ios::binary) << bytes;
  return path;
}

// 74 bytes: signature, IHDR of 40000 x 40000 RGB, an IDAT of six stored zero
// bytes, IEND.
std::string tinyPngBomb() {
  const unsigned char zeros[6] = {};
  unsigned char packed[32];
  // Goes in as the room available, 32 bytes, and comes back from compress2 as the length really
  // used.
  uLongf packedSize = sizeof packed;
  // Level 0 stores without compressing: 2 bytes of zlib header, 5 of block header, the 6 zeros and
  // 4 of checksum make 17. With 12 bytes of framing per chunk the file is 8 + 25 + 29 + 12 = 74
  // bytes.
  compress2(packed, &packedSize, zeros, sizeof zeros, 0);
  const std::string bytes = pngHeader(40000, 40000, 2) +
                            pngChunk("IDAT", std::string(reinterpret_cast<char*>(packed), packedSize)) +
                            pngChunk("IEND", "");
  return writeBytes("bomb-40000.png", bytes);
}

// A real JPEG whose frame header is patched to 65500 x 65500.
std::string jpegBomb() {
  const std::string small = writeWithOpenCv("bomb-source.jpg", testPicture(3));
  std::ifstream in(small, std::ios::binary);
  std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // FF C0 marks a baseline frame header; the search starts at 2 to step over the start-of-image
  // marker.
  const std::size_t sof = bytes.find("\xff\xc0", 2);
  EXPECT_NE(sof, std::string::npos);
  // After the marker come two bytes of length and one of precision, so the height is at offset 5
  // and the width at 7, both big-endian. FF DC is 255 * 256 + 220 = 65500.
  for (std::size_t at : {sof + 5, sof + 7}) {
    bytes[at] = static_cast<char>(0xff);
    bytes[at + 1] = static_cast<char>(0xdc);
  }
  return writeBytes("bomb-65500.jpg", bytes);
}

// A genuine 30000 x 30000 grey PNG of zeros: about 874 KB, 900 MB decoded.
std::string greyPngBomb() {
  const std::string path = (scratchDir() / "bomb-30000.png").string();
  // Deflating 900 MB of rows takes time, so a file already made in this process is reused.
  if (fs::exists(path)) return path;
  z_stream zs{};
  deflateInit2(&zs, 9, Z_DEFLATED, 15, 9, Z_RLE);  // run lengths only: as small, far quicker
  // One filter byte plus 30000 pixels, all zero. The same row is fed to deflate 30000 times, so
  // the whole image is never held in memory.
  std::vector<unsigned char> row(30001, 0);
  std::string idat;
  std::vector<unsigned char> out(1 << 16);
  for (int y = 0; y < 30000; ++y) {
    zs.next_in = row.data();
    zs.avail_in = static_cast<uInt>(row.size());
    // Only the last row asks deflate to finish; before that it may hold output back for later
    // calls.
    const int flush = y + 1 == 30000 ? Z_FINISH : Z_NO_FLUSH;
    // A completely filled output buffer means that more may be pending, so deflate is called again
    // with the space renewed. Once it leaves room it has taken the whole row, and on the last row
    // it has also written the end of the stream.
    do {
      zs.next_out = out.data();
      zs.avail_out = static_cast<uInt>(out.size());
      deflate(&zs, flush);
      idat.append(reinterpret_cast<char*>(out.data()), out.size() - zs.avail_out);
    } while (zs.avail_out == 0);
  }
  deflateEnd(&zs);
  return writeBytes("bomb-30000.png", pngHeader(30000, 30000, 0) + pngChunk("IDAT", idat) + pngChunk("IEND", ""));
}

// The width and height are those the header must report, and they also form the size expected in
// the refusal message.
struct Bomb {
  const char* name;
  std::string (*make)();
  int width;
  int height;
};

void PrintTo(const Bomb& bomb, std::ostream* os) { *os << bomb.name; }

class SizeBombs : public ::testing::TestWithParam<Bomb> {};

// The header must be readable and tell the true declared size, yet the decode must stop there. A
// capacity still at 0 afterwards shows that the buffer was not enlarged first and then emptied.
TEST_P(SizeBombs, RefusedFromTheHeaderWithoutTakingPixelMemory) {
  const std::string path = GetParam().make();
  const ofImageHeader header = ofReadImageHeader(path);
  EXPECT_EQ(header.width, GetParam().width);
  EXPECT_EQ(header.height, GetParam().height);

  ofPixelBuffer buffer;
  const ofDecodeResult result = ofDecodeImageFile(path, ofDecodeLimits(), buffer);
  EXPECT_EQ(result.status, ofDecodeStatus::refused);
  const std::string size = std::to_string(GetParam().width) + " x " + std::to_string(GetParam().height);
  EXPECT_NE(result.message.find(path), std::string::npos) << result.message;
  EXPECT_NE(result.message.find(size), std::string::npos) << result.message;
  EXPECT_NE(result.message.find("over the limit of 64.0 megapixels"), std::string::npos) << result.message;
  EXPECT_EQ(buffer.getCapacity(), 0u);
}

INSTANTIATE_TEST_SUITE_P(Bombs, SizeBombs,
                         ::testing::Values(Bomb{"png 74 bytes", tinyPngBomb, 40000, 40000},
                                           Bomb{"jpeg 65500", jpegBomb, 65500, 65500},
                                           Bomb{"grey png 874 KB", greyPngBomb, 30000, 30000}));

TEST(ImageCodec, TinyPngBombIsSeventyFourBytes) { EXPECT_EQ(fs::file_size(tinyPngBomb()), 74u); }

TEST(ImageCodec, LimitsOnWidthAndHeightToo) {
  const std::string path = writeWithOpenCv("limits.png", testPicture(3));
  struct Row {
    ofDecodeLimits limits;
    // The picture is 67 x 45, that is 3015 pixels, and each row goes just below one of its
    // measures: 3000 pixels, 66 wide, 44 high. The first message says 0.0 because 0.003 megapixels
    // is shown to one decimal.
    const char* says;
  } rows[] = {{{3000, 65535, 65535, 1 << 20}, "over the limit of 0.0 megapixels"},
              {{64000000, 66, 65535, 1 << 20}, "wider than the limit of 66 pixels"},
              {{64000000, 67, 44, 1 << 20}, "taller than the limit of 44 pixels"}};
  for (const Row& row : rows) {
    ofPixelBuffer buffer;
    const ofDecodeResult result = ofDecodeImageFile(path, row.limits, buffer);
    EXPECT_EQ(result.status, ofDecodeStatus::refused);
    EXPECT_NE(result.message.find(row.says), std::string::npos) << result.message;
  }
  ofPixelBuffer buffer;
  // Limits equal to the picture's own 3015 pixels, 67 and 45 still let it through: they are
  // inclusive.
  EXPECT_EQ(ofDecodeImageFile(path, {67 * 45, 67, 45, 1 << 20}, buffer).status, ofDecodeStatus::decoded);
}

// ---------------------------------------------------------------- declared lengths

// Files that declare a length, a size or a count a decoder might trust before
// reading what follows (the fuzz target's seeds, see ImageSeeds.h). Each is
// decoded, refused or failed as below; the fuzz target, run under a malloc
// limit, shows that none of them makes the decoders ask for more than that.
struct HostileCase {
  const char* name;
  ofDecodeStatus status;
  const char* says;     // in the message (or the decoder's) when not decoded
  const char* sameAs;   // decoded: "png" the plain small PNG, "jpeg" the JPEG it was made from, "imread" OpenCV's own
};
void PrintTo(const HostileCase& row, std::ostream* os) { *os << row.name; }

// The names must equal those of the seeds, since they are the only link between the two lists. A
// seed without a row and a row without a seed each fail a test below.
const HostileCase kHostileCases[] = {
    {"png-text-2gb-after-pixels.png", ofDecodeStatus::failed, "libpng error: Read Error", ""},
    {"png-text-2gb-before-pixels.png", ofDecodeStatus::failed, "libpng error: Read Error", ""},
    {"png-ztxt-3x12mb.png", ofDecodeStatus::decoded, "", "png"},
    {"png-itxt-2gb.png", ofDecodeStatus::failed, "libpng error: Read Error", ""},
    {"png-iccp-declares-2gb.png", ofDecodeStatus::decoded, "", "png"},
    {"png-exif-2gb.png", ofDecodeStatus::failed, "libpng error: Read Error", ""},
    {"png-splt-2gb.png", ofDecodeStatus::failed, "libpng error: Read Error", ""},
    {"png-unknown-2gb.png", ofDecodeStatus::failed, "libpng error: Read Error", ""},
    {"png-2000-texts.png", ofDecodeStatus::decoded, "", "png"},
    {"png-wide-16bit.png", ofDecodeStatus::decoded, "", "imread"},
    {"jpeg-app1-declares-64k-cut.jpg", ofDecodeStatus::failed, "cannot decode image file", ""},
    {"jpeg-100-exif-markers.jpg", ofDecodeStatus::decoded, "", "imread"},
    {"jpeg-comment-40k.jpg", ofDecodeStatus::decoded, "", "jpeg"},
    {"bmp-30000.bmp", ofDecodeStatus::refused, "30000 x 30000 pixels", ""},
    {"bmp-30000-top-down.bmp", ofDecodeStatus::refused, "30000 x 30000 pixels", ""},
    {"ppm-30000.ppm", ofDecodeStatus::refused, "30000 x 30000 pixels", ""},
    {"pfm-9000.pfm", ofDecodeStatus::refused, "9000 x 9000 pixels", ""},
    {"pam-30000.pam", ofDecodeStatus::refused, "30000 x 30000 pixels", ""},
    {"tiff-tile-larger-than-image.tif", ofDecodeStatus::failed, "TIFF header: its tiles are larger than the image", ""},
    {"tiff-30000.tif", ofDecodeStatus::refused, "30000 x 30000 pixels", ""},
    {"webp-lossless-16384.webp", ofDecodeStatus::refused, "16384 x 16384 pixels", ""},
    {"hdr-20000.hdr", ofDecodeStatus::failed, "not a JPEG, PNG, BMP, TIFF, WebP or PNM image", ""},
    {"j2k-65535-tiles.j2k", ofDecodeStatus::failed, "not a JPEG, PNG, BMP, TIFF, WebP or PNM image", ""},
};

std::string readBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Encoded and read once. The seeds and the expected picture of the "jpeg" rows are thus built from
// the very same bytes.
const std::string& baseJpeg() {
  static const std::string bytes = readBytes(writeWithOpenCv("seed-base.jpg", testPicture(3)));
  return bytes;
}

cv::Mat decodedPixels(const std::string& path) {
  ofPixelBuffer buffer;
  const ofDecodeResult result = ofDecodeImageFile(path, ofDecodeLimits(), buffer);
  EXPECT_EQ(result.status, ofDecodeStatus::decoded) << result.message;
  // The clone is needed because the Mat only points into the local buffer, whose memory is gone
  // when the function returns.
  return cv::Mat(buffer.getHeight(), buffer.getWidth(), CV_8UC3, buffer.getData()).clone();
}

class DeclaredLengths : public ::testing::TestWithParam<HostileCase> {};

// The case's seed is looked up by name, written to disk and decoded with the default limits. Rows
// that do not decode must name the file, give their reason and leave the buffer unallocated; the
// others are compared byte for byte with the picture named by sameAs.
TEST_P(DeclaredLengths, AreNotTrustedBeyondTheFileOrTheLimits) {
  const HostileCase& c = GetParam();
  std::string bytes;
  for (const image_seeds::Seed& seed : image_seeds::hostileImages(baseJpeg()))
    if (seed.name == std::string(c.name)) bytes = seed.make();
  // Catches a row whose name matches no seed, which would otherwise be tested as an empty file.
  ASSERT_FALSE(bytes.empty()) << "no such seed";
  const std::string path = writeBytes(c.name, bytes);

  ofPixelBuffer buffer;
  const ofDecodeResult result = ofDecodeImageFile(path, ofDecodeLimits(), buffer);
  EXPECT_EQ(result.status, c.status) << result.message;
  if (c.status != ofDecodeStatus::decoded) {
    // The expected text may be in either message: the codec's own wording or the words of the
    // library. Searching both joined lets one column serve for both.
    EXPECT_NE((result.message + " " + result.decoderMessage).find(c.says), std::string::npos)
        << result.message << " / " << result.decoderMessage;
    EXPECT_NE(result.message.find(path), std::string::npos) << result.message;
    EXPECT_FALSE(buffer.isAllocated());
    return;
  }
  // Stays empty if sameAs is none of the three words, so a mistyped row fails at the width check
  // instead of passing unnoticed.
  cv::Mat expected;
  const std::string sameAs = c.sameAs;
  if (sameAs == "png") expected = decodedPixels(writeBytes("seed-plain.png", image_seeds::smallPng()));
  if (sameAs == "jpeg") expected = decodedPixels(writeBytes("seed-plain.jpg", baseJpeg()));
  if (sameAs == "imread") cv::cvtColor(cv::imread(path, cv::IMREAD_COLOR), expected, cv::COLOR_BGR2RGB);
  ASSERT_EQ(buffer.getWidth(), expected.cols);
  ASSERT_EQ(buffer.getHeight(), expected.rows);
  const cv::Mat decoded(buffer.getHeight(), buffer.getWidth(), CV_8UC3, buffer.getData());
  EXPECT_EQ(cv::norm(decoded, expected, cv::NORM_INF), 0.0);
}

INSTANTIATE_TEST_SUITE_P(Seeds, DeclaredLengths, ::testing::ValuesIn(kHostileCases),
                         [](const ::testing::TestParamInfo<HostileCase>& info) {
                           // GoogleTest accepts only letters, digits and underscores in these
                           // names, so "bmp-30000.bmp" becomes "bmp_30000_bmp". Two names
                           // differing only in punctuation would clash.
                           std::string name = info.param.name;
                           for (char& ch : name)
                             if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
                           return name;
                         });

// The opposite direction to the test above: that one goes from the table to the seeds, this one
// from the seeds to the table, so a newly added seed cannot go untested.
TEST(DeclaredLengths, EverySeedHasItsExpectedOutcome) {
  for (const image_seeds::Seed& seed : image_seeds::hostileImages(baseJpeg())) {
    const bool listed = std::any_of(std::begin(kHostileCases), std::end(kHostileCases),
                                    [&](const HostileCase& c) { return seed.name == std::string(c.name); });
    EXPECT_TRUE(listed) << seed.name;
  }
}

// Formats other than JPEG and PNG go to OpenCV once their header is read and
// within the limits, and decode as cv::imread decodes them; formats whose
// header is not read here are not handed over at all.
struct OtherFormat {
  const char* name;
  const char* file;
  std::vector<int> params;
  bool decoded;
};
void PrintTo(const OtherFormat& row, std::ostream* os) { *os << row.name; }

// A WebP quality above 100 selects lossless coding, hence 101. The names become test names
// unchanged, so they may hold only letters, digits and underscores.
const OtherFormat kOtherFormats[] = {
    {"bmp", "other.bmp", {}, true},
    {"tiff", "other.tif", {}, true},
    {"tiff_lzw", "other-lzw.tif", {cv::IMWRITE_TIFF_COMPRESSION, 5}, true},
    {"webp_lossy", "other.webp", {cv::IMWRITE_WEBP_QUALITY, 80}, true},
    {"webp_lossless", "other-lossless.webp", {cv::IMWRITE_WEBP_QUALITY, 101}, true},
    {"ppm", "other.ppm", {}, true},
    {"pgm_text", "other.pgm", {cv::IMWRITE_PXM_BINARY, 0}, true},
    {"pam", "other.pam", {}, true},
    {"sun_raster", "other.ras", {}, false},
    {"jpeg_2000", "other.jp2", {}, false},
};

class OtherFormats : public ::testing::TestWithParam<OtherFormat> {};

TEST_P(OtherFormats, DecodeAsImreadOnlyWhenTheirHeaderIsRead) {
  const OtherFormat& f = GetParam();
  // PGM holds grey only, so that row gets the one-channel picture and the others get colour.
  const std::string path = writeWithOpenCv(f.file, testPicture(f.name == std::string("pgm_text") ? 1 : 3), f.params);
  ofPixelBuffer buffer;
  const ofDecodeResult result = ofDecodeImageFile(path, ofDecodeLimits(), buffer);
  if (!f.decoded) {
    EXPECT_EQ(result.status, ofDecodeStatus::failed);
    EXPECT_NE(result.message.find("not a JPEG, PNG, BMP, TIFF, WebP or PNM image"), std::string::npos)
        << result.message;
    return;
  }
  ASSERT_EQ(result.status, ofDecodeStatus::decoded) << result.message;
  cv::Mat expected;
  cv::cvtColor(cv::imread(path, cv::IMREAD_COLOR), expected, cv::COLOR_BGR2RGB);
  const cv::Mat decoded(buffer.getHeight(), buffer.getWidth(), CV_8UC3, buffer.getData());
  ASSERT_EQ(decoded.size(), expected.size());
  EXPECT_EQ(cv::norm(decoded, expected, cv::NORM_INF), 0.0);
  // The size read from the header is held to the limits before decoding.
  const ofDecodeResult small = ofDecodeImageFile(path, {67 * 44, 65535, 65535, 1 << 20}, buffer);
  // 67 * 44 allows 2948 pixels, one row fewer than the 3015 of the picture, so the file that has
  // just decoded is now refused.
  EXPECT_EQ(small.status, ofDecodeStatus::refused) << small.message;
  EXPECT_NE(small.message.find("67 x 45 pixels"), std::string::npos) << small.message;
}

INSTANTIATE_TEST_SUITE_P(Formats, OtherFormats, ::testing::ValuesIn(kOtherFormats),
                         [](const ::testing::TestParamInfo<OtherFormat>& info) {
                           return std::string(info.param.name);
                         });

// ---------------------------------------------------------------- files

TEST(ImageCodec, OnlyRegularFilesAreReadAndNothingBlocks) {
  // Opening a FIFO for reading normally waits until a writer appears, and none does here. A codec
  // that opened it that way would hang the test rather than fail it.
  const std::string fifo = (scratchDir() / "fifo.png").string();
  ::unlink(fifo.c_str());
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  const std::string link = (scratchDir() / "link.png").string();
  // create_symlink throws if the name exists, so an old link is removed first; this removes the
  // link, not its target.
  fs::remove(link);
  fs::create_symlink(writeWithOpenCv("target.png", testPicture(3)), link);
  struct Row {
    std::string path;
    ofDecodeStatus status;
    const char* says;
  } rows[] = {
      {fifo, ofDecodeStatus::notRegularFile, "is a FIFO, not a regular file"},
      {scratchDir().string(), ofDecodeStatus::notRegularFile, "is a folder, not a regular file"},
      {"/dev/zero", ofDecodeStatus::notRegularFile, "is a device, not a regular file"},
      {(scratchDir() / "absent.png").string(), ofDecodeStatus::missing, "image file missing: "},
      {writeBytes("empty.jpg", ""), ofDecodeStatus::failed, "cannot decode image file "},
      {writeBytes("garbage.jpg", std::string(5000, '\x17')), ofDecodeStatus::failed, "cannot decode image file "},
      {writeBytes("header-only.jpg", "\xff\xd8\xff"), ofDecodeStatus::failed, "cannot decode image file "},
      {link, ofDecodeStatus::decoded, ""},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.path);
    // A new buffer for each row, so that the check of isAllocated speaks for this file alone.
    ofPixelBuffer buffer;
    ::testing::internal::CaptureStderr();
    const ofDecodeResult result = ofDecodeImageFile(row.path, ofDecodeLimits(), buffer);
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
    EXPECT_EQ(result.status, row.status) << result.message;
    // Searching for an empty text succeeds at position 0, so the decoded row passes whatever its
    // message is.
    EXPECT_NE(result.message.find(row.says), std::string::npos) << result.message;
    if (row.status != ofDecodeStatus::decoded) {
      EXPECT_NE(result.message.find(row.path), std::string::npos);
    }
    EXPECT_EQ(buffer.isAllocated(), row.status == ofDecodeStatus::decoded);
  }
  EXPECT_NE(ofReadImageHeader(fifo).message.find("FIFO"), std::string::npos);
}

TEST(ImageCodec, BufferGrowsAndIsNeverGivenBackWithinARun) {
  const std::string large = writeWithOpenCv("large.png", cv::Mat(100, 120, CV_8UC3, cv::Scalar(1, 2, 3)));
  const std::string small = writeWithOpenCv("small.png", cv::Mat(10, 12, CV_8UC3, cv::Scalar(1, 2, 3)));
  ofPixelBuffer buffer;
  ofDecodeImageFile(large, ofDecodeLimits(), buffer);
  // Kept only to compare addresses later: if the buffer had reallocated in between, this pointer
  // would be stale and must not be read through.
  const unsigned char* storage = buffer.getData();
  ofDecodeImageFile(small, ofDecodeLimits(), buffer);
  EXPECT_EQ(buffer.getByteCount(), 10u * 12 * 3);
  // The small image needs 360 bytes, but the capacity stays at the 36000 of the large one. This is
  // why the third decode can use the old storage again.
  EXPECT_EQ(buffer.getCapacity(), 100u * 120 * 3);
  ofDecodeImageFile(large, ofDecodeLimits(), buffer);
  EXPECT_EQ(buffer.getData(), storage);
  // The Mat was filled with (1, 2, 3) in the order blue, green, red, so the first decoded byte is
  // the red 3.
  EXPECT_EQ(buffer.getData()[0], 3);  // red first
  // The bytes leave the buffer with the vector, so the buffer has no capacity left and must grow
  // again before it is used for another image.
  const std::vector<unsigned char> bytes = buffer.releaseBytes();
  EXPECT_EQ(bytes.size(), 100u * 120 * 3);
  EXPECT_EQ(buffer.getCapacity(), 0u);
}

// Runs under ThreadSanitizer too (scripts/tsan.sh).
TEST(ImageCodecThreads, SeveralThreadsDecodeAtOnceWithTheirOwnMessages) {
  const std::string jpeg = writeWithOpenCv("threads.jpg", testPicture(3));
  const std::string cut = writeWithOpenCv("threads-cut.jpg", testPicture(3));
  fs::resize_file(cut, fs::file_size(cut) / 2);
  const std::string png = writeWithOpenCv("threads.png", testPicture(4));
  const std::string cmyk = convertWithMagick("threads-cmyk.jpg", "-colorspace CMYK", 3);
  const std::vector<std::string> paths = {jpeg, cut, png, cmyk};
  std::vector<ofPixelBuffer> expected(paths.size());
  std::vector<ofDecodeResult> expectedResults;
  for (std::size_t i = 0; i < paths.size(); ++i)
    expectedResults.push_back(ofDecodeImageFile(paths[i], ofDecodeLimits(), expected[i]));

  // One counter per thread: each thread writes only its own element, and the vector is read after
  // the joins, so no lock is needed. The threads only read the paths and the reference results.
  std::vector<int> mismatches(4, 0);
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([&, t] {
      ofPixelBuffer buffer;
      for (int round = 0; round < 12; ++round) {
        // The start is shifted by the thread number, so in round 0 the threads take files 0, 1, 2
        // and 3. Over 12 rounds each thread decodes each of the four files three times.
        const std::size_t i = static_cast<std::size_t>(round + t) % paths.size();
        const ofDecodeResult result = ofDecodeImageFile(paths[i], ofDecodeLimits(), buffer);
        // The order of the conditions matters: the byte counts are compared before std::equal,
        // which would otherwise read past the end of a shorter reference.
        const bool same = result.status == expectedResults[i].status &&
                          result.decoderMessage == expectedResults[i].decoderMessage &&
                          buffer.getByteCount() == expected[i].getByteCount() &&
                          std::equal(buffer.getData(), buffer.getData() + buffer.getByteCount(), expected[i].getData());
        if (!same) ++mismatches[t];
      }
    });
  }
  for (std::thread& thread : threads) thread.join();
  EXPECT_EQ(mismatches, std::vector<int>(4, 0));
  // Makes sure that the cut file did produce the damaged status; without it the threads could
  // agree on results that carry no library message at all.
  EXPECT_EQ(expectedResults[1].status, ofDecodeStatus::damaged);
}

}  // namespace
