// The canvas a drawable draws on during one rendered frame.
#pragma once

#include <cstdint>

#include "HostApi.h"
#include "Vector.h"

class HOST_API CanvasWrapper {
public:
    explicit CanvasWrapper(uintptr_t address) : memory_address(address) {}
    // Colour, on the 0-255 scale, for the lines that follow.
    void SetColor(LinearColor color);
    // A world point to screen pixels, through the current camera.
    Vector2F ProjectF(Vector world);
    // A straight line between two screen points, width in pixels.
    void DrawLine(Vector2F start, Vector2F end, float width);

    uintptr_t memory_address;
};
