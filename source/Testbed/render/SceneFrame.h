// One picture to draw: the camera, the world's ball and cars, and the canvas lines of the frame.
#pragma once

#include <optional>
#include <vector>

#include "../../Orbwick/host/Vector.h"
#include "../host/Camera.h"
#include "../host/World.h"
#include "../physics/CarHitbox.h"

namespace testbed {

// A car as the scene shows it: its hitbox, turned with the car, and four wheels under the
// face the wheels are on. The axes are unit vectors in the world.
struct CarPose {
    Vector location;            // = the car's origin, game units (the box sits ahead and above)
    Vector forward{1, 0, 0};    // = where the nose points
    Vector side{0, 1, 0};       // = across the car
    Vector up{0, 0, 1};         // = from the wheels to the roof
    bool local = false;         // = the player's own car, drawn in its own colour
};

// One canvas `DrawLine`, exactly as the plug-in issued it.
struct CanvasLine {
    Vector2F from;              // screen pixels, origin top-left, Y down
    Vector2F to;
    float width = 1.0f;         // pixels, measured across the line
    LinearColor color;          // components on the 0-255 scale, alpha included
};

// Everything one frame's picture shows, built from the world's ball and cars and the lines
// drawn in the frame's record (the pictures' capture and the live window build it).
struct SceneFrame {
    // The world's ball, so that the ball drawn is the one the cars meet.
    static constexpr float kBallRadius = World::kBallRadius;   // game units
    // The car's box is the physics' own, so that what is drawn is what meets the ball.
    static constexpr float kCarLength = CarHitbox::kLength;    // along the car's heading
    static constexpr float kCarWidth = CarHitbox::kWidth;
    static constexpr float kCarHeight = CarHitbox::kHeight;
    static constexpr Vector kCarBoxCentre = CarHitbox::kCentreOffset;   // from the car's origin, in its own frame

    Camera camera;                      // also sets the picture's size
    std::optional<Vector> ball;         // = no ball on the field when empty
    std::vector<CarPose> cars;
    std::vector<CanvasLine> lines;      // drawn over the scene in this order
};

}  // namespace testbed
