#include "GlRenderer.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>
#include <optional>

#include "ofImage.h"
#include "ofTiming.h"

// Last: the X11 headers under glx.h define macros (None, Bool, Status...).
// glMultiDrawArrays (OpenGL 1.4) is declared in glext.h when prototypes are asked for.
#define GL_GLEXT_PROTOTYPES
#include <GL/gl.h>
#include <GL/glext.h>
#include <GL/glx.h>

namespace {

static_assert(sizeof(ofPoint) == 3 * sizeof(float), "polylines are drawn straight from ofPoint arrays");
static_assert(sizeof(ofColor) == 4, "strip colours are drawn straight from ofColor arrays");

struct GlTexture final : ofTextureHandle {
  GLuint id = 0;
  int width = 0, height = 0;
  GLenum format = GL_RGB;
  std::shared_ptr<bool> contextAlive;

  ~GlTexture() override {
    if (id != 0 && contextAlive && *contextAlive) glDeleteTextures(1, &id);
  }
};

// A texture of this renderer's context, or null when the handle is missing,
// belongs to another backend or to a context that no longer exists.
GlTexture* usableTexture(const std::shared_ptr<ofTextureHandle>& handle, const std::shared_ptr<bool>& alive) {
  auto* t = dynamic_cast<GlTexture*>(handle.get());
  return t != nullptr && t->contextAlive == alive ? t : nullptr;
}

std::shared_ptr<GlTexture> makeTexture(int width, int height, GLenum format, const void* pixels,
                                       const std::shared_ptr<bool>& alive) {
  auto t = std::make_shared<GlTexture>();
  t->width = width;
  t->height = height;
  t->format = format;
  t->contextAlive = alive;
  glGenTextures(1, &t->id);
  glBindTexture(GL_TEXTURE_2D, t->id);
  // Nearest: drawn at their own size on whole pixels, texels map one to one.
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  // Rows of 3-byte pixels or of glyph coverage are not 4-byte aligned.
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  glTexImage2D(GL_TEXTURE_2D, 0, static_cast<GLint>(format), width, height, 0, format, GL_UNSIGNED_BYTE, pixels);
  return t;
}

bool hasExtension(const char* list, const char* name) {
  if (list == nullptr) return false;
  const std::size_t n = std::strlen(name);
  for (const char* p = std::strstr(list, name); p != nullptr; p = std::strstr(p + n, name)) {
    const bool starts = p == list || p[-1] == ' ';
    const bool ends = p[n] == ' ' || p[n] == '\0';
    if (starts && ends) return true;
  }
  return false;
}

template <typename Fn>
Fn glxFunction(const char* name) {
  return reinterpret_cast<Fn>(glXGetProcAddress(reinterpret_cast<const GLubyte*>(name)));
}

// Tries the three swap-control extensions in turn. Mesa hands out a function
// pointer for any name, so the extension string decides what may be called.
bool setSwapInterval(int interval) {
  Display* display = glXGetCurrentDisplay();
  const GLXDrawable drawable = glXGetCurrentDrawable();
  if (display == nullptr || drawable == 0) return false;
  const char* extensions = glXQueryExtensionsString(display, DefaultScreen(display));

  if (hasExtension(extensions, "GLX_EXT_swap_control")) {
    auto swapInterval = glxFunction<PFNGLXSWAPINTERVALEXTPROC>("glXSwapIntervalEXT");
    if (swapInterval != nullptr) {
      swapInterval(display, drawable, interval);
      unsigned int now = 0;
      glXQueryDrawable(display, drawable, GLX_SWAP_INTERVAL_EXT, &now);
      if (now == static_cast<unsigned int>(interval)) return true;
    }
  }
  if (hasExtension(extensions, "GLX_MESA_swap_control")) {
    auto swapInterval = glxFunction<PFNGLXSWAPINTERVALMESAPROC>("glXSwapIntervalMESA");
    if (swapInterval != nullptr && swapInterval(static_cast<unsigned int>(interval)) == 0) return true;
  }
  // SGI's form cannot switch the interval off (0 is an error there).
  if (interval > 0 && hasExtension(extensions, "GLX_SGI_swap_control")) {
    auto swapInterval = glxFunction<PFNGLXSWAPINTERVALSGIPROC>("glXSwapIntervalSGI");
    if (swapInterval != nullptr && swapInterval(interval) == 0) return true;
  }
  return false;
}

}  // namespace

