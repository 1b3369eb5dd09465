// A contact sheet: chosen frames scaled down side by side in one picture, to see a run at a glance.
#pragma once

#include <vector>

#include "Image.h"

namespace testbed {

struct ContactSheetLayout {
    int columns = 4;
    int cellWidth = 320;   // pixels; each frame keeps its aspect ratio
    int gap = 4;           // pixels between cells and around the edge
};

// Frames may differ in size; each is scaled to the cell width. Throws RenderError when there are
// no frames or the layout is not positive.
Image ContactSheet(const std::vector<const Image*>& frames, ContactSheetLayout layout = {});

}  // namespace testbed
