// The scripted camera and the projection the canvas and the renderer share.
#pragma once

#include <cstdint>

#include "../../Orbwick/host/Vector.h"

namespace testbed {

// A perspective camera in game coordinates (Z up). Yaw 0 looks along +X with +Y to the
// right of the screen; positive pitch looks up. The field of view is horizontal.
//
// The fields are written freely (scripts, the orbit camera, the Windows loader); the axes
// and the focal length, which cost a handful of trigonometric calls, are kept from the last
// projection and worked out again only when pitch, yaw, field of view or width differ from
// the ones they were made from.
struct Camera {
    Vector location{-1600.0f, 0.0f, 420.0f};  // = behind the centre spot, looking at +X
    float pitchDegrees = -8.0f;
    float yawDegrees = 0.0f;
    float fovDegrees = 90.0f;
    int width = 1280;   // screen size in pixels
    int height = 720;

    // Turns the camera at `location` towards `target`.
    void LookAt(Vector target);

    struct Basis {
        double forward[3];
        double right[3];
        double up[3];
    };
    Basis Axes() const;

    // Screen pixels of a world point, origin at the top-left corner, Y down.
    // A point at or behind the camera's plane (depth <= 0) gives (-1, -1): off screen.
    Vector2F Project(Vector world) const;

    // Distance, in pixels, from the eye to the screen plane: (width / 2) / tan(fov / 2).
    double FocalPixels() const;

private:
    // What the axes and the focal length were last made from, bit for bit (so a NaN input
    // matches itself and -0 is not taken for +0), and what they came to.
    struct Derived {
        bool valid = false;
        uint32_t pitchBits = 0;
        uint32_t yawBits = 0;
        uint32_t fovBits = 0;
        int width = 0;
        Basis axes{};
        double focal = 0.0;
    };
    const Derived& Current() const;
    mutable Derived derived_;
};

}  // namespace testbed
