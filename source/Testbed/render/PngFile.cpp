// Pictures to PNG through stb_image_write, with the compression level chosen per call.
#include "PngFile.h"

#include <stb_image_write.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <string>

#include "RenderError.h"

namespace testbed {

namespace {
// stb keeps its settings in globals, so a write and its settings go together.
std::mutex stbWriteMutex;

void Append(void* context, void* data, int size) {
    auto* out = static_cast<std::vector<std::uint8_t>*>(context);
    const auto* bytes = static_cast<const std::uint8_t*>(data);
    out->insert(out->end(), bytes, bytes + size);
}
}  // namespace

std::vector<std::uint8_t> EncodePng(const Image& image, PngSettings settings) {
    if (image.width <= 0 || image.height <= 0 || image.rgba.size() != std::size_t(image.width) * image.height * 4)
        throw RenderError("cannot encode PNG: picture of " + std::to_string(image.width) + "x" +
                          std::to_string(image.height) + " has " + std::to_string(image.rgba.size()) + " bytes");
    std::vector<std::uint8_t> out;
    out.reserve(image.rgba.size() / 4);
    std::lock_guard lock(stbWriteMutex);
    const int savedLevel = stbi_write_png_compression_level, savedFilter = stbi_write_force_png_filter;
    stbi_write_png_compression_level = settings.compressionLevel;
    stbi_write_force_png_filter = settings.filter;
    const int ok = stbi_write_png_to_func(Append, &out, image.width, image.height, 4, image.rgba.data(),
                                          image.width * 4);
    stbi_write_png_compression_level = savedLevel;
    stbi_write_force_png_filter = savedFilter;
    if (!ok) throw RenderError("cannot encode PNG of " + std::to_string(image.width) + "x" + std::to_string(image.height));
    return out;
}

void WriteFileBytes(const std::filesystem::path& path, const std::vector<std::uint8_t>& bytes, const char* what) {
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (!file) throw RenderError(std::string("cannot write ") + what + " '" + path.string() + "': " + std::strerror(errno));
    const std::size_t written = std::fwrite(bytes.data(), 1, bytes.size(), file);
    const int writeErrno = errno;
    const bool closed = std::fclose(file) == 0;
    if (written != bytes.size() || !closed)
        throw RenderError(std::string("cannot write ") + what + " '" + path.string() + "': " +
                          std::strerror(written != bytes.size() ? writeErrno : errno));
}

void WritePng(const Image& image, const std::filesystem::path& path, PngSettings settings) {
    WriteFileBytes(path, EncodePng(image, settings), "PNG");
}

}  // namespace testbed
