// A contact sheet: chosen frames scaled down side by side in one picture, to see a run at a glance.
#pragma once

#include <cstdint>
#include <vector>

#include "Image.h"

namespace testbed {

struct ContactSheetLayout {
    int columns = 4;
    int cellWidth = 320;   // pixels; each frame keeps its aspect ratio
    int gap = 4;           // pixels between cells and around the edge
};

// Frames may differ in size; each is scaled to the cell width. Throws std::invalid_argument when
// there are no frames or the layout is not positive, RenderError when the scaler fails.
Image ContactSheet(const std::vector<const Image*>& frames, ContactSheetLayout layout = {});

// Up to `count` frame numbers spread evenly over a run of `planned` frames, first and last
// included (frames are numbered from 1); fewer when the run is shorter, none for an empty
// run. Exact for every 64-bit plan: a run of many long `frames` lines goes past what the
// plain (planned - 1) * i / (count - 1) can hold.
std::vector<int64_t> SpreadFrames(int64_t planned, int count);

}  // namespace testbed
