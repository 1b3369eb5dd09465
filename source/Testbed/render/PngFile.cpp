// Pictures to PNG with zlib: one fixed row filter and a fast compression level, because
// frames are written by the hundred and the pictures are mostly flat colour.
#include "PngFile.h"

#include <zlib.h>

#include <array>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "../base/OutputFiles.h"
#include "RenderError.h"

namespace testbed {

namespace {

void PutBigEndian(std::vector<std::uint8_t>& out, std::uint32_t value) {
    out.insert(out.end(), {std::uint8_t(value >> 24), std::uint8_t(value >> 16), std::uint8_t(value >> 8),
                           std::uint8_t(value)});
}

// A chunk is its length, its four-letter type, the data and a CRC of type and data. The data
// must already be at the end of `out`, after room left for length and type.
void CloseChunk(std::vector<std::uint8_t>& out, std::size_t start, const char type[4]) {
    const std::size_t length = out.size() - start - 8;
    const std::uint32_t n = std::uint32_t(length);
    const std::uint8_t head[8] = {std::uint8_t(n >> 24), std::uint8_t(n >> 16), std::uint8_t(n >> 8), std::uint8_t(n),
                                  std::uint8_t(type[0]), std::uint8_t(type[1]), std::uint8_t(type[2]),
                                  std::uint8_t(type[3])};
    std::memcpy(out.data() + start, head, 8);
    const uLong crc = crc32(crc32(0L, Z_NULL, 0), out.data() + start + 4, uInt(length + 4));
    PutBigEndian(out, std::uint32_t(crc));
}

// Row `y` with the filter byte in front, filtered against the row above (PNG's filter types
// 0 none, 1 sub, 2 up; bytes per pixel 4).
void FilterRow(const Image& image, int y, int filter, std::uint8_t* into) {
    const std::size_t stride = std::size_t(image.width) * 4;
    const std::uint8_t* row = image.rgba.data() + std::size_t(y) * stride;
    into[0] = std::uint8_t(filter);
    std::uint8_t* out = into + 1;
    if (filter == 1) {
        std::memcpy(out, row, 4);
        for (std::size_t i = 4; i < stride; ++i) out[i] = std::uint8_t(row[i] - row[i - 4]);
    } else if (filter == 2 && y > 0) {
        const std::uint8_t* above = row - stride;
        for (std::size_t i = 0; i < stride; ++i) out[i] = std::uint8_t(row[i] - above[i]);
    } else {
        std::memcpy(out, row, stride);   // none, and "up" on the first row, where the row above is zero
    }
}

}  // namespace

Checked<std::vector<std::uint8_t>> EncodePng(const Image& image, PngSettings settings) {
    if (image.width <= 0 || image.height <= 0 || image.rgba.size() != std::size_t(image.width) * image.height * 4)
        return Refuse({}, "cannot encode PNG: picture of " + std::to_string(image.width) + "x" +
                          std::to_string(image.height) + " has " + std::to_string(image.rgba.size()) + " bytes",
                      RefusalKind::File);
    if (settings.compressionLevel < 0 || settings.compressionLevel > 9 || settings.filter < 0 || settings.filter > 2)
        return Refuse({}, "cannot encode PNG: level " + std::to_string(settings.compressionLevel) + " (0-9) or filter " +
                          std::to_string(settings.filter) + " (0-2) out of range",
                      RefusalKind::File);

    z_stream z{};
    if (deflateInit(&z, settings.compressionLevel) != Z_OK) throw RenderError("cannot encode PNG: zlib refused to start");
    const std::size_t rowBytes = std::size_t(image.width) * 4 + 1;
    std::vector<std::uint8_t> out;
    out.reserve(64 + deflateBound(&z, uLong(rowBytes * image.height)));

    static constexpr std::array<std::uint8_t, 8> kSignature = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    out.insert(out.end(), kSignature.begin(), kSignature.end());

    std::size_t start = out.size();
    out.resize(start + 8);
    PutBigEndian(out, std::uint32_t(image.width));
    PutBigEndian(out, std::uint32_t(image.height));
    out.insert(out.end(), {8, 6, 0, 0, 0});   // 8 bits, RGBA, deflate, adaptive filtering, not interlaced
    CloseChunk(out, start, "IHDR");

    // One IDAT chunk holds the whole stream: deflate writes straight into the reserved room.
    start = out.size();
    out.resize(out.capacity() - 12);
    std::vector<std::uint8_t> row(rowBytes);
    z.next_out = out.data() + start + 8;
    z.avail_out = uInt(out.size() - start - 8);
    int status = Z_OK;
    for (int y = 0; y < image.height && status == Z_OK; ++y) {
        FilterRow(image, y, settings.filter, row.data());
        z.next_in = row.data();
        z.avail_in = uInt(rowBytes);
        status = deflate(&z, y + 1 == image.height ? Z_FINISH : Z_NO_FLUSH);
        if (y + 1 < image.height && status == Z_OK && z.avail_in != 0) status = Z_BUF_ERROR;
    }
    const uLong packed = z.total_out;
    deflateEnd(&z);
    if (status != Z_STREAM_END) throw RenderError("cannot encode PNG: zlib stopped (" + std::to_string(status) + ")");
    out.resize(start + 8 + packed);
    CloseChunk(out, start, "IDAT");

    start = out.size();
    out.resize(start + 8);
    CloseChunk(out, start, "IEND");
    return out;
}

MaybeRefused WriteFileBytes(const std::filesystem::path& path, const std::vector<std::uint8_t>& bytes, const char* what) {
    return WriteOutputFile(path.string(),
                           std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()), what);
}

MaybeRefused WritePng(const Image& image, const std::filesystem::path& path, PngSettings settings) {
    const Checked<std::vector<std::uint8_t>> bytes = EncodePng(image, settings);
    if (!bytes) return bytes.refusal();
    return WriteFileBytes(path, *bytes, "PNG");
}

}  // namespace testbed
