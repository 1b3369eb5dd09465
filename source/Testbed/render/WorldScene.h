// The picture of a frame, built from the host's world as it stands and the frame's record.
#pragma once

#include <span>

#include "../host/Camera.h"
#include "../host/Journal.h"
#include "../host/World.h"
#include "SceneFrame.h"

namespace testbed {

// The world's ball and cars seen through `camera`, with the lines `record` drew.
SceneFrame SceneOf(const World& world, const Camera& camera, std::span<const JournalEntry> record);

}  // namespace testbed
