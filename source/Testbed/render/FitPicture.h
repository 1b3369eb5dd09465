// A picture fitted into a frame of another size: scaled to fit, centred, black around it.
// Used where a run changes its screen size but a file (the animation) keeps one size.
#pragma once

#include "Image.h"

namespace testbed {

// Throws std::invalid_argument for an empty picture or a size that is not positive,
// RenderError when the scaler fails.
Image FitPicture(const Image& picture, int width, int height);

}  // namespace testbed