GlRenderer::GlRenderer() : contextAlive_(std::make_shared<bool>(true)) {
  glDisable(GL_DEPTH_TEST);
  glDisable(GL_LIGHTING);
  glDisable(GL_CULL_FACE);
  glEnableClientState(GL_VERTEX_ARRAY);
  glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
  glHint(GL_LINE_SMOOTH_HINT, GL_NICEST);
  GLint maxSize = 0;
  glGetIntegerv(GL_MAX_TEXTURE_SIZE, &maxSize);
  maxTextureSize_ = maxSize;
  GLint viewport[4] = {0, 0, 0, 0};
  glGetIntegerv(GL_VIEWPORT, viewport);
  setViewport(viewport[2], viewport[3]);
}

GlRenderer::~GlRenderer() { contextLost(); }

void GlRenderer::contextLost() { *contextAlive_ = false; }

void GlRenderer::setViewport(int width, int height) {
  viewportWidth_ = width;
  viewportHeight_ = height;
  if (!*contextAlive_) return;
  glViewport(0, 0, width, height);
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  glOrtho(0.0, width, height, 0.0, -1.0, 1.0);
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
}

void GlRenderer::setLineSmoothing(bool on) {
  ofRenderer::setLineSmoothing(on);
  if (!*contextAlive_) return;
  if (on)
    glEnable(GL_LINE_SMOOTH);
  else
    glDisable(GL_LINE_SMOOTH);
}

void GlRenderer::setVerticalSync(bool on) {
  ofRenderer::setVerticalSync(on);
  swapControl_ = *contextAlive_ && setSwapInterval(on ? 1 : 0);
}

void GlRenderer::applyColor() const {
  glColor4ub(style_.color.r, style_.color.g, style_.color.b, style_.color.a);
}

// Smoothed lines carry their coverage in alpha, so they need blending even
// when the colour is opaque.
void GlRenderer::beginLines() const {
  glDisable(GL_TEXTURE_2D);
  if (style_.color.a < 255 || getLineSmoothing())
    glEnable(GL_BLEND);
  else
    glDisable(GL_BLEND);
  glLineWidth(style_.lineWidth);
  applyColor();
}

void GlRenderer::clear(const ofColor& background) {
  if (!*contextAlive_) return;
  glClearColor(background.r / 255.0f, background.g / 255.0f, background.b / 255.0f, background.a / 255.0f);
  glClear(GL_COLOR_BUFFER_BIT);
}

void GlRenderer::drawRectangle(float x, float y, float width, float height) {
  if (!*contextAlive_) return;
  const float corners[8] = {x, y, x + width, y, x + width, y + height, x, y + height};
  if (style_.fill) {
    glDisable(GL_TEXTURE_2D);
    if (style_.color.a < 255)
      glEnable(GL_BLEND);
    else
      glDisable(GL_BLEND);
    applyColor();
  } else {
    beginLines();
  }
  glVertexPointer(2, GL_FLOAT, 0, corners);
  glDrawArrays(style_.fill ? GL_QUADS : GL_LINE_LOOP, 0, 4);
}

void GlRenderer::drawLine(const ofPoint& from, const ofPoint& to) {
  if (!*contextAlive_) return;
  const float ends[4] = {from.x, from.y, to.x, to.y};
  beginLines();
  glVertexPointer(2, GL_FLOAT, 0, ends);
  glDrawArrays(GL_LINES, 0, 2);
}

void GlRenderer::drawPolyline(const ofPoint* points, std::size_t count, bool closed, float dx, float dy) {
  if (!*contextAlive_ || points == nullptr || count < 2) return;
  // Decided on the points as given: a loop stays a loop when repeats go.
  const GLenum mode = closed && count > 2 ? GL_LINE_LOOP : GL_LINE_STRIP;

  // A point equal to the one before it only adds a segment of zero length,
  // which covers no pixel; but a software rasteriser's smoothed lines pay full
  // price for each, and an object that waits repeats its centre frame after
  // frame. Such points are left out, so the picture stays the same. Most
  // strips have none and are drawn straight from the caller's points.
  auto same = [](const ofPoint& a, const ofPoint& b) { return a.x == b.x && a.y == b.y; };
  std::size_t firstRepeat = 1;
  while (firstRepeat < count && !same(points[firstRepeat], points[firstRepeat - 1])) ++firstRepeat;
  if (firstRepeat < count) {
    points_.assign(points, points + firstRepeat);
    for (std::size_t i = firstRepeat + 1; i < count; ++i)
      if (!same(points[i], points_.back())) points_.push_back(points[i]);
    points = points_.data();
    count = points_.size();
    if (count < 2) return;  // one place only: nothing to see
  }

  beginLines();
  const bool shifted = dx != 0.0f || dy != 0.0f;
  if (shifted) {
    glPushMatrix();
    glTranslatef(dx, dy, 0.0f);
  }
  // x and y of each point, stepping over z.
  glVertexPointer(2, GL_FLOAT, sizeof(ofPoint), points);
  const GLsizei n = count > static_cast<std::size_t>(INT_MAX) ? INT_MAX : static_cast<GLsizei>(count);
  glDrawArrays(mode, 0, n);
  if (shifted) glPopMatrix();
}

