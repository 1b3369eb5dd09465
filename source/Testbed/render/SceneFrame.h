// One picture to draw: the camera, the world's ball and cars, and the canvas lines of the frame.
#pragma once

#include <optional>
#include <vector>

#include "../../Orbwick/host/Vector.h"
#include "../host/Camera.h"
#include "../host/LinesDrawn.h"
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

// Everything one frame's picture shows, built from the world's ball and cars and the lines
// drawn in the frame's record (render/WorldScene.h).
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
    std::vector<DrawnLine> lines;      // drawn over the scene in this order
};

}  // namespace testbed
