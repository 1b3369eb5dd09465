// Colours and light of the testbed's scene, and the ball's shading as the shader computes it.
//
// The shaders receive these values as uniforms, so this header is the one place to retune
// the look; `ShadeBall` repeats the ball's formula on the CPU so tests can predict pixels.
#pragma once

#include <algorithm>
#include <cmath>

namespace testbed::look {

struct Rgb {
    float r, g, b;
};

// Sky and ground, linear 0-1 (the framebuffer is not sRGB, so these are the stored values).
inline constexpr Rgb kSkyZenith{0.20f, 0.32f, 0.52f};
inline constexpr Rgb kSkyHorizon{0.62f, 0.70f, 0.78f};
inline constexpr Rgb kBelowHorizon{0.20f, 0.23f, 0.25f};

// The pitch: turf with a minor grid every 256 units and a major one every 1024.
inline constexpr Rgb kFloor{0.16f, 0.30f, 0.20f};
inline constexpr Rgb kGridMinor{0.26f, 0.42f, 0.30f};
inline constexpr Rgb kGridMajor{0.55f, 0.70f, 0.58f};
inline constexpr float kGridMinorStep = 256.0f;     // game units
inline constexpr float kGridMajorStep = 1024.0f;
inline constexpr float kFloorHalfX = 4096.0f;       // extent of the drawn pitch
inline constexpr float kFloorHalfY = 5120.0f;
inline constexpr float kFogDistance = 14000.0f;     // where the pitch has faded into the horizon

inline constexpr Rgb kBall{0.86f, 0.86f, 0.84f};
inline constexpr Rgb kCarLocal{0.18f, 0.45f, 0.95f};  // the player's own car: blue
inline constexpr Rgb kCarOther{0.96f, 0.52f, 0.14f};  // everyone else: orange

// Light: one sun plus a sky/ground ambient term, and a highlight on the ball.
inline constexpr float kSunX = -0.40f, kSunY = -0.35f, kSunZ = 0.85f;   // towards the sun, unnormalised
inline constexpr float kAmbientSky = 0.38f;      // ambient on surfaces facing up
inline constexpr float kAmbientGround = 0.18f;   // ambient on surfaces facing down
inline constexpr float kDiffuse = 0.62f;
inline constexpr float kSpecular = 0.35f;
inline constexpr float kShininess = 40.0f;

inline void SunDirection(float out[3]) {
    const float n = std::sqrt(kSunX * kSunX + kSunY * kSunY + kSunZ * kSunZ);
    out[0] = kSunX / n;
    out[1] = kSunY / n;
    out[2] = kSunZ / n;
}

// Colour of the ball where its outward unit normal is `n` and the unit vector to the eye is `e`.
// Must stay the same formula as the lit shader's sphere branch.
inline Rgb ShadeBall(const float n[3], const float e[3]) {
    float l[3];
    SunDirection(l);
    const float ambient = kAmbientGround + (kAmbientSky - kAmbientGround) * (n[2] * 0.5f + 0.5f);
    const float diffuse = kDiffuse * std::max(n[0] * l[0] + n[1] * l[1] + n[2] * l[2], 0.0f);
    float h[3] = {l[0] + e[0], l[1] + e[1], l[2] + e[2]};
    const float hn = std::sqrt(h[0] * h[0] + h[1] * h[1] + h[2] * h[2]);
    for (float& c : h) c /= hn;
    const float specular = kSpecular * std::pow(std::max(n[0] * h[0] + n[1] * h[1] + n[2] * h[2], 0.0f), kShininess);
    const float k = ambient + diffuse;
    return {std::min(kBall.r * k + specular, 1.0f), std::min(kBall.g * k + specular, 1.0f),
            std::min(kBall.b * k + specular, 1.0f)};
}

}  // namespace testbed::look