void GlRenderer::drawPolylineScaled(const ofPoint* points, std::size_t count, bool closed, float scale, float dx,
                                    float dy) {
  if (!*contextAlive_ || points == nullptr || count < 2) return;
  if (!closed) {
    oneStrip_.strips.clear();
    oneStrip_.add(points, count, style_.color);
    oneStrip_.scale = scale;
    oneStrip_.dx = dx;
    oneStrip_.dy = dy;
    drawStrips(oneStrip_);
    return;
  }
  // Shrunk footage packs points closer than a pixel apart, and a software
  // rasteriser pays for every smoothed segment, however short. A point within
  // kMinStep of the last one kept is left out (the last point always stays).
  constexpr float kMinStep = 0.5f;
  mapped_.clear();
  mapped_.reserve(count);
  for (std::size_t i = 0; i < count; ++i) {
    const ofPoint p(points[i].x * scale + dx, points[i].y * scale + dy, points[i].z);
    if (!mapped_.empty() && i + 1 < count) {
      const float ex = p.x - mapped_.back().x, ey = p.y - mapped_.back().y;
      if (ex * ex + ey * ey < kMinStep * kMinStep) continue;
    }
    mapped_.push_back(p);
  }
  drawPolyline(mapped_.data(), mapped_.size(), closed, 0.0f, 0.0f);
}

void GlRenderer::drawStrips(const ofStripBatch& batch) {
  if (!*contextAlive_ || batch.empty()) return;
  stripVertices_.fill(batch);
  if (stripVertices_.firsts().empty()) return;
  beginLines();
  // Translucent strips blend even when smoothing is off.
  if (stripVertices_.anyTranslucent()) glEnable(GL_BLEND);
  glEnableClientState(GL_COLOR_ARRAY);
  glVertexPointer(2, GL_FLOAT, 0, stripVertices_.xy().data());
  glColorPointer(4, GL_UNSIGNED_BYTE, 0, stripVertices_.colors().data());
  glMultiDrawArrays(GL_LINE_STRIP, stripVertices_.firsts().data(), stripVertices_.counts().data(),
                    static_cast<GLsizei>(stripVertices_.firsts().size()));
  glDisableClientState(GL_COLOR_ARRAY);
  // The colour array leaves the current colour undefined: the style's again.
  applyColor();
}

void GlRenderer::drawImage(const ofImage& image, float x, float y) {
  if (!*contextAlive_ || !image.isAllocated()) return;
  // Whole pixels, so every texel lands on exactly one pixel.
  const float x0 = std::round(x), y0 = std::round(y);
  drawImageQuad(image, x0, y0, x0 + static_cast<float>(image.getWidth()), y0 + static_cast<float>(image.getHeight()),
                true);
}

void GlRenderer::drawImageInto(const ofImage& image, const ofRectangle& target) {
  if (!*contextAlive_ || !image.isAllocated()) return;
  const bool ownSize = target.width == static_cast<float>(image.getWidth()) &&
                       target.height == static_cast<float>(image.getHeight());
  if (ownSize) {
    drawImage(image, target.x, target.y);
    return;
  }
  drawImageQuad(image, target.x, target.y, target.x + target.width, target.y + target.height, false);
}

