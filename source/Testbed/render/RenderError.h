// The renderer's machine failures: no EGL display or GL 3.3, a framebuffer GL calls incomplete, a
// shader the driver refuses, an encoder or scaler out of memory. Nothing a user can put right
// with other options or another folder, so these stay exceptions and end the program at its
// edge. What a user can cause (an output folder or file that cannot be written) is a Refusal.
#pragma once

#include <stdexcept>
#include <string>

namespace testbed {

class RenderError : public std::runtime_error {
public:
    explicit RenderError(const std::string& what) : std::runtime_error(what) {}
};

}  // namespace testbed
