#include "controls/KeyTable.h"

#include "ofAppRunner.h"

namespace {

constexpr KeyBinding kTable[] = {
    {' ', KeyAction::TogglePlay, -1, "play / pause"},
    {',', KeyAction::PreviousMarker, -1, "previous bike"},
    {'.', KeyAction::NextMarker, -1, "next bike"},
    {'1', KeyAction::DrawingSlot, 0, "drawing slot 0"},
    {'2', KeyAction::DrawingSlot, 1, "drawing slot 1"},
    {'3', KeyAction::DrawingSlot, 5, "drawing slot 5"},
    {'4', KeyAction::DrawingSlot, 6, "drawing slot 6"},
    {'5', KeyAction::DrawingSlot, 7, "drawing slot 7"},
    {'6', KeyAction::DrawingSlot, 8, "drawing slot 8"},
    {'c', KeyAction::ToggleMarkers, -1, "show / hide bike marks on the time slider"},
    {'e', KeyAction::DrawingSlot, 4, "drawing slot 4"},
    {'f', KeyAction::ToggleFullscreen, -1, "full screen / window"},
    {'l', KeyAction::LoadDrawings, -1, "load drawings from gt.xml"},
    {'p', KeyAction::ProcessData, -1, "process the detection list"},
    {'q', KeyAction::DrawingSlot, 2, "drawing slot 2"},
    {'r', KeyAction::DrawingSlot, 9, "drawing slot 9"},
    {'s', KeyAction::SaveDrawings, -1, "save drawings to gt.xml"},
    {'t', KeyAction::DrawingSlot, 10, "drawing slot 10"},
    {'w', KeyAction::DrawingSlot, 3, "drawing slot 3"},
    {'x', KeyAction::ToggleAnnotations, -1, "show / hide labels"},
    {'z', KeyAction::ToggleDrawings, -1, "show / hide region and drawings"},
    {OF_KEY_LEFT, KeyAction::StepBack, -1, "one frame back"},
    {OF_KEY_RIGHT, KeyAction::StepForward, -1, "one frame forward"},
};

}  // namespace

KeyBinding lookupKey(int key) {
  for (const KeyBinding& b : kTable)
    if (b.key == key) return b;
  return {key, KeyAction::None, -1, ""};
}

const KeyBinding* keyTable(std::size_t& count) {
  count = sizeof kTable / sizeof kTable[0];
  return kTable;
}
