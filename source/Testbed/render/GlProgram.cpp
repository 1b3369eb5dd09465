// Shader compilation and the small GL object holders the passes share.
#include "GlProgram.h"

#include <algorithm>
#include <vector>

#include "RenderError.h"

namespace testbed {

namespace {

// Turns a pair of shader sources into a linked program and holds the GL names of programs and
// meshes for as long as their C++ objects live. The constructor compiles the vertex stage, then
// the fragment stage, then links; a failure at any step frees what was made so far and throws with
// GL's log. Constructors and destructors call GL directly, so the owning context must be current
// for both.
std::string ShaderLog(GLuint shader) {
    GLint length = 0;
    glGetShaderiv(shader, GL_INFO_LOG_LENGTH, &length);
    std::string log(std::size_t(std::max(length, 1)), '\0');
    glGetShaderInfoLog(shader, length, nullptr, log.data());
    return log.c_str();
}

GLuint Compile(const std::string& name, GLenum kind, const std::string& source) {
    const GLuint shader = glCreateShader(kind);
    const char* text = source.c_str();
    glShaderSource(shader, 1, &text, nullptr);
    glCompileShader(shader);
    GLint ok = GL_FALSE;
    glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
    if (!ok) {
        const std::string log = ShaderLog(shader);
        // The log belongs to the shader, so it is copied out before the shader is deleted.
        glDeleteShader(shader);
        throw RenderError("shader '" + name + "' (" + (kind == GL_VERTEX_SHADER ? "vertex" : "fragment") +
                          ") does not compile: " + log);
    }
    return shader;
}

}  // namespace

GlProgram::GlProgram(std::string name, const std::string& vertexSource, const std::string& fragmentSource)
    : name_(std::move(name)) {
    const GLuint vertex = Compile(name_, GL_VERTEX_SHADER, vertexSource);
    GLuint fragment = 0;
    try {
        fragment = Compile(name_, GL_FRAGMENT_SHADER, fragmentSource);
    } catch (...) {
        // A constructor that throws never runs its destructor, so the vertex shader is released by
        // hand.
        glDeleteShader(vertex);
        throw;
    }
    id_ = glCreateProgram();
    glAttachShader(id_, vertex);
    glAttachShader(id_, fragment);
    glLinkProgram(id_);
    // Attached shaders are only marked for deletion here; they go when the program does.
    glDeleteShader(vertex);
    glDeleteShader(fragment);
    GLint ok = GL_FALSE;
    glGetProgramiv(id_, GL_LINK_STATUS, &ok);
    if (!ok) {
        GLint length = 0;
        glGetProgramiv(id_, GL_INFO_LOG_LENGTH, &length);
        // GL's length counts the closing zero and is 0 without a log; one byte at least keeps the
        // buffer a valid empty string.
        std::string log(std::size_t(std::max(length, 1)), '\0');
        glGetProgramInfoLog(id_, length, nullptr, log.data());
        glDeleteProgram(id_);
        throw RenderError("shader program '" + name_ + "' does not link: " + log.c_str());
    }
}

GlProgram::~GlProgram() {
    if (id_) glDeleteProgram(id_);
}

GlMesh::GlMesh() {
    glGenVertexArrays(1, &vertexArray);
    glGenBuffers(1, &vertices);
    glGenBuffers(1, &indices);
}

GlMesh::~GlMesh() {
    glDeleteBuffers(1, &indices);
    glDeleteBuffers(1, &vertices);
    glDeleteVertexArrays(1, &vertexArray);
}

}  // namespace testbed
