#pragma once
// The go-to prompt: a line the reviewer types a frame number or "#" and an
// object id into, or, while a drawing slot is open, "name" and a name for that
// slot. Editing, parsing and what a target means (a frame in the run's range,
// a known track, a slot name) are plain functions.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "analysis/Trajectory.h"

struct GoToPrompt {
  bool open = false;
  std::string text;     // what was typed so far
  std::string message;  // a short complaint about the last Enter, "" for none
  // The drawing slot that was open when the prompt opened, -1 for none. With
  // one, the prompt takes any printable text, so `name TEXT` can name it.
  int namingSlot = -1;
};

// What one key did to an open prompt.
enum class PromptKeyResult {
  kEdited,   // the text or nothing changed; the prompt stays open
  kClosed,   // Escape: the prompt is closed, nothing happens
  kSubmit,   // Enter: the caller parses the text
};

// The longest text the prompt takes ("#" and a 32-bit id, or a frame number).
constexpr std::size_t kGoToMaxLength = 11;

// The longest slot name, and the longest text of a prompt that names a slot.
constexpr std::size_t kSlotNameMaxLength = 48;
constexpr std::size_t kNamingPromptMaxLength = 5 + kSlotNameMaxLength;  // "name " and the name

// Applies one key to an open prompt: digits and '#' append (up to
// kGoToMaxLength characters; with a naming slot any printable ASCII
// character, up to kNamingPromptMaxLength), Backspace or Delete remove the
// last character, Enter submits, Escape closes and clears it; other keys are
// ignored. Any edit clears the message.
PromptKeyResult editGoToPrompt(GoToPrompt& prompt, int key);

enum class GoToKind { kFrame, kTrack, kInvalid };

struct GoToTarget {
  GoToKind kind = GoToKind::kInvalid;
  std::int64_t value = 0;  // the frame or the object id
  std::string message;     // why the text is not a target, when kInvalid
};

// "120" is frame 120; "#17" is object 17 (a 32-bit id). Anything else, an
// empty text, a lone "#", a '#' not at the start or a number beyond 32 bits,
// is kInvalid with a short message for the prompt.
GoToTarget parseGoToText(const std::string& text);

// The prompt's line as drawn, e.g. "Go to (frame or #id): 12_", or with a
// naming slot "Go to (frame or #id), or name TEXT for slot 1: name west_".
std::string goToPromptLine(const GoToPrompt& prompt);

// What Enter on the prompt's text does: show `frame` (and, for a track, select
// `track`, its index in `trajectories`, at its first frame), or, with neither,
// keep the prompt open with `message`, e.g. "frame 99 is outside 57-66",
// "no track #17", "no tracks yet: process the data first (p)".
// "name TEXT" (the word, then the name after blanks, itself trimmed) is a
// name for the naming slot, "name" alone removes its name: `slotName` is set,
// and the caller names the slot open when the prompt opened.
struct GoToAction {
  std::optional<int> frame;
  std::optional<std::size_t> track;
  std::optional<std::string> slotName;
  std::string message;
};
GoToAction resolveGoTo(const std::string& text, int firstFrame, int lastFrame,
                       const std::vector<Trajectory>& trajectories);

// The notice of a slot named or unnamed: `slot 1 named "west approach"`,
// `slot 1 has no name now`.
std::string slotNamedText(int slot, const std::string& name);
