// Real-play commands: physics on and off and its arena, the drivers' controls, car paths
// written over several lines, dodges, and world traces (recording and playback).
#pragma once

#include "Script.h"

namespace testbed {

void AddPhysicsCommands(ScriptLanguage& language);

}  // namespace testbed
