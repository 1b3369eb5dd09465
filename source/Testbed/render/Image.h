// A picture in memory: RGBA, 8 bits per component, top row first.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace testbed {

struct Image {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> rgba;   // width * height * 4 bytes, row 0 is the top of the picture

    Image() = default;
    Image(int w, int h) : width(w), height(h), rgba(std::size_t(w) * std::size_t(h) * 4, 0) {}

    // The four components of pixel (x, y); x to the right, y down.
    const std::uint8_t* Pixel(int x, int y) const { return rgba.data() + (std::size_t(y) * width + x) * 4; }
    std::uint8_t* Pixel(int x, int y) { return rgba.data() + (std::size_t(y) * width + x) * 4; }
    bool Contains(int x, int y) const { return x >= 0 && y >= 0 && x < width && y < height; }
};

}  // namespace testbed
