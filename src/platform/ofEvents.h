#pragma once
// Synchronous events. A listener is an object and one of its methods;
// registering the same object again replaces its earlier method.

#include <algorithm>
#include <functional>
#include <vector>

template <typename Args>
class ofEvent {
 public:
  template <typename Listener>
  void add(Listener* listener, void (Listener::*method)(Args&)) {
    remove(listener);
    entries_.push_back({listener, [listener, method](Args& a) { (listener->*method)(a); }});
  }
  void remove(const void* listener) {
    entries_.erase(std::remove_if(entries_.begin(), entries_.end(),
                                  [listener](const Entry& e) { return e.owner == listener; }),
                   entries_.end());
  }
  // Listeners run in the order they were added. A listener may remove itself
  // (or others) while being notified; removed ones are not called afterwards.
  void notify(Args& args) {
    std::vector<const void*> owners;
    owners.reserve(entries_.size());
    for (const Entry& e : entries_) owners.push_back(e.owner);
    for (const void* owner : owners) {
      auto it = std::find_if(entries_.begin(), entries_.end(),
                             [owner](const Entry& e) { return e.owner == owner; });
      if (it == entries_.end()) continue;
      auto call = it->call;  // copy: the listener may remove itself
      call(args);
    }
  }
  std::size_t size() const { return entries_.size(); }

 private:
  struct Entry {
    const void* owner;
    std::function<void(Args&)> call;
  };
  std::vector<Entry> entries_;
};

template <typename Args, typename Listener>
void ofAddListener(ofEvent<Args>& event, Listener* listener, void (Listener::*method)(Args&)) {
  event.add(listener, method);
}
template <typename Args, typename Listener>
void ofRemoveListener(ofEvent<Args>& event, Listener* listener, void (Listener::*)(Args&)) {
  event.remove(listener);
}

// Argument records of the application-wide events.
struct ofEventArgs {};
struct ofKeyEventArgs {
  int key = 0;
  int modifiers = 0;  // OF_KEY_MOD_* flags held with the key
};
struct ofMouseEventArgs {
  enum Type { Pressed, Moved, Released, Dragged };
  Type type = Pressed;
  float x = 0, y = 0;
  int button = 0;
};

// The loop notifies these after the application's own callback of the same kind;
// the widget kit listens here.
struct ofCoreEvents {
  ofEvent<ofEventArgs> update;
  ofEvent<ofEventArgs> draw;
  ofEvent<ofKeyEventArgs> keyPressed;
  ofEvent<ofKeyEventArgs> keyReleased;
  ofEvent<ofMouseEventArgs> mouseMoved;
  ofEvent<ofMouseEventArgs> mouseDragged;
  ofEvent<ofMouseEventArgs> mousePressed;
  ofEvent<ofMouseEventArgs> mouseReleased;
};

ofCoreEvents& ofEvents();
