// One picture to draw: the camera, the world's ball and cars, and the canvas lines of the frame.
#pragma once

#include <optional>
#include <vector>

#include "../../Orbwick/host/Vector.h"
#include "../host/Camera.h"

namespace testbed {

// A car as the scene shows it: a box centred on `location`, turned by `yawDegrees` about Z
// (0 faces +X, positive turns towards +Y, as the camera's yaw does).
struct CarPose {
    Vector location;            // = box centre, game units
    float yawDegrees = 0.0f;    // = heading
    bool local = false;         // = the player's own car, drawn in its own colour
};

// One canvas `DrawLine`, exactly as the plug-in issued it.
struct CanvasLine {
    Vector2F from;              // screen pixels, origin top-left, Y down
    Vector2F to;
    float width = 1.0f;         // pixels, measured across the line
    LinearColor color;          // components on the 0-255 scale, alpha included
};

// Everything one frame shows. The script runner fills it from the world and the canvas record.
struct SceneFrame {
    static constexpr float kBallRadius = 92.75f;   // game units
    static constexpr float kCarLength = 118.0f;    // along the car's heading
    static constexpr float kCarWidth = 84.0f;
    static constexpr float kCarHeight = 36.0f;

    Camera camera;                      // also sets the picture's size
    std::optional<Vector> ball;         // = no ball on the field when empty
    std::vector<CarPose> cars;
    std::vector<CanvasLine> lines;      // drawn over the scene in this order
};

}  // namespace testbed
