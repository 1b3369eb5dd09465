// Pictures to PNG: in memory or on disk, compressed lightly because frames are written by the hundred.
#pragma once

#include <cstdint>
#include <filesystem>
#include <vector>

#include "Image.h"

namespace testbed {

// How hard stb works on a PNG. Measured on a 1280x720 testbed frame (bench_render): stb's
// defaults (level 8, best filter per row) take ~63 ms; one fixed "none" filter at the lowest
// level takes ~22 ms and, on our flat-shaded pictures, even gives the smaller file. Levels below
// 5 are the same as 5 inside stb.
struct PngSettings {
    int compressionLevel = 5;   // = stb's lowest effective level
    int filter = 0;             // = no row filter; -1 lets stb try all five on every row
};

std::vector<std::uint8_t> EncodePng(const Image& image, PngSettings settings = {});

// Throws RenderError naming the path and the reason (e.g. "No such file or directory").
void WritePng(const Image& image, const std::filesystem::path& path, PngSettings settings = {});

// Writes bytes to a file, replacing it. Throws RenderError naming the path and the reason.
void WriteFileBytes(const std::filesystem::path& path, const std::vector<std::uint8_t>& bytes, const char* what);

}  // namespace testbed
