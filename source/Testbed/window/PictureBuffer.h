// The live window's picture buffer: the picture drawn at the camera's size, shown scaled to
// fit the window and centred.
//
// The picture is drawn into a framebuffer of its own and then copied into the window, so the
// canvas's pixels are the camera's pixels, as in the headless pictures, whatever size the
// window has. The UI is drawn into the same picture, so pointer positions are mapped back
// from the window to the picture.
#pragma once

#include <optional>

#include "../render/GlTarget.h"
#include "../render/WindowTarget.h"

namespace testbed {

// Where the picture lands in the window's framebuffer: GL pixels, origin bottom-left.
struct Placement {
    int x = 0, y = 0, width = 0, height = 0;
};

// The largest placement of a picture in the window that keeps its aspect, centred; all zero
// when either size is empty.
Placement PlacePicture(int pictureWidth, int pictureHeight, int windowWidth, int windowHeight);

// A point in the picture's pixels, top-left origin (as the UI counts them).
struct PicturePoint {
    double x = 0.0, y = 0.0;
};

class PictureBuffer final : public GlTarget {
public:
    explicit PictureBuffer(WindowTarget& window) : window_(window) {}
    ~PictureBuffer() override { Release(); }
    PictureBuffer(const PictureBuffer&) = delete;
    PictureBuffer& operator=(const PictureBuffer&) = delete;

    void MakeCurrent() override { window_.MakeCurrent(); }
    int Width() const override { return width_; }
    int Height() const override { return height_; }
    unsigned Framebuffer() const override { return framebuffer_; }

    // Makes the buffer width x height pixels (kept when it already is). Context current.
    // Throws RenderError when the framebuffer cannot be made.
    void Fit(int width, int height);

    // Copies the picture into the window's back buffer, scaled and centred on a dark border.
    // Throws RenderError on a GL error.
    void CopyToWindow();

    // The picture's pixel under a point in window coordinates (as the pointer reports it);
    // nullopt while the window or the picture is empty.
    std::optional<PicturePoint> ToPicture(double windowX, double windowY) const;

private:
    void Release();

    WindowTarget& window_;
    unsigned framebuffer_ = 0;
    unsigned color_ = 0;
    int width_ = 0;
    int height_ = 0;
};

}  // namespace testbed
