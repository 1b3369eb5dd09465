// The scripted camera and the projection the canvas and the renderer share.
#pragma once

#include <cstdint>
#include <cstring>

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
    // What the axes and the focal length are made from, compared bit for bit (so a NaN
    // input matches itself and -0 is not taken for +0).
    struct Inputs {
        float pitchDegrees;
        float yawDegrees;
        float fovDegrees;
        int width;
    };
    struct Derived {
        bool valid = false;
        Inputs inputs{};
        Basis axes{};
        double focal = 0.0;
    };
    // The axes and focal length for the fields as they are now.
    const Derived& Current() const {
        const Inputs now{pitchDegrees, yawDegrees, fovDegrees, width};
        if (!derived_.valid || std::memcmp(&now, &derived_.inputs, sizeof now) != 0) Derive(now);
        return derived_;
    }
    void Derive(const Inputs& inputs) const;
    mutable Derived derived_;
};

// Inline: the canvas projects a few hundred points a frame.
inline Vector2F Camera::Project(Vector world) const {
    const Derived& c = Current();
    const Basis& b = c.axes;
    const double d[3] = {double(world.X) - location.X, double(world.Y) - location.Y,
                         double(world.Z) - location.Z};
    const double depth = d[0] * b.forward[0] + d[1] * b.forward[1] + d[2] * b.forward[2];
    if (!(depth > 0.0)) return {-1.0f, -1.0f};
    const double f = c.focal;
    const double sx = width / 2.0 + f * (d[0] * b.right[0] + d[1] * b.right[1] + d[2] * b.right[2]) / depth;
    const double sy = height / 2.0 - f * (d[0] * b.up[0] + d[1] * b.up[1] + d[2] * b.up[2]) / depth;
    return {float(sx), float(sy)};
}

}  // namespace testbed
