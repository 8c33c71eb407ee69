#include "controls/KeyTable.h"

#include "ofAppRunner.h"

namespace {

constexpr KeyBinding kTable[] = {
    {' ', KeyAction::TogglePlay, -1},
    {',', KeyAction::PreviousMarker, -1},
    {'.', KeyAction::NextMarker, -1},
    {'1', KeyAction::DrawingSlot, 0},
    {'2', KeyAction::DrawingSlot, 1},
    {'3', KeyAction::DrawingSlot, 5},
    {'4', KeyAction::DrawingSlot, 6},
    {'5', KeyAction::DrawingSlot, 7},
    {'6', KeyAction::DrawingSlot, 8},
    {'c', KeyAction::ToggleMarkers, -1},
    {'e', KeyAction::DrawingSlot, 4},
    {'f', KeyAction::ToggleFullscreen, -1},
    {'l', KeyAction::LoadDrawings, -1},
    {'p', KeyAction::ProcessData, -1},
    {'q', KeyAction::DrawingSlot, 2},
    {'r', KeyAction::DrawingSlot, 9},
    {'s', KeyAction::SaveDrawings, -1},
    {'t', KeyAction::DrawingSlot, 10},
    {'w', KeyAction::DrawingSlot, 3},
    {'x', KeyAction::ToggleAnnotations, -1},
    {'z', KeyAction::ToggleDrawings, -1},
    {OF_KEY_LEFT, KeyAction::StepBack, -1},
    {OF_KEY_RIGHT, KeyAction::StepForward, -1},
};

}  // namespace

KeyBinding lookupKey(int key) {
  for (const KeyBinding& b : kTable)
    if (b.key == key) return b;
  return {key, KeyAction::None, -1};
}

const KeyBinding* keyTable(std::size_t& count) {
  count = sizeof kTable / sizeof kTable[0];
  return kTable;
}
