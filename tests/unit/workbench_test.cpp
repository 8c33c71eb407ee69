// The go-to prompt's editing and parsing.
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "RecordingRenderer.h"
#include "display/WorkbenchOverlay.h"
#include "ofKeys.h"
#include "ofTrueTypeFont.h"
#include "review/GoToPrompt.h"

namespace {

// One row of the parse table. `value` is compared only when `kind` is not kInvalid, so the 0 in
// the refused rows is a filler that no check reads.
struct ParseCase {
  const char* text;
  GoToKind kind;
  long long value;
};

class GoToParse : public testing::TestWithParam<ParseCase> {};

TEST_P(GoToParse, GivesTheTargetOrAMessage) {
  const ParseCase& c = GetParam();
  const GoToTarget t = parseGoToText(c.text);
  EXPECT_EQ(t.kind, c.kind) << c.text;
  // A refused text must explain itself with a message, while an accepted one must leave the
  // message empty.
  if (c.kind == GoToKind::kInvalid) {
    EXPECT_FALSE(t.message.empty()) << c.text;
  } else {
    EXPECT_EQ(t.value, c.value) << c.text;
    EXPECT_TRUE(t.message.empty());
  }
}

// The largest int passes and one more is refused, with or without '#'. Leading zeros are plain
// decimal, so "007" is 7. A '#' counts only once, in front, and needs digits after it.
INSTANTIATE_TEST_SUITE_P(Texts, GoToParse,
                         testing::Values(ParseCase{"120", GoToKind::kFrame, 120}, ParseCase{"0", GoToKind::kFrame, 0},
                                         ParseCase{"007", GoToKind::kFrame, 7},
                                         ParseCase{"#17", GoToKind::kTrack, 17},
                                         ParseCase{"#2147483647", GoToKind::kTrack, 2147483647},
                                         ParseCase{"2147483648", GoToKind::kInvalid, 0},
                                         ParseCase{"#99999999999", GoToKind::kInvalid, 0},
                                         ParseCase{"", GoToKind::kInvalid, 0}, ParseCase{"#", GoToKind::kInvalid, 0},
                                         ParseCase{"12#3", GoToKind::kInvalid, 0},
                                         ParseCase{"##3", GoToKind::kInvalid, 0}));

// Types `keys` into a fresh open prompt; returns the last key's result.
PromptKeyResult type(GoToPrompt& prompt, const std::vector<int>& keys) {
  PromptKeyResult last = PromptKeyResult::kEdited;
  // Results before the last are dropped, so a submit or close in the middle of `keys` would go
  // unnoticed here.
  for (int k : keys) last = editGoToPrompt(prompt, k);
  return last;
}

TEST(GoToPromptEditing, DigitsAndHashAppendOtherKeysAreIgnoredBackspaceRemoves) {
  GoToPrompt p;
  p.open = true;
  // 'x', the blank and the left arrow leave no trace, so seven keys give the four characters
  // "#179".
  EXPECT_EQ(type(p, {'#', '1', 'x', ' ', '7', OF_KEY_LEFT, '9'}), PromptKeyResult::kEdited);
  EXPECT_EQ(p.text, "#179");
  p.message = "complaint";
  type(p, {OF_KEY_BACKSPACE});
  EXPECT_EQ(p.text, "#17");
  EXPECT_TRUE(p.message.empty()) << "an edit clears the message";
  // "#17" has three characters, so the three backspaces alone empty it, and emptying the text must
  // not close the prompt.
  type(p, {OF_KEY_DEL, OF_KEY_BACKSPACE, OF_KEY_BACKSPACE, OF_KEY_BACKSPACE});
  EXPECT_EQ(p.text, "");
  EXPECT_TRUE(p.open);
}

TEST(GoToPromptEditing, TextStopsAtItsLimitEnterSubmitsEscapeClosesAndClears) {
  GoToPrompt p;
  p.open = true;
  // Twenty digits overrun the limit; those past it are dropped and the earlier ones stay.
  type(p, std::vector<int>(20, '5'));
  EXPECT_EQ(p.text.size(), kGoToMaxLength);
  EXPECT_EQ(editGoToPrompt(p, OF_KEY_RETURN), PromptKeyResult::kSubmit);
  EXPECT_TRUE(p.open) << "the caller closes it after a good jump";
  EXPECT_EQ(editGoToPrompt(p, OF_KEY_ESC), PromptKeyResult::kClosed);
  EXPECT_FALSE(p.open);
  EXPECT_TRUE(p.text.empty());
  // The line is built from the prompt's fields even when it is closed; with the text cleared, only
  // the label and the cursor mark remain.
  EXPECT_EQ(goToPromptLine(p), "Go to (frame or #id): _");
}

// While a slot is open the prompt takes any printable text, so `name TEXT`
// can name it; what Enter does with it.
TEST(GoToPromptNaming, TakesPrintableTextOnlyWhileASlotIsOpen) {
  GoToPrompt naming;
  naming.open = true;
  naming.namingSlot = 2;
  // The arrow and the control code 7 are not printable, so they are dropped even while naming.
  type(naming, {'n', 'a', 'm', 'e', ' ', 'W', '-', '1', OF_KEY_LEFT, 7});
  EXPECT_EQ(naming.text, "name W-1");
  EXPECT_EQ(goToPromptLine(naming), "Go to (frame or #id), or name TEXT for slot q: name W-1_");
  // Eight characters are already there, so these 80 run into the longer naming limit.
  type(naming, std::vector<int>(80, 'x'));
  EXPECT_EQ(naming.text.size(), kNamingPromptMaxLength);

  // `namingSlot` keeps its default here, which means no slot is open: the letters and the blank
  // are ignored and only '1' stays.
  GoToPrompt plain;
  plain.open = true;
  type(plain, {'n', 'a', 'm', 'e', ' ', '1'});
  EXPECT_EQ(plain.text, "1");
}

TEST(GoToPromptNaming, EnterGivesTheNameOrTheUsualTarget) {
  // `slotName` has three states: no value means the text was no naming command, an empty string
  // removes the name, and other text sets it.
  struct Case {
    const char* name;
    std::string text;
    std::optional<std::string> slotName;
    std::optional<int> frame;
    const char* messagePart;  // "" for none
  };
  // This is exactly the longest name allowed; the "too_long" row adds a single character to cross
  // the limit.
  const std::string longest(kSlotNameMaxLength, 'n');
  const Case cases[] = {
      {"name", "name west approach", std::string("west approach"), std::nullopt, ""},
      {"blanks_trimmed", "  name   stop line  ", std::string("stop line"), std::nullopt, ""},
      {"name_alone_removes_it", "name", std::string(""), std::nullopt, ""},
      {"longest_name", "name " + longest, longest, std::nullopt, ""},
      {"too_long", "name " + longest + "n", std::nullopt, std::nullopt, "at most 48 characters"},
      {"word_must_stand_alone", "names", std::nullopt, std::nullopt, "only digits"},
      {"frame_still_works", "12", std::nullopt, 12, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const GoToAction action = resolveGoTo(c.text, 0, 100, {});
    EXPECT_EQ(action.slotName, c.slotName);
    EXPECT_EQ(action.frame, c.frame);
    // An empty `messagePart` demands silence. Otherwise a fragment is enough, so the rest of the
    // wording may change.
    if (*c.messagePart == '\0') {
      EXPECT_TRUE(action.message.empty()) << action.message;
    } else {
      EXPECT_NE(action.message.find(c.messagePart), std::string::npos) << action.message;
    }
  }
  // The number shown is not the index plus one: index 5 reads as slot 3, index 0 as slot 1.
  EXPECT_EQ(slotNamedText(5, "east"), "slot 3 named \"east\"");
  EXPECT_EQ(slotNamedText(0, ""), "slot 1 has no name now");
}

// The prompt's box holds its line: a long slot name widens it, the plain prompt keeps its size.
TEST(GoToPromptDrawing, TheBoxGrowsToHoldALongName) {
  ofTrueTypeFont font;
  ASSERT_TRUE(font.load(TR_TEST_FONT, 12, true));
  GoToPrompt prompt;
  prompt.open = true;
  // Each call draws into a new renderer, so `boxes[0]` comes from this draw alone. The prompt is
  // captured by reference, so the changes made below show in the next call.
  const auto boxWidth = [&] {
    RecordingRenderer renderer;
    drawGoToPrompt(renderer, font, prompt);
    const auto boxes = renderer.commandsOf(DrawCommand::Rectangle);
    return boxes.empty() ? 0.0f : boxes[0].rect.width;
  };
  EXPECT_EQ(boxWidth(), goToPromptRect().width);
  prompt.namingSlot = 0;
  prompt.text = "name " + std::string(kSlotNameMaxLength, 'W');
  const float wide = boxWidth();
  EXPECT_GT(wide, goToPromptRect().width);
  // Being wider than the plain box is not enough; the width must also cover the whole line as this
  // font measures it.
  EXPECT_GE(wide, font.stringWidth(goToPromptLine(prompt)));
}

}  // namespace
