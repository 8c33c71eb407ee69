#include "review/GoToPrompt.h"

#include <cstdint>
#include <limits>

#include "ofKeys.h"

PromptKeyResult editGoToPrompt(GoToPrompt& prompt, int key) {
  switch (key) {
    case OF_KEY_ESC:
      prompt = GoToPrompt();
      return PromptKeyResult::kClosed;
    case OF_KEY_RETURN:
    case '\n':
      return PromptKeyResult::kSubmit;
    case OF_KEY_BACKSPACE:
    case OF_KEY_DEL:
      if (!prompt.text.empty()) prompt.text.pop_back();
      prompt.message.clear();
      return PromptKeyResult::kEdited;
    default: break;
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
    if (value > std::numeric_limits<std::int32_t>::max()) {
      target.message = "number too large";
      return target;
    }
  }
  target.kind = track ? GoToKind::kTrack : GoToKind::kFrame;
  target.value = value;
  return target;
}

std::string goToPromptLine(const GoToPrompt& prompt) { return "Go to (frame or #id): " + prompt.text + "_"; }

GoToAction resolveGoTo(const std::string& text, int firstFrame, int lastFrame,
                       const std::vector<Trajectory>& trajectories) {
  GoToAction action;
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
