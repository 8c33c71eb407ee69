/*
 * Turns a figure request into a written file. writeFigure validates the request, settles the pixel
 * size, creates a canvas in the format of the file's extension, lets drawFigure pick the drawing
 * function for the kind, and saves. Each failure ends up as a status with a one-line message, and
 * both usage errors are found before a canvas exists.
 */
#include "display/Figure.h"

#include <cmath>

namespace {

struct KindName {
  FigureKind kind;
  const char* name;
};
// Read in both directions, by figureKindNamed and figureKindName, so a new kind needs a row here
// as well as a case in drawFigure.
constexpr KindName kKindNames[] = {{FigureKind::map, "map"},
                                   {FigureKind::counts, "counts"},
                                   {FigureKind::flows, "flows"},
                                   {FigureKind::density, "density"}};

bool drawnOverFrame(FigureKind kind) { return kind == FigureKind::map || kind == FigureKind::density; }

}  // namespace

std::optional<FigureKind> figureKindNamed(const std::string& name) {
  for (const KindName& k : kKindNames)
    if (name == k.name) return k.kind;
  return std::nullopt;
}

const char* figureKindName(FigureKind kind) {
  for (const KindName& k : kKindNames)
    if (kind == k.kind) return k.name;
  return "";
}

FigureSize figureSize(FigureKind kind, int frameWidth, int frameHeight, int width, int height) {
  FigureSize size{kChartWidth, kChartHeight};
  if (drawnOverFrame(kind) && frameWidth > 0 && frameHeight > 0) size = {frameWidth, frameHeight};
  // Height over width of the default size, which is positive on both sides here. A 1600x1000 chart
  // gives 0.625, so a width of 800 alone yields 800x500 and a height of 500 alone yields the same.
  const double aspect = static_cast<double>(size.height) / static_cast<double>(size.width);
  if (width > 0 && height > 0) return {width, height};
  // Rounding can reach 0 for a very flat shape, so the derived side is held to at least 1 pixel.
  if (width > 0) return {width, std::max(1, static_cast<int>(std::lround(width * aspect)))};
  if (height > 0) return {std::max(1, static_cast<int>(std::lround(height / aspect))), height};
  return size;
}

std::optional<std::string> figureRequestError(const FigureRequest& request) {
  if (request.outPath.empty()) return std::string("--out: a file name is needed (.png, .svg or .pdf)");
  if (!ofFigureFormatOf(request.outPath))
    return "--out " + request.outPath + ": the extension must be .png, .svg or .pdf";
  const std::string range = " must be 1.." + std::to_string(kMaxFigureSide);
  // Zero passes although the message says 1 and up, because it means the side was not given.
  if (request.width < 0 || request.width > kMaxFigureSide)
    return "--width " + std::to_string(request.width) + ":" + range;
  if (request.height < 0 || request.height > kMaxFigureSide)
    return "--height " + std::to_string(request.height) + ":" + range;
  return std::nullopt;
}

void drawFigure(ofFigureCanvas& canvas, FigureKind kind, const FigureInput& input) {
  switch (kind) {
    case FigureKind::map: drawMapFigure(canvas, input); break;
    case FigureKind::counts: drawCountsFigure(canvas, input); break;
    case FigureKind::flows: drawFlowsFigure(canvas, input); break;
    case FigureKind::density: drawDensityFigure(canvas, input); break;
  }
}

FigureResult writeFigure(const FigureRequest& request, const FigureInput& input) {
  FigureResult result;
  if (const auto error = figureRequestError(request)) {
    result.status = FigureStatus::usageError;
    result.message = *error;
    return result;
  }
  const FigureSize size = figureSize(request.kind, input.frameWidth, input.frameHeight, request.width, request.height);
  // A size that follows from the other side can still come out too large.
  if (size.width > kMaxFigureSide || size.height > kMaxFigureSide) {
    result.status = FigureStatus::usageError;
    result.message = "a " + std::string(figureKindName(request.kind)) + " figure of " + std::to_string(size.width) +
                     "x" + std::to_string(size.height) + " pixels is larger than " + std::to_string(kMaxFigureSide) +
                     " on a side: give --width and --height";
    return result;
  }
  // The format can be dereferenced because figureRequestError has already refused a path without a
  // known extension.
  ofFigureCanvas canvas(size.width, size.height, *ofFigureFormatOf(request.outPath));
  drawFigure(canvas, request.kind, input);
  result.message = canvas.save(request.outPath);
  // An empty message from save means success, which leaves the default status of written.
  if (!result.message.empty()) result.status = FigureStatus::writeFailed;
  return result;
}