void GlRenderer::drawImageQuad(const ofImage& image, float x0, float y0, float x1, float y1, bool ownSize) {
  const GLenum format = image.getNumChannels() == 4 ? GL_RGBA : GL_RGB;
  // An image larger than the texture limit goes up scaled down to fit it; the
  // quad keeps the size the caller asked for, so only sharpness is lost.
  int w = image.getWidth(), h = image.getHeight();
  ofSizeWithin(image.getWidth(), image.getHeight(), maxTextureSize_, w, h);
  // Drawn smaller than the image (footage scaled to fit): averaged down to the
  // drawn size on this side before upload. The picture is the same area
  // average that mipmaps would give, but a software rasteriser spent tens of
  // milliseconds per frame uploading the whole image and building its levels.
  if (!ownSize) {
    const int drawnW = std::max(1, static_cast<int>(std::ceil(x1 - x0)));
    const int drawnH = std::max(1, static_cast<int>(std::ceil(y1 - y0)));
    w = std::min(w, drawnW);
    h = std::min(h, drawnH);
  }
  const bool shrunk = w != image.getWidth() || h != image.getHeight();

  glEnable(GL_TEXTURE_2D);
  GlTexture* t = usableTexture(image.texture, contextAlive_);
  const bool stale = image.textureRevision != image.getRevision();
  const bool fresh = t == nullptr || t->width != w || t->height != h || t->format != format;
  const unsigned char* pixels = image.getPixels().data();
  // Timed as "upload" when the timing log is on: the shrink and the copy to GL.
  std::optional<ofTimedSpan> uploading;
  if (fresh || stale) uploading.emplace("upload");
  if (shrunk && (fresh || stale)) {
    ofResizePixelsArea(pixels, image.getWidth(), image.getHeight(), image.getNumChannels(), w, h, shrunk_);
    pixels = shrunk_.data();
  }
  if (fresh) {
    image.texture = makeTexture(w, h, format, pixels, contextAlive_);
  } else {
    glBindTexture(GL_TEXTURE_2D, t->id);
    if (stale) {
      glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
      glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, w, h, format, GL_UNSIGNED_BYTE, pixels);
    }
  }
  image.textureRevision = image.getRevision();
  uploading.reset();
  // Nearest keeps an unscaled image exact; a scaled one is smoothed instead.
  const GLint filter = ownSize && !shrunk ? GL_NEAREST : GL_LINEAR;
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, filter);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, filter);

  if (format == GL_RGBA || style_.color.a < 255)
    glEnable(GL_BLEND);
  else
    glDisable(GL_BLEND);
  applyColor();
  const float corners[8] = {x0, y0, x1, y0, x1, y1, x0, y1};
  const float uv[8] = {0, 0, 1, 0, 1, 1, 0, 1};
  glEnableClientState(GL_TEXTURE_COORD_ARRAY);
  glVertexPointer(2, GL_FLOAT, 0, corners);
  glTexCoordPointer(2, GL_FLOAT, 0, uv);
  glDrawArrays(GL_QUADS, 0, 4);
  glDisableClientState(GL_TEXTURE_COORD_ARRAY);
  glDisable(GL_TEXTURE_2D);
}

void GlRenderer::beginClip(const ofRectangle& rect) {
  if (!*contextAlive_) return;
  // Scissor boxes count rows from the bottom of the drawable.
  const int x0 = static_cast<int>(std::floor(rect.x)), x1 = static_cast<int>(std::ceil(rect.x + rect.width));
  const int y0 = static_cast<int>(std::floor(rect.y)), y1 = static_cast<int>(std::ceil(rect.y + rect.height));
  glEnable(GL_SCISSOR_TEST);
  glScissor(x0, viewportHeight_ - y1, std::max(0, x1 - x0), std::max(0, y1 - y0));
}

void GlRenderer::endClip() {
  if (*contextAlive_) glDisable(GL_SCISSOR_TEST);
}

void GlRenderer::drawString(const ofTrueTypeFont& font, const std::string& text, float x, float y) {
  if (!*contextAlive_ || !font.isLoaded() || text.empty()) return;
  // The pen starts on a whole pixel and advances are whole pixels, so glyph
  // bitmaps land unscaled and unblurred.
  font.layout(text, std::round(x), std::round(y), quads_);
  if (quads_.empty()) return;

  glEnable(GL_TEXTURE_2D);
  GlTexture* t = usableTexture(font.texture, contextAlive_);
  if (t == nullptr) {
    // The coverage becomes alpha; the colour comes from the current style.
    font.texture =
        makeTexture(font.getAtlasWidth(), font.getAtlasHeight(), GL_ALPHA, font.getAtlas().data(), contextAlive_);
  } else {
    glBindTexture(GL_TEXTURE_2D, t->id);
  }

  const float su = 1.0f / static_cast<float>(font.getAtlasWidth());
  const float sv = 1.0f / static_cast<float>(font.getAtlasHeight());
  vertices_.clear();
  texCoords_.clear();
  for (const ofTrueTypeFont::Quad& q : quads_) {
    const float x0 = q.x, y0 = q.y, x1 = q.x + q.width, y1 = q.y + q.height;
    const float u0 = static_cast<float>(q.atlasX) * su, v0 = static_cast<float>(q.atlasY) * sv;
    const float u1 = u0 + q.width * su, v1 = v0 + q.height * sv;
    vertices_.insert(vertices_.end(), {x0, y0, x1, y0, x1, y1, x0, y1});
    texCoords_.insert(texCoords_.end(), {u0, v0, u1, v0, u1, v1, u0, v1});
  }
  glEnable(GL_BLEND);
  applyColor();
  glEnableClientState(GL_TEXTURE_COORD_ARRAY);
  glVertexPointer(2, GL_FLOAT, 0, vertices_.data());
  glTexCoordPointer(2, GL_FLOAT, 0, texCoords_.data());
  glDrawArrays(GL_QUADS, 0, static_cast<GLsizei>(quads_.size() * 4));
  glDisableClientState(GL_TEXTURE_COORD_ARRAY);
  glDisable(GL_TEXTURE_2D);
}
