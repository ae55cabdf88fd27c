// GlHandles: move-only owners of GL object names (buffers, vertex arrays, textures, framebuffers,
// renderbuffers, programs), so each is deleted exactly once, on the thread and context that made it.
// Internal to the GL renderer: include only from .cpp files (it pulls in the GL header).
#pragma once

#include <utility>

#include <GLES3/gl3.h>

namespace eng::detail {

// Gen and Del are the GL calls that make and delete one name of the kind.
template <void (*Gen)(GLuint&), void (*Del)(GLuint)>
class GlName {
public:
    GlName() = default;
    static GlName Make() {
        GlName n;
        Gen(n.id_);
        return n;
    }
    ~GlName() { Reset(); }
    GlName(GlName&& o) noexcept : id_(std::exchange(o.id_, 0)) {}
    GlName& operator=(GlName&& o) noexcept {
        std::swap(id_, o.id_);  // The old name dies with o.
        return *this;
    }
    GlName(const GlName&) = delete;
    GlName& operator=(const GlName&) = delete;

    GLuint Id() const { return id_; }
    explicit operator bool() const { return id_ != 0; }
    void Reset() {
        if (id_ != 0) {
            Del(id_);
            id_ = 0;
        }
    }

private:
    GLuint id_ = 0;
};

inline void GenBuffer(GLuint& id) {
    glGenBuffers(1, &id);
}
inline void DelBuffer(GLuint id) {
    glDeleteBuffers(1, &id);
}
inline void GenVertexArray(GLuint& id) {
    glGenVertexArrays(1, &id);
}
inline void DelVertexArray(GLuint id) {
    glDeleteVertexArrays(1, &id);
}
inline void GenTexture(GLuint& id) {
    glGenTextures(1, &id);
}
inline void DelTexture(GLuint id) {
    glDeleteTextures(1, &id);
}
inline void GenFramebuffer(GLuint& id) {
    glGenFramebuffers(1, &id);
}
inline void DelFramebuffer(GLuint id) {
    glDeleteFramebuffers(1, &id);
}
inline void GenRenderbuffer(GLuint& id) {
    glGenRenderbuffers(1, &id);
}
inline void DelRenderbuffer(GLuint id) {
    glDeleteRenderbuffers(1, &id);
}
inline void GenProgram(GLuint& id) {
    id = glCreateProgram();
}
inline void DelProgram(GLuint id) {
    glDeleteProgram(id);
}

using GlBuffer = GlName<GenBuffer, DelBuffer>;
using GlVertexArray = GlName<GenVertexArray, DelVertexArray>;
using GlTexture = GlName<GenTexture, DelTexture>;
using GlFramebuffer = GlName<GenFramebuffer, DelFramebuffer>;
using GlRenderbuffer = GlName<GenRenderbuffer, DelRenderbuffer>;
using GlProgram = GlName<GenProgram, DelProgram>;

}  // namespace eng::detail
