/*
 * Turns keys typed into the go-to prompt into text, and that text into a frame, a track or a slot
 * name. editGoToPrompt checks only single characters and the length, so "1#2" can be typed and is
 * refused by parseGoToText after Enter. resolveGoTo tries the name form first, then checks a
 * parsed target against the frame range or the trajectory list. It changes nothing itself: the
 * caller carries out the returned action or shows its message.
 */
#include "review/GoToPrompt.h"

#include <cstdint>
#include <limits>

#include <string_view>

#include "drawings/DrawingEditor.h"
#include "ofKeys.h"

PromptKeyResult editGoToPrompt(GoToPrompt& prompt, int key) {
  switch (key) {
    case OF_KEY_ESC:
      // A fresh prompt also resets `namingSlot` to -1, so the next opening must set it again.
      prompt = GoToPrompt();
      return PromptKeyResult::kClosed;
    case OF_KEY_RETURN:
    case '\n':
      // The prompt is left as it is, so the caller can read the text and keep the prompt open with
      // a message.
      return PromptKeyResult::kSubmit;
    case OF_KEY_BACKSPACE:
    case OF_KEY_DEL:
      if (!prompt.text.empty()) prompt.text.pop_back();
      prompt.message.clear();
      return PromptKeyResult::kEdited;
    default: break;
  }
  if (prompt.namingSlot >= 0) {
    // The range test comes before the cast, so key codes beyond ASCII are not cut down to some
    // character. One byte per character also lets Backspace remove exactly one.
    if (key >= ' ' && key <= '~' && prompt.text.size() < kNamingPromptMaxLength) {
      prompt.text += static_cast<char>(key);
      prompt.message.clear();
    }
    return PromptKeyResult::kEdited;
  }
  if (((key >= '0' && key <= '9') || key == '#') && prompt.text.size() < kGoToMaxLength) {
    prompt.text += static_cast<char>(key);
    prompt.message.clear();
  }
  return PromptKeyResult::kEdited;
}

GoToTarget parseGoToText(const std::string& text) {
  GoToTarget target;
  const bool track = !text.empty() && text[0] == '#';
  const std::string digits = track ? text.substr(1) : text;
  if (digits.empty()) {
    target.message = track ? "type an id after #" : "type a frame number or # and an id";
    return target;
  }
  std::int64_t value = 0;
  for (const char c : digits) {
    if (c < '0' || c > '9') {
      target.message = "only digits, with # first for an id";
      return target;
    }
    value = value * 10 + (c - '0');
    // Checked after each digit, so the value before a step is at most 2147483647 and the step
    // gives at most 21474836479, far within 64 bits however long the text is.
    if (value > std::numeric_limits<std::int32_t>::max()) {
      target.message = "number too large";
      return target;
    }
  }
  target.kind = track ? GoToKind::kTrack : GoToKind::kFrame;
  target.value = value;
  return target;
}

std::string goToPromptLine(const GoToPrompt& prompt) {
  const char key = drawingSlotKey(prompt.namingSlot);
  if (key == '\0') return "Go to (frame or #id): " + prompt.text + "_";
  return std::string("Go to (frame or #id), or name TEXT for slot ") + key + ": " + prompt.text + "_";
}

namespace {

constexpr std::string_view kNameWord = "name";

// The name in "name TEXT", blanks around it dropped; none for any other text.
std::optional<std::string> slotNameIn(std::string_view text) {
  const std::size_t start = text.find_first_not_of(' ');
  if (start == std::string_view::npos) return std::nullopt;
  text.remove_prefix(start);
  if (text.substr(0, kNameWord.size()) != kNameWord) return std::nullopt;
  text.remove_prefix(kNameWord.size());
  // The word must end here: "names" is not a name command and goes on to parseGoToText.
  if (!text.empty() && text[0] != ' ') return std::nullopt;
  const std::size_t first = text.find_first_not_of(' ');
  // An empty name differs from none: it asks for the slot's name to be removed. For "name  west
  // end " the result is "west end", with inner blanks kept.
  if (first == std::string_view::npos) return std::string();
  const std::size_t last = text.find_last_not_of(' ');
  return std::string(text.substr(first, last - first + 1));
}

}  // namespace

std::string slotNamedText(int slot, const std::string& name) {
  const char key = drawingSlotKey(slot);
  const std::string which = "slot " + (key != '\0' ? std::string(1, key) : std::to_string(slot));
  return name.empty() ? which + " has no name now" : which + " named \"" + name + "\"";
}

GoToAction resolveGoTo(const std::string& text, int firstFrame, int lastFrame,
                       const std::vector<Trajectory>& trajectories) {
  GoToAction action;
  if (std::optional<std::string> name = slotNameIn(text)) {
    // Typed text is at most 53 characters, 5 of them for "name ", so this limit matters for text
    // that did not come through editGoToPrompt.
    if (name->size() > kSlotNameMaxLength) {
      action.message = "a name has at most " + std::to_string(kSlotNameMaxLength) + " characters";
    } else {
      action.slotName = std::move(name);
    }
    return action;
  }
  const GoToTarget target = parseGoToText(text);
  switch (target.kind) {
    case GoToKind::kInvalid: action.message = target.message; break;
    case GoToKind::kFrame:
      if (target.value < firstFrame || target.value > lastFrame) {
        action.message = "frame " + std::to_string(target.value) + " is outside " + std::to_string(firstFrame) + "-" +
                         std::to_string(lastFrame);
      } else {
        action.frame = static_cast<int>(target.value);
      }
      break;
    case GoToKind::kTrack:
      // The loop stops at the first trajectory with this id, so an earlier entry wins over a
      // duplicate.
      for (std::size_t i = 0; i < trajectories.size() && !action.track; ++i)
        if (trajectories[i].objectId == target.value) action.track = i;
      if (action.track) {
        action.frame = trajectories[*action.track].startFrame;
      } else {
        action.message = trajectories.empty() ? "no tracks yet: process the data first (p)"
                                              : "no track #" + std::to_string(target.value);
      }
      break;
  }
  return action;
}
