/*
 * Passes the window loop's frames and input to the application object, then to the listeners of
 * one process-wide set of events. Application code reaches the shared state here (the next redraw
 * time, the modifiers of the current key, the fullscreen handler) through free functions, while
 * the runner owns the application. setup comes first, then frames and input in whatever order they
 * arrive; after shutdown those calls return without effect. The state has no locks, so all of it
 * belongs to one thread.
 */
#include "ofAppRunner.h"

#include <chrono>
#include <limits>

#include "ofEvents.h"

ofCoreEvents& ofEvents() {
  // Built on the first call, so code that runs during static initialisation can already add
  // listeners.
  static ofCoreEvents events;
  return events;
}

namespace {
constexpr double kNoRedraw = std::numeric_limits<double>::infinity();
// The earliest iteration asked for since the last one started.
double requestedRedraw = kNoRedraw;
// The modifiers of the key being delivered.
int keyModifiers = 0;

// Sets the modifiers for the length of one key's delivery.
class HeldModifiers {
 public:
  explicit HeldModifiers(int modifiers) { keyModifiers = modifiers; }
  // Clearing in the destructor covers the early return in keyPressed as well as its normal end.
  ~HeldModifiers() { keyModifiers = 0; }
  HeldModifiers(const HeldModifiers&) = delete;
  HeldModifiers& operator=(const HeldModifiers&) = delete;
};

std::function<void()>& fullscreenHandler() {
  static std::function<void()> handler;
  return handler;
}

ofMouseEventArgs mouseArgs(ofMouseEventArgs::Type type, int x, int y, int button) {
  ofMouseEventArgs a;
  a.type = type;
  a.x = static_cast<float>(x);
  a.y = static_cast<float>(y);
  a.button = button;
  return a;
}
}  // namespace

double ofGetMonotonicSeconds() {
  static const std::chrono::steady_clock::time_point start = std::chrono::steady_clock::now();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Minus infinity is below any time, so a later ofRequestRedrawAt cannot postpone it.
void ofRequestRedraw() { requestedRedraw = -kNoRedraw; }

int ofGetKeyModifiers() { return keyModifiers; }

void ofRequestRedrawAt(double seconds) {
  // Requests for 12.5 and then 12.0 leave 12.0; a later 13.0 changes nothing.
  if (seconds < requestedRedraw) requestedRedraw = seconds;
}

double ofAppRunner::nextRedrawAt() const { return requestedRedraw; }

void ofToggleFullscreen() {
  if (fullscreenHandler()) fullscreenHandler()();
}
void ofSetFullscreenHandler(std::function<void()> handler) { fullscreenHandler() = std::move(handler); }

ofAppRunner::ofAppRunner(ofBaseApp* app, ofRenderer& renderer) : app_(app), renderer_(renderer) {}

ofAppRunner::~ofAppRunner() { shutdown(); }

void ofAppRunner::setup() { app_->setup(); }

void ofAppRunner::frame() {
  if (shutDown_) return;
  ofEventArgs none;
  // Reset before update: a request made by update, draw or a listener then survives for the next
  // iteration, where a reset at the end would drop it.
  requestedRedraw = kNoRedraw;
  app_->update();
  ofEvents().update.notify(none);
  renderer_.clear(renderer_.getBackgroundColor());
  app_->draw();
  ofEvents().draw.notify(none);
}

void ofAppRunner::keyPressed(int key, int modifiers) {
  if (shutDown_) return;
  const HeldModifiers held(modifiers);
  // Drops a mark left from outside this key's handling, which would otherwise swallow the key.
  app_->takeKeyHandled();
  app_->keyPressed(key);
  if (app_->takeKeyHandled()) return;
  ofKeyEventArgs a;
  a.key = key;
  a.modifiers = modifiers;
  ofEvents().keyPressed.notify(a);
  if (key == OF_KEY_ESC) exitRequested_ = true;
}

void ofAppRunner::keyReleased(int key, int modifiers) {
  if (shutDown_) return;
  const HeldModifiers held(modifiers);
  app_->keyReleased(key);
  ofKeyEventArgs a;
  a.key = key;
  a.modifiers = modifiers;
  ofEvents().keyReleased.notify(a);
}

void ofAppRunner::mousePressed(int x, int y, int button) {
  if (shutDown_) return;
  app_->mousePressed(x, y, button);
  ofMouseEventArgs a = mouseArgs(ofMouseEventArgs::Pressed, x, y, button);
  ofEvents().mousePressed.notify(a);
}

void ofAppRunner::mouseDragged(int x, int y, int button) {
  if (shutDown_) return;
  app_->mouseDragged(x, y, button);
  ofMouseEventArgs a = mouseArgs(ofMouseEventArgs::Dragged, x, y, button);
  ofEvents().mouseDragged.notify(a);
}

void ofAppRunner::mouseReleased(int x, int y, int button) {
  if (shutDown_) return;
  app_->mouseReleased(x, y, button);
  ofMouseEventArgs a = mouseArgs(ofMouseEventArgs::Released, x, y, button);
  ofEvents().mouseReleased.notify(a);
}

void ofAppRunner::mouseMoved(int x, int y) {
  if (shutDown_) return;
  app_->mouseMoved(x, y);
  ofMouseEventArgs a = mouseArgs(ofMouseEventArgs::Moved, x, y, 0);
  ofEvents().mouseMoved.notify(a);
}

void ofAppRunner::mouseScrolled(int x, int y, float scrollY) {
  if (!shutDown_) app_->mouseScrolled(x, y, scrollY);
}

void ofAppRunner::windowResized(int w, int h) {
  if (!shutDown_) app_->windowResized(w, h);
}

void ofAppRunner::shutdown() {
  if (shutDown_) return;
  // Set before exit runs, so input or a second shutdown arriving from within exit returns at once.
  shutDown_ = true;
  app_->exit();
  delete app_;
  app_ = nullptr;
}
