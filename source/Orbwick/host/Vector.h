// Value types shared with the host: world vectors, screen vectors and colours.
#pragma once

// A point or direction in the world, in game units; Z points up.
struct Vector {
    float X = 0.0f;
    float Y = 0.0f;
    float Z = 0.0f;

    Vector operator+(const Vector& o) const { return {X + o.X, Y + o.Y, Z + o.Z}; }
    Vector operator-(const Vector& o) const { return {X - o.X, Y - o.Y, Z - o.Z}; }
    Vector operator*(float s) const { return {X * s, Y * s, Z * s}; }
    Vector operator/(float s) const { return {X / s, Y / s, Z / s}; }
};

// A point on the screen, in pixels from the top-left corner.
struct Vector2F {
    float X = 0.0f;
    float Y = 0.0f;
};

// A colour. Colour variables and the canvas use components on the 0-255 scale.
struct LinearColor {
    float R = 0.0f;
    float G = 0.0f;
    float B = 0.0f;
    float A = 0.0f;
};
