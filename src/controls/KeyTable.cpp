#include "controls/KeyTable.h"

#include "drawings/Drawing.h"
#include "ofKeys.h"

namespace {

// Every key but the drawing slots, whose keys come from kDrawingSlotKeys.
constexpr KeyBinding kTable[] = {
    {' ', KeyAction::TogglePlay, -1},
    {',', KeyAction::PreviousMarker, -1},
    {'.', KeyAction::NextMarker, -1},
    {'c', KeyAction::ToggleMarkers, -1},
    {'f', KeyAction::ToggleFullscreen, -1},
    {'l', KeyAction::LoadDrawings, -1},
    {'p', KeyAction::ProcessData, -1},
    {'s', KeyAction::SaveDrawings, -1},
    {'x', KeyAction::ToggleAnnotations, -1},
    {'z', KeyAction::ToggleDrawings, -1},
    {OF_KEY_LEFT, KeyAction::StepBack, -1},
    {OF_KEY_RIGHT, KeyAction::StepForward, -1},
    // Review workbench
    {'g', KeyAction::GoToPrompt, -1},
    {'m', KeyAction::ToggleBlend, -1},
    {'o', KeyAction::ToggleNoise, -1},
    {'j', KeyAction::SelectPrevious, -1},
    {'k', KeyAction::SelectNext, -1},
    {OF_KEY_HOME, KeyAction::SelectionFirst, -1},
    {OF_KEY_END, KeyAction::SelectionLast, -1},
    {'n', KeyAction::CorrectNoise, -1},
    {'v', KeyAction::CorrectCar, -1},
    {'b', KeyAction::CorrectBike, -1},
    {'u', KeyAction::RemoveCorrection, -1},
    // Messages and help.
    {'h', KeyAction::ToggleHelp, -1},
    // The view of any frame size and the drawing editor's undo.
    {'0', KeyAction::ResetView, -1},
    {OF_KEY_BACKSPACE, KeyAction::RemoveLastVertex, -1},
    // Playback speed.
    {'[', KeyAction::SlowerPlayback, -1},
    {']', KeyAction::FasterPlayback, -1},
    // Track edits and the undo history.
    {'a', KeyAction::ArmMerge, -1},
    {'d', KeyAction::SplitTrack, -1},
    {OF_KEY_DEL, KeyAction::DeleteTrack, -1},
    {OF_KEY_DELETE, KeyAction::DeleteTrack, -1},
    {OF_KEY_CTRL_Z, KeyAction::Undo, -1},
    {OF_KEY_CTRL_Y, KeyAction::Redo, -1},
};

// Ctrl with a key: undo and redo, from the control code or the letter.
KeyBinding lookupCtrlKey(int key, int modifiers) {
  const bool shift = (modifiers & OF_KEY_MOD_SHIFT) != 0;
  if (key == OF_KEY_CTRL_Z || key == 'z' || key == 'Z')
    return {key, shift ? KeyAction::Redo : KeyAction::Undo, -1};
  if (key == OF_KEY_CTRL_Y || key == 'y' || key == 'Y') return {key, KeyAction::Redo, -1};
  return {key, KeyAction::None, -1};
}

}  // namespace

KeyBinding lookupKey(int key, int modifiers) {
  if ((modifiers & OF_KEY_MOD_CTRL) != 0) return lookupCtrlKey(key, modifiers);
  for (const KeyBinding& b : kTable)
    if (b.key == key) return b;
  for (int slot = 0; slot < kDrawingSlotCount; ++slot)
    if (kDrawingSlotKeys[slot] == key) return {key, KeyAction::DrawingSlot, slot};
  return {key, KeyAction::None, -1};
}
