// The live controls of this machine: its keyboard and pointer, polled into the
// players' inputs of a frame record, which is all the world steps on.
#pragma once

#include "game/frame_input.h"
#include "game/game.h"
#include "game/machine_input.h"

// Polls the keys as the controls have always read them (the same keys in the
// same order, none while the console or the chat line is down) into slot 0's
// (and in a two-player Game slot 1's) buttons; with `mouseAim`, slot 0 aims at
// the pointer's place on the map and the left button fires.
void captureLocalInput(const Game& game, const MachineInput& machine, FrameRecord& frame,
                       bool mouseAim);

// The editor's frame input: the pointer, and Shift and the arrows (in that
// order, each once) when the frame scrolls the view, as the editor has always
// read them: a scroll that the selection or the properties panel takes still
// reads them, so that a nudge's press does not count as "pressed since"
// later. Ctrl only when the frame moves a drag rectangle.
EditorInput captureEditorInput(const Game& game, const MachineInput& machine);
