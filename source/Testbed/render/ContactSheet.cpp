// Contact sheets: frames scaled with stb_image_resize and laid out in a grid.
#include "ContactSheet.h"

#include <stb_image_resize.h>

#include <algorithm>
#include <cstring>
#include <stdexcept>
#include <string>

#include "RenderError.h"

namespace testbed {

Image ContactSheet(const std::vector<const Image*>& frames, ContactSheetLayout layout) {
    // The caller's mistakes; only the scaler running out of memory is the machine's.
    if (frames.empty()) throw std::invalid_argument("contact sheet: no frames chosen");
    if (layout.columns <= 0 || layout.cellWidth <= 0 || layout.gap < 0)
        throw std::invalid_argument("contact sheet: columns and cell width must be positive");
    int cellHeight = 1;
    for (const Image* frame : frames) {
        if (!frame || frame->width <= 0 || frame->height <= 0) throw std::invalid_argument("contact sheet: empty frame");
        cellHeight = std::max(cellHeight, (frame->height * layout.cellWidth + frame->width / 2) / frame->width);
    }
    const int columns = std::min<int>(layout.columns, int(frames.size()));
    const int rows = (int(frames.size()) + columns - 1) / columns;
    Image sheet(columns * layout.cellWidth + (columns + 1) * layout.gap,
                rows * cellHeight + (rows + 1) * layout.gap);
    for (std::size_t i = 0; i < sheet.rgba.size(); i += 4) {
        sheet.rgba[i] = sheet.rgba[i + 1] = sheet.rgba[i + 2] = 24;   // dark frame around the cells
        sheet.rgba[i + 3] = 255;
    }
    for (std::size_t n = 0; n < frames.size(); ++n) {
        const Image& frame = *frames[n];
        const int h = std::max(1, (frame.height * layout.cellWidth + frame.width / 2) / frame.width);
        const int x0 = layout.gap + int(n % std::size_t(columns)) * (layout.cellWidth + layout.gap);
        const int y0 = layout.gap + int(n / std::size_t(columns)) * (cellHeight + layout.gap);
        // Straight into the sheet: the output stride is the sheet's row.
        if (!stbir_resize_uint8(frame.rgba.data(), frame.width, frame.height, frame.width * 4, sheet.Pixel(x0, y0),
                                layout.cellWidth, h, sheet.width * 4, 4))
            throw RenderError("contact sheet: scaling frame " + std::to_string(n) + " failed");
    }
    return sheet;
}

std::vector<int64_t> SpreadFrames(int64_t planned, int count) {
    std::vector<int64_t> frames;
    if (planned <= 0 || count <= 0) return frames;
    const int64_t n = std::min<int64_t>(count, planned);
    if (n == 1) return {1};
    // span * i / d, split into quotient and remainder so that no product leaves the range:
    // span = q * d + r gives q * i + r * i / d, with r * i below d * d.
    const int64_t span = planned - 1, d = n - 1, q = span / d, r = span % d;
    for (int64_t i = 0; i < n; ++i) frames.push_back(1 + q * i + r * i / d);
    return frames;
}

}  // namespace testbed
