// Follow cameras: the chase and ball cameras that sit behind a car and ease after it, frame by frame.
//
// A play recorded in the live window replays headless to the same view because the camera is
// worked out here alone, from the world as the frame left it and the frame's step on the
// virtual clock: no wall clock, no window state.
#pragma once

#include <string>

#include "../host/Camera.h"
#include "../host/World.h"

namespace testbed {

// Where a follow camera sits and how it looks, as the game's camera settings name them.
struct CameraRig {
    float fovDegrees = 110.0f;   // horizontal field of view, 1..179 (exclusive)
    float distance = 270.0f;     // behind the car's origin, along the ground, >= 0
    float height = 100.0f;       // above the car's origin, >= 0
    float angleDegrees = -3.0f;  // the view's pitch behind the car (negative looks down), -89..89
};

// The session owns one. While it follows, Update places the host's camera once a frame, after
// the world moved and before the drawables draw, so the plug-in's canvas projects with the view
// the frame is drawn from. While it does not, it never touches the camera.
class CameraFollow {
public:
    enum class Mode {
        Fixed,  // the script's own camera (`camera at`, `look`): nothing follows
        Chase,  // behind the car's heading, looking along it
        Ball,   // behind the car on the line from the ball through it, looking at the ball
    };

    // The time constant of the easing: each frame of `dt` seconds closes 1 - exp(-dt / tau) of
    // the gap between the camera and where it should be (a tenth of a second: a car's turn is
    // followed within a few frames, a bump in its path is smoothed away).
    static constexpr double kEaseSeconds = 0.1;
    // The ball camera looks along the car's heading when the ball is closer than this to the
    // car along the ground (straight above it, the line from the ball has no direction).
    static constexpr double kBallLineMin = 1.0;

    // Starts (or changes) following `car`. From a fixed camera the first frame puts the camera
    // straight where it belongs; from another follow mode or car it eases there.
    void Follow(Mode mode, std::string car);
    // Back to the fixed camera, which keeps the view it has.
    void Stop() { mode_ = Mode::Fixed; }

    Mode mode() const { return mode_; }
    const std::string& car() const { return car_; }
    CameraRig& rig() { return rig_; }
    const CameraRig& rig() const { return rig_; }

    // One frame of `stepSeconds`: moves `camera` towards the view of the car as the world holds
    // it now. Nothing happens on a fixed camera, nor while the car is missing (the camera stays
    // where it is until the car is back).
    void Update(Camera& camera, const World& world, double stepSeconds);

private:
    // A view in doubles, so that the easing does not round the smoothed state to floats from frame
    // to frame; the camera is handed floats.
    struct View {
        double location[3] = {0.0, 0.0, 0.0};
        double yawDegrees = 0.0;
        double pitchDegrees = 0.0;
    };
    // The car's heading along the ground, in degrees: its yaw, except that a car pitched through
    // the vertical (a forward or backward flip) has its orientation read as yaw + 180 and roll
    // 180 while its roof is down, the same orientation told the other way round. While the roll
    // says the roof is down the heading is whichever of yaw and yaw + 180 is nearer the last one,
    // so neither a side flip nor a front flip turns the view.
    double Heading(const Actor& car);
    View Target(const Actor& car, const World& world, double heading) const;

    Mode mode_ = Mode::Fixed;
    std::string car_;
    CameraRig rig_;
    bool placed_ = false;  // `view_` holds a view to ease from (false: the next frame puts it in place)
    View view_;
    bool headed_ = false;  // `heading_` is the followed car's heading of the last frame
    double heading_ = 0.0;
};

}  // namespace testbed
