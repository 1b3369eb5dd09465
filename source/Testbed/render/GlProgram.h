// A linked GL shader program, with the compiler's log in the error when a shader is refused.
#pragma once

#include <string>

#include "GlApi.h"

namespace testbed {

class GlProgram {
public:
    // `name` only labels error messages. Throws RenderError with the GL info log on failure.
    GlProgram(std::string name, const std::string& vertexSource, const std::string& fragmentSource);
    ~GlProgram();
    GlProgram(const GlProgram&) = delete;
    GlProgram& operator=(const GlProgram&) = delete;

    void Use() const { glUseProgram(id_); }
    GLint Uniform(const char* uniformName) const { return glGetUniformLocation(id_, uniformName); }

private:
    std::string name_;
    GLuint id_ = 0;
};

// A vertex array with one interleaved float buffer and an optional index buffer.
struct GlMesh {
    GLuint vertexArray = 0;
    GLuint vertices = 0;
    GLuint indices = 0;
    GLsizei indexCount = 0;

    GlMesh();
    ~GlMesh();
    GlMesh(const GlMesh&) = delete;
    GlMesh& operator=(const GlMesh&) = delete;
};

}  // namespace testbed
