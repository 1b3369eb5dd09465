// A picture fitted into a frame of another size with stb_image_resize.
#include "FitPicture.h"

#include <stb_image_resize.h>

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <string>

#include "RenderError.h"

namespace testbed {

Image FitPicture(const Image& picture, int width, int height) {
    // The caller's mistake; only the scaler running out of memory is the machine's.
    if (picture.width <= 0 || picture.height <= 0 || width <= 0 || height <= 0)
        throw std::invalid_argument("cannot fit a picture of " + std::to_string(picture.width) + "x" +
                                    std::to_string(picture.height) + " into " + std::to_string(width) + "x" +
                                    std::to_string(height));
    Image out(width, height);
    for (std::size_t i = 3; i < out.rgba.size(); i += 4) out.rgba[i] = 255;   // opaque black
    const double scale = std::min(double(width) / picture.width, double(height) / picture.height);
    const int w = std::clamp(int(std::lround(picture.width * scale)), 1, width);
    const int h = std::clamp(int(std::lround(picture.height * scale)), 1, height);
    const int x0 = (width - w) / 2, y0 = (height - h) / 2;
    if (!stbir_resize_uint8(picture.rgba.data(), picture.width, picture.height, picture.width * 4, out.Pixel(x0, y0), w,
                            h, width * 4, 4))
        throw RenderError("scaling a picture of " + std::to_string(picture.width) + "x" + std::to_string(picture.height) +
                          " failed");
    return out;
}

}  // namespace testbed
