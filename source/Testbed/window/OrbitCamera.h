// The live window's mouse camera: orbit around a point and zoom towards it.
//
// Everything here changes the host's own Camera (location, yaw, pitch), the one the canvas
// projects with, so what a plug-in draws follows the view from its next drawing on.
#pragma once

#include "../host/Camera.h"
#include "../host/World.h"

namespace testbed {

inline constexpr double kOrbitMinElevation = -85.0;  // degrees; never straight below the pivot
inline constexpr double kOrbitMaxElevation = 85.0;   // degrees; never straight above it
inline constexpr double kZoomMinDistance = 150.0;    // game units from the pivot
inline constexpr double kZoomMaxDistance = 30000.0;

// The point a drag turns around: the ball when there is one; otherwise the point the camera
// looks at, where its line of sight meets the floor, or 1500 units ahead when it looks above
// the horizon (or the floor is farther than 20000 units).
Vector OrbitPivot(const Camera& camera, const World& world);

// Moves the camera around `pivot` at the same distance and turns it to look at the pivot.
// `degreesAround` turns about the vertical through the pivot; positive moves the camera to
// its left, so the world seems dragged to the right. `degreesUp` raises the camera. The
// elevation stays within kOrbitMinElevation..kOrbitMaxElevation.
void OrbitCamera(Camera& camera, Vector pivot, double degreesAround, double degreesUp);

// Moves the camera along its line of sight so that its distance from `pivot` is multiplied
// by `factor` (below 1: closer), kept within kZoomMinDistance..kZoomMaxDistance. The aim
// does not change.
void ZoomCamera(Camera& camera, Vector pivot, double factor);

}  // namespace testbed
