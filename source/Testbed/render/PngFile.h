// Pictures to PNG: in memory or on disk, compressed lightly because frames are written by the hundred.
// The same picture always gives the same bytes.
#pragma once

#include <cstdint>
#include <filesystem>
#include <vector>

#include "../base/Refusal.h"
#include "Image.h"

namespace testbed {

// How hard zlib works on a PNG. Measured on 1280x720 testbed frames: stb_image_write at its
// lowest effective level without row filters took about 100 ms a frame; zlib at level 1 with the
// same fixed "none" filter takes about a third of that and gives a slightly smaller file (our
// pictures are mostly flat colour, where filters only add noise for the matcher).
struct PngSettings {
    int compressionLevel = 1;   // = zlib's fastest that still compresses (0-9)
    int filter = 0;             // = PNG row filter for every row: 0 none, 1 sub, 2 up
};

// A picture whose pixels do not fill its size, or settings out of range, are refused (kind
// File: a picture that cannot be written) with what is wrong: "cannot encode PNG: picture of
// 2x2 has 15 bytes". zlib failing to start or finish is the machine's failure (RenderError).
Checked<std::vector<std::uint8_t>> EncodePng(const Image& image, PngSettings settings = {});

// Refused as EncodePng refuses, writing nothing, or when the file cannot be written (a missing
// folder, no permission, a full disk), naming the path and the reason: "cannot write PNG
// 'out/frame.png': No such file or directory".
MaybeRefused WritePng(const Image& image, const std::filesystem::path& path, PngSettings settings = {});

// Writes bytes to a file, replacing it, through the output gate (base/OutputFiles.h): never
// over an input or another output of the run; `what` names the kind of file in the refusal.
MaybeRefused WriteFileBytes(const std::filesystem::path& path, const std::vector<std::uint8_t>& bytes, const char* what);

}  // namespace testbed
