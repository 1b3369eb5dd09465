// The renderer's one error type: what failed, with the path or the GL/EGL reason in the text.
#pragma once

#include <stdexcept>
#include <string>

namespace testbed {

class RenderError : public std::runtime_error {
public:
    explicit RenderError(const std::string& what) : std::runtime_error(what) {}
};

}  // namespace testbed
