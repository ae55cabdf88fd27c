// The OpenGL ES 3.0 renderer (also runs on a desktop GL 3.3 core context).
//
// Meshes are instanced: every MeshRenderer becomes one instance record (model rows, colour, shader
// params), records are grouped by (mesh, texture) and each group is one draw, plus one more for the
// outlined ("My/ToonRim") members. Standard, rim and unlit toys differ only in their params, so a
// table of 150 toys made of a dozen shapes is a few dozen draws. Groups are ordered by their nearest
// member and members front to back, so early depth rejection saves llvmpipe most overdraw.
// The UI list is one vertex upload; its batches are merged further here when sprites share an
// atlas page (small sprites are packed into 2048 x 2048 pages on first use).
#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <string>
#include <tuple>
#include <type_traits>
#include <unordered_map>

#include <fmt/format.h>

#include "engine/app/Screen.h"
#include "engine/app/Time.h"
#include "engine/app/Window.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/render/Camera.h"
#include "engine/render/Light.h"
#include "engine/render/LineRenderer.h"
#include "engine/render/Material.h"
#include "engine/render/Mesh.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/ParticleBurst.h"
#include "engine/render/Renderer.h"
#include "engine/render/Texture.h"
#include "engine/render/detail/GlHandles.h"
#include "engine/render/detail/GlyphAtlas.h"
#include "engine/render/detail/RenderLists.h"
#include "engine/render/detail/Shaders.h"

namespace eng {
namespace {

using namespace detail;

constexpr int kAtlasPage = 2048;
constexpr int kAtlasMaxSide = 256;  // Larger sprites get a texture of their own.

Result<GlProgram> Compile(const char* name, const char* vertex, const char* fragment, bool gles,
                          const std::string& defines = "") {
    const char* version = gles ? "#version 300 es\n" : "#version 330 core\n";
    auto shader = [&](GLenum type, const char* body, GLuint& out) -> Result<void> {
        out = glCreateShader(type);
        const char* parts[] = {version, defines.c_str(), body};
        glShaderSource(out, 3, parts, nullptr);
        glCompileShader(out);
        GLint ok = 0;
        glGetShaderiv(out, GL_COMPILE_STATUS, &ok);
        if (ok == 0) {
            char log[2048] = {};
            glGetShaderInfoLog(out, sizeof log, nullptr, log);
            glDeleteShader(out);
            return Fail(fmt::format("{} {} shader ({}): {}", name,
                                    type == GL_VERTEX_SHADER ? "vertex" : "fragment", defines, log));
        }
        return {};
    };
    GLuint vs = 0, fs = 0;
    if (Result<void> r = shader(GL_VERTEX_SHADER, vertex, vs); !r) {
        return r.error();
    }
    if (Result<void> r = shader(GL_FRAGMENT_SHADER, fragment, fs); !r) {
        glDeleteShader(vs);
        return r.error();
    }
    GlProgram program = GlProgram::Make();
    glAttachShader(program.Id(), vs);
    glAttachShader(program.Id(), fs);
    glLinkProgram(program.Id());
    glDeleteShader(vs);
    glDeleteShader(fs);
    GLint ok = 0;
    glGetProgramiv(program.Id(), GL_LINK_STATUS, &ok);
    if (ok == 0) {
        char log[2048] = {};
        glGetProgramInfoLog(program.Id(), sizeof log, nullptr, log);
        return Fail(fmt::format("{} program link: {}", name, log));
    }
    return program;
}

struct InstanceData {
    float rows[3][4];
    float color[4];
    float params[4];  // Outline width, shine, rim strength, unlit.
};
static_assert(sizeof(InstanceData) == 80);

struct GpuMesh {
    std::weak_ptr<const Mesh> source;
    GlVertexArray vao;
    GlBuffer vbo;
    GlBuffer ibo;
    GLsizei indexCount = 0;
    int triangles = 0;
    uint64_t generation = 0;    // Tells an upload from the one it replaced, for the frame's key.
    Vec3 boundsMin, boundsMax;  // Of the vertices, local.
};

struct GpuTexture {
    std::weak_ptr<const Texture> source;
    GlTexture own;  // Set for a texture of its own.
    GLuint id = 0;  // Own texture or atlas page.
    bool atlased = false;
    float x = 0, y = 0, w = 0, h = 0;  // Place in the page, pixels (atlased only).
};

struct GpuTarget {
    std::weak_ptr<RenderTexture> source;
    GlTexture color;
    GlRenderbuffer depth;
    GlFramebuffer fbo;
    int width = 0, height = 0;
    // Where the cameras drew since the target was last cleared to transparent: a grid of cells
    // (bit c of row r, origin bottom-left); every texel outside them is clear, so a raw image of
    // the target draws only these cells. anywhere: drawn over everywhere, or not known.
    static constexpr int kCells = 32;
    uint32_t drawn[kCells] = {};
    bool anywhere = false;
    void Mark(const UiRect& texels) {
        const float cw = float(width) / kCells, ch = float(height) / kCells;
        const int c0 = std::clamp(int(texels.x / cw), 0, kCells - 1),
                  c1 = std::clamp(int((texels.x + texels.width) / cw), 0, kCells - 1);
        const int r0 = std::clamp(int(texels.y / ch), 0, kCells - 1),
                  r1 = std::clamp(int((texels.y + texels.height) / ch), 0, kCells - 1);
        const uint32_t bits = (c1 - c0 == 31 ? ~0u : ((1u << (c1 - c0 + 1)) - 1)) << c0;
        for (int r = r0; r <= r1; ++r) {
            drawn[r] |= bits;
        }
    }
};

struct Offscreen {
    GlTexture color;
    GlRenderbuffer depth;
    GlFramebuffer fbo;
    int width = 0, height = 0;
};

// Mesh shader variants: lit, rim, unlit, each plain or textured, and the outline pass.
enum MeshVariant { kLit, kRim, kUnlit, kLitTextured, kRimTextured, kUnlitTextured, kOutline, kVariantCount };

struct MeshProgram {
    GlProgram program;
    GLint viewProj = -1, lightDir = -1, lightColor = -1, ambient = -1, viewDir = -1, eye = -1, ortho = -1,
          time = -1, texture = -1;
    bool setThisCamera = false;
};

// What a UI draw's quads need of the fragment shader; a draw uses the program for the union.
constexpr int kUiShape = 1, kUiTextured = 2, kUiGlyphs = 4, kUiRadial = 8, kUiMask = 16;
constexpr int kUiProgramCount = 32;

struct SpriteVertex {
    float x, y, z;
    float u, v;
    uint32_t color;
};

uint32_t Pack(Color c) {
    auto byte = [](float v) {
        return static_cast<uint32_t>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f));
    };
    return byte(c.r) | byte(c.g) << 8 | byte(c.b) << 16 | byte(c.a) << 24;
}

void Mat4ToArray(const Mat4& m, float out[16]) {
    std::memcpy(out, &m.m[0][0], sizeof(float) * 16);
}

class GlRenderer final : public Renderer {
public:
    explicit GlRenderer(Window& window) : window_(window) {}
    ~GlRenderer() override = default;

    Result<void> Init();
    void RenderFrame() override;
    // After a swap the back buffer may hold anything.
    void Present() override {
        window_.SwapBuffers();
        screenHoldsLayer_ = false;
    }
    Result<CapturedImage> ReadPixels() override;
    bool IsNull() const override { return false; }

private:
    struct Item {
        const GpuMesh* mesh;
        GLuint texture;
        uint64_t textureSerial;
        int variant;
        uint32_t layerBit;
        bool outlined;
        bool transparent;
        Vec3 position;
        InstanceData data;
    };

    GpuMesh& MeshFor(const std::shared_ptr<const Mesh>& mesh);
    GLuint MeshTexture(const std::shared_ptr<const Texture>& texture);
    const GpuTexture& UiTexture(const std::shared_ptr<const Texture>& texture);
    GpuTarget& TargetFor(const std::shared_ptr<RenderTexture>& rt);
    void EnsureOffscreen(Offscreen& o, int w, int h, bool depth);
    void Sweep();

    void GatherScene();
    void RenderCamera(Camera& cam);
    void DrawMeshes(Camera& cam, const Mat4& viewProj);
    void NoteDrawn(GpuTarget& target, const Camera& cam, const Mat4& viewProj, int x, int y, int w, int h,
                   bool blur);
    void ImageParts(const UiVertex* v, const GpuTarget* target, std::vector<UiRect>& out) const;
    void DrawSprites(Camera& cam, const Mat4& viewProj);
    void Blur(Camera& cam, GLuint destFbo, int x, int y, int w, int h);
    // How DrawUi treats the quads before `boundary` (the layer kept between frames): draw them,
    // draw them and keep the screen they leave, or skip them (the kept screen is in place).
    enum class UiPrefix { kDraw, kDrawAndKeep, kSkip };
    void DrawUi(uint32_t boundary, UiPrefix prefix);
    uint32_t UiBoundary() const;
    bool SceneKey(const std::vector<Camera*>& screenCameras, std::vector<uint8_t>& key);
    void KeepLayer(int w, int h);
    void RestoreLayer(const std::vector<UiRect>& rects);
    struct UiProgramSlot {
        GlProgram program;
        GLint screen = -1, texture = -1, glyphs = -1, maskPoint = -1, maskHole = -1;
        bool tried = false;
    };
    const UiProgramSlot& UiProgramFor(int features);
    void UploadGlyphs();
    void Draw(GLenum mode, GLsizei count, GLenum type, const void* offset, GLsizei instances, int triangles);

    Window& window_;
    MeshProgram meshPrograms_[kVariantCount];
    GlProgram spriteProgram_, blurProgram_;
    // UI programs by the features their draw needs (kUi* bits), compiled on first use.
    UiProgramSlot uiPrograms_[kUiProgramCount];
    GlBuffer instanceVbo_, spriteVbo_, uiVbo_, uiIbo_;
    GlVertexArray spriteVao_, uiVao_, emptyVao_;
    GlTexture white_, glyphs_;
    uint64_t glyphGeneration_ = 0;
    std::vector<GlTexture> atlasPages_;
    int shelfX_ = kAtlasPage, shelfY_ = 0, shelfH_ = 0;  // Forces a first page on first use.

    std::unordered_map<const Mesh*, GpuMesh> meshes_;
    std::unordered_map<uint64_t, GpuTexture> meshTextures_;
    std::unordered_map<uint64_t, GpuTexture> uiTextures_;
    std::unordered_map<uint64_t, GpuTarget> targets_;
    Offscreen blurScene_, blurA_, blurB_;
    // The screen as the scene cameras and the UI up to its first live quad (a raw image, whose
    // camera draws it anew each frame, or a material) leave it, kept while neither changes: such a
    // frame copies it back instead of drawing the scene and the static panels under the live part.
    // lastKey_: the previous frame's key; keptKey_: the key of what layer_ holds.
    Offscreen layer_;
    bool layerKept_ = false;
    std::vector<uint8_t> frameKey_, lastKey_, keptKey_;
    // The screen still holds the kept layer with the last frame's live part (liveRects_) on top, so
    // the next frame that reuses the layer copies back only where either frame's live part lies.
    bool screenHoldsLayer_ = false;
    std::vector<UiRect> liveRects_, lastLiveRects_;
    GlProgram layerProgram_;
    GLint lScreen_ = -1, lLayer_ = -1;
    GlBuffer layerVbo_;
    GlVertexArray layerVao_;
    uint64_t meshGeneration_ = 0;

    std::vector<Item> items_;
    std::vector<InstanceData> instances_;
    std::vector<SpriteVertex> spriteVerts_;
    std::vector<UiVertex> uiScratch_;
    std::vector<uint32_t> uiIndices_;
    int frame_ = 0;

    // Uniform locations.
    GLint sViewProj_ = -1, sMode_ = -1, sTexture_ = -1;
    GLint bSource_ = -1, bDirection_ = -1;
};

Result<void> GlRenderer::Init() {
    bool gles = window_.IsGles();
    struct ProgramDef {
        const char* name;
        const char* vs;
        const char* fs;
        GlProgram* out;
    };
    for (int v = 0; v < kVariantCount; ++v) {
        std::string defines =
            fmt::format("#define RIM {}\n#define UNLIT {}\n#define TEXTURED {}\n#define OUTLINE {}\n",
                        int(v == kRim || v == kRimTextured), int(v == kUnlit || v == kUnlitTextured),
                        int(v >= kLitTextured && v <= kUnlitTextured), int(v == kOutline));
        Result<GlProgram> p = Compile("mesh", shaders::kMeshVertex, shaders::kMeshFragment, gles, defines);
        if (!p) {
            return Fail("CreateGlRenderer: " + p.error().message);
        }
        MeshProgram& mp = meshPrograms_[v];
        mp.program = std::move(*p);
        GLuint m = mp.program.Id();
        mp.viewProj = glGetUniformLocation(m, "u_viewProj");
        mp.lightDir = glGetUniformLocation(m, "u_lightDir");
        mp.lightColor = glGetUniformLocation(m, "u_lightColor");
        mp.ambient = glGetUniformLocation(m, "u_ambient");
        mp.viewDir = glGetUniformLocation(m, "u_viewDir");
        mp.eye = glGetUniformLocation(m, "u_eye");
        mp.ortho = glGetUniformLocation(m, "u_ortho");
        mp.time = glGetUniformLocation(m, "u_time");
        mp.texture = glGetUniformLocation(m, "u_texture");
    }
    for (ProgramDef s :
         {ProgramDef{"sprite", shaders::kSpriteVertex, shaders::kSpriteFragment, &spriteProgram_},
          ProgramDef{"blur", shaders::kBlitVertex, shaders::kBlurFragment, &blurProgram_},
          ProgramDef{"layer", shaders::kLayerVertex, shaders::kLayerFragment, &layerProgram_}}) {
        Result<GlProgram> p = Compile(s.name, s.vs, s.fs, gles);
        if (!p) {
            return Fail("CreateGlRenderer: " + p.error().message);
        }
        *s.out = std::move(*p);
    }
    // The programs every other one falls back on must compile now.
    for (int features : {kUiShape | kUiTextured | kUiGlyphs, kUiShape | kUiTextured | kUiGlyphs | kUiRadial,
                         kUiShape | kUiTextured | kUiGlyphs | kUiMask}) {
        if (UiProgramFor(features).program.Id() == 0) {
            return Fail("CreateGlRenderer: the UI program did not compile");
        }
    }
    sViewProj_ = glGetUniformLocation(spriteProgram_.Id(), "u_viewProj");
    sMode_ = glGetUniformLocation(spriteProgram_.Id(), "u_mode");
    sTexture_ = glGetUniformLocation(spriteProgram_.Id(), "u_texture");
    bSource_ = glGetUniformLocation(blurProgram_.Id(), "u_source");
    lScreen_ = glGetUniformLocation(layerProgram_.Id(), "u_screen");
    lLayer_ = glGetUniformLocation(layerProgram_.Id(), "u_layer");
    layerVbo_ = GlBuffer::Make();
    layerVao_ = GlVertexArray::Make();
    glBindVertexArray(layerVao_.Id());
    glBindBuffer(GL_ARRAY_BUFFER, layerVbo_.Id());
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 2 * sizeof(float), nullptr);
    glBindVertexArray(0);
    bDirection_ = glGetUniformLocation(blurProgram_.Id(), "u_direction");

    instanceVbo_ = GlBuffer::Make();
    spriteVbo_ = GlBuffer::Make();
    uiVbo_ = GlBuffer::Make();
    uiIbo_ = GlBuffer::Make();
    emptyVao_ = GlVertexArray::Make();

    spriteVao_ = GlVertexArray::Make();
    glBindVertexArray(spriteVao_.Id());
    glBindBuffer(GL_ARRAY_BUFFER, spriteVbo_.Id());
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, sizeof(SpriteVertex),
                          reinterpret_cast<void*>(offsetof(SpriteVertex, x)));
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, sizeof(SpriteVertex),
                          reinterpret_cast<void*>(offsetof(SpriteVertex, u)));
    glEnableVertexAttribArray(2);
    glVertexAttribPointer(2, 4, GL_UNSIGNED_BYTE, GL_TRUE, sizeof(SpriteVertex),
                          reinterpret_cast<void*>(offsetof(SpriteVertex, color)));

    uiVao_ = GlVertexArray::Make();
    glBindVertexArray(uiVao_.Id());
    glBindBuffer(GL_ARRAY_BUFFER, uiVbo_.Id());
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, uiIbo_.Id());
    auto attr = [](GLuint index, GLint size, GLenum type, GLboolean norm, size_t offset) {
        glEnableVertexAttribArray(index);
        glVertexAttribPointer(index, size, type, norm, sizeof(UiVertex), reinterpret_cast<void*>(offset));
    };
    attr(0, 2, GL_FLOAT, GL_FALSE, offsetof(UiVertex, x));
    attr(1, 2, GL_FLOAT, GL_FALSE, offsetof(UiVertex, u));
    attr(2, 4, GL_UNSIGNED_BYTE, GL_TRUE, offsetof(UiVertex, color));
    attr(3, 2, GL_FLOAT, GL_FALSE, offsetof(UiVertex, localX));
    attr(4, 2, GL_FLOAT, GL_FALSE, offsetof(UiVertex, halfW));
    attr(5, 4, GL_FLOAT, GL_FALSE, offsetof(UiVertex, radius));
    attr(6, 4, GL_UNSIGNED_BYTE, GL_TRUE, offsetof(UiVertex, outlineColor));
    attr(7, 3, GL_FLOAT, GL_FALSE, offsetof(UiVertex, fillAmount));

    glBindVertexArray(0);

    white_ = GlTexture::Make();
    glBindTexture(GL_TEXTURE_2D, white_.Id());
    const uint32_t whitePixel = 0xFFFFFFFFu;
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, &whitePixel);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);

    glyphs_ = GlTexture::Make();
    glBindTexture(GL_TEXTURE_2D, glyphs_.Id());
    glTexImage2D(GL_TEXTURE_2D, 0, GL_R8, GlyphAtlas::kSize, GlyphAtlas::kSize, 0, GL_RED, GL_UNSIGNED_BYTE,
                 nullptr);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    // The whole atlas once (it may already hold glyphs laid out before the renderer existed).
    GlyphAtlas& atlas = GlyphAtlas::Get();
    atlas.dirtyMinY = 0;
    atlas.dirtyMaxY = GlyphAtlas::kSize;
    UploadGlyphs();

    if (GLenum err = glGetError(); err != GL_NO_ERROR) {
        return Fail(fmt::format("CreateGlRenderer: GL error 0x{:x} while setting up", err));
    }
    return {};
}

void GlRenderer::Draw(GLenum mode, GLsizei count, GLenum type, const void* offset, GLsizei instances,
                      int triangles) {
    glDrawElementsInstanced(mode, count, type, offset, instances);
    ++stats_.drawCalls;
    stats_.triangles += triangles * instances;
}

GpuMesh& GlRenderer::MeshFor(const std::shared_ptr<const Mesh>& mesh) {
    auto it = meshes_.find(mesh.get());
    if (it != meshes_.end() && !it->second.source.expired()) {
        return it->second;
    }
    GpuMesh g;
    g.source = mesh;
    g.vao = GlVertexArray::Make();
    g.vbo = GlBuffer::Make();
    g.ibo = GlBuffer::Make();
    g.indexCount = static_cast<GLsizei>(mesh->indices.size());
    g.triangles = mesh->TriangleCount();
    g.generation = ++meshGeneration_;
    if (!mesh->vertices.empty()) {
        g.boundsMin = g.boundsMax = mesh->vertices.front().position;
        for (const MeshVertex& v : mesh->vertices) {
            g.boundsMin = {std::min(g.boundsMin.x, v.position.x), std::min(g.boundsMin.y, v.position.y),
                           std::min(g.boundsMin.z, v.position.z)};
            g.boundsMax = {std::max(g.boundsMax.x, v.position.x), std::max(g.boundsMax.y, v.position.y),
                           std::max(g.boundsMax.z, v.position.z)};
        }
    }
    glBindVertexArray(g.vao.Id());
    glBindBuffer(GL_ARRAY_BUFFER, g.vbo.Id());
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(mesh->vertices.size() * sizeof(MeshVertex)),
                 mesh->vertices.data(), GL_STATIC_DRAW);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, g.ibo.Id());
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(mesh->indices.size() * sizeof(uint16_t)),
                 mesh->indices.data(), GL_STATIC_DRAW);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, sizeof(MeshVertex),
                          reinterpret_cast<void*>(offsetof(MeshVertex, position)));
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, sizeof(MeshVertex),
                          reinterpret_cast<void*>(offsetof(MeshVertex, normal)));
    glEnableVertexAttribArray(2);
    glVertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, sizeof(MeshVertex),
                          reinterpret_cast<void*>(offsetof(MeshVertex, uv)));
    for (GLuint k = 3; k <= 7; ++k) {
        glEnableVertexAttribArray(k);
        glVertexAttribDivisor(k, 1);
    }
    glBindVertexArray(0);
    if (it != meshes_.end()) {
        it->second = std::move(g);
        return it->second;
    }
    return meshes_.emplace(mesh.get(), std::move(g)).first->second;
}

GLuint GlRenderer::MeshTexture(const std::shared_ptr<const Texture>& texture) {
    auto it = meshTextures_.find(texture->serial);
    if (it != meshTextures_.end()) {
        return it->second.id;
    }
    GpuTexture g;
    g.source = texture;
    g.own = GlTexture::Make();
    g.id = g.own.Id();
    glBindTexture(GL_TEXTURE_2D, g.id);
    // Meshes address textures with v up, so the rows go in bottom first.
    std::vector<uint8_t> flipped(texture->pixels.size());
    size_t row = size_t(texture->width) * 4;
    for (int y = 0; y < texture->height; ++y) {
        std::memcpy(&flipped[size_t(y) * row], &texture->pixels[size_t(texture->height - 1 - y) * row], row);
    }
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, texture->width, texture->height, 0, GL_RGBA, GL_UNSIGNED_BYTE,
                 flipped.data());
    glGenerateMipmap(GL_TEXTURE_2D);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    GLuint id = g.id;
    meshTextures_.emplace(texture->serial, std::move(g));
    return id;
}

const GpuTexture& GlRenderer::UiTexture(const std::shared_ptr<const Texture>& texture) {
    auto it = uiTextures_.find(texture->serial);
    if (it != uiTextures_.end()) {
        return it->second;
    }
    GpuTexture g;
    g.source = texture;
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    int w = texture->width, h = texture->height;
    if (w <= kAtlasMaxSide && h <= kAtlasMaxSide) {
        if (shelfX_ + w + 2 > kAtlasPage) {
            shelfY_ += shelfH_;
            shelfX_ = 0;
            shelfH_ = 0;
        }
        if (atlasPages_.empty() || shelfY_ + h + 2 > kAtlasPage) {
            GlTexture page = GlTexture::Make();
            glBindTexture(GL_TEXTURE_2D, page.Id());
            glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, kAtlasPage, kAtlasPage, 0, GL_RGBA, GL_UNSIGNED_BYTE,
                         nullptr);
            std::vector<uint8_t> clear(size_t(kAtlasPage) * kAtlasPage * 4, 0);
            glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, kAtlasPage, kAtlasPage, GL_RGBA, GL_UNSIGNED_BYTE,
                            clear.data());
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
            atlasPages_.push_back(std::move(page));
            shelfX_ = shelfY_ = shelfH_ = 0;
        }
        g.atlased = true;
        g.id = atlasPages_.back().Id();
        g.x = float(shelfX_ + 1);
        g.y = float(shelfY_ + 1);
        g.w = float(w);
        g.h = float(h);
        glBindTexture(GL_TEXTURE_2D, g.id);
        // Pages keep rows top first, as the draw list's sprite coordinates expect.
        glTexSubImage2D(GL_TEXTURE_2D, 0, shelfX_ + 1, shelfY_ + 1, w, h, GL_RGBA, GL_UNSIGNED_BYTE,
                        texture->pixels.data());
        shelfX_ += w + 2;
        shelfH_ = std::max(shelfH_, h + 2);
    } else {
        g.own = GlTexture::Make();
        g.id = g.own.Id();
        glBindTexture(GL_TEXTURE_2D, g.id);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, w, h, 0, GL_RGBA, GL_UNSIGNED_BYTE, texture->pixels.data());
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    }
    return uiTextures_.emplace(texture->serial, std::move(g)).first->second;
}

GpuTarget& GlRenderer::TargetFor(const std::shared_ptr<RenderTexture>& rt) {
    auto it = targets_.find(rt->serial);
    if (it != targets_.end()) {
        return it->second;
    }
    GpuTarget t;
    t.source = rt;
    t.width = rt->width;
    t.height = rt->height;
    t.color = GlTexture::Make();
    glBindTexture(GL_TEXTURE_2D, t.color.Id());
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, t.width, t.height, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    t.fbo = GlFramebuffer::Make();
    glBindFramebuffer(GL_FRAMEBUFFER, t.fbo.Id());
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, t.color.Id(), 0);
    if (rt->depthBits > 0) {
        t.depth = GlRenderbuffer::Make();
        glBindRenderbuffer(GL_RENDERBUFFER, t.depth.Id());
        glRenderbufferStorage(GL_RENDERBUFFER,
                              rt->depthBits == 16 ? GL_DEPTH_COMPONENT16 : GL_DEPTH_COMPONENT24, t.width,
                              t.height);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, t.depth.Id());
    }
    // A fresh target reads as transparent until a camera draws into it.
    glClearColor(0, 0, 0, 0);
    glClear(GL_COLOR_BUFFER_BIT);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    rt->textureId = t.color.Id();
    return targets_.emplace(rt->serial, std::move(t)).first->second;
}

void GlRenderer::EnsureOffscreen(Offscreen& o, int w, int h, bool depth) {
    if (o.fbo && o.width == w && o.height == h) {
        return;
    }
    o = Offscreen{};
    o.width = w;
    o.height = h;
    o.color = GlTexture::Make();
    glBindTexture(GL_TEXTURE_2D, o.color.Id());
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, w, h, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    o.fbo = GlFramebuffer::Make();
    glBindFramebuffer(GL_FRAMEBUFFER, o.fbo.Id());
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, o.color.Id(), 0);
    if (depth) {
        o.depth = GlRenderbuffer::Make();
        glBindRenderbuffer(GL_RENDERBUFFER, o.depth.Id());
        glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT24, w, h);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, o.depth.Id());
    }
}

// GPU copies of assets whose last holder let go are dropped; every 60 frames is plenty.
void GlRenderer::Sweep() {
    std::erase_if(meshes_, [](const auto& kv) { return kv.second.source.expired(); });
    std::erase_if(meshTextures_, [](const auto& kv) { return kv.second.source.expired(); });
    std::erase_if(targets_, [](const auto& kv) { return kv.second.source.expired(); });
    // Atlased sprites keep their place in the page (pages are never compacted); own textures go.
    std::erase_if(uiTextures_,
                  [](const auto& kv) { return kv.second.source.expired() && !kv.second.atlased; });
}

void GlRenderer::UploadGlyphs() {
    GlyphAtlas& atlas = GlyphAtlas::Get();
    if (atlas.dirtyMaxY <= atlas.dirtyMinY) {
        return;
    }
    glBindTexture(GL_TEXTURE_2D, glyphs_.Id());
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexSubImage2D(GL_TEXTURE_2D, 0, 0, atlas.dirtyMinY, GlyphAtlas::kSize,
                    atlas.dirtyMaxY - atlas.dirtyMinY, GL_RED, GL_UNSIGNED_BYTE,
                    &atlas.alpha[size_t(atlas.dirtyMinY) * GlyphAtlas::kSize]);
    atlas.MarkUploaded();
}

void GlRenderer::GatherScene() {
    items_.clear();
    for (MeshRenderer* r : RenderLists::MeshRenderers().Items()) {
        const std::shared_ptr<const Mesh>& mesh = r->GetMesh();
        if (!mesh || mesh->indices.empty()) {
            continue;
        }
        const Material& mat = *r->SharedMaterial();
        Item item{};
        item.mesh = &MeshFor(mesh);
        item.texture = mat.MainTexture() ? MeshTexture(mat.MainTexture()) : 0;
        item.textureSerial = mat.MainTexture() ? mat.MainTexture()->serial : 0;
        item.layerBit = 1u << r->GetGameObject()->Layer();
        const Mat4& m = r->GetTransform()->LocalToWorldMatrix();
        for (int row = 0; row < 3; ++row) {
            for (int col = 0; col < 4; ++col) {
                item.data.rows[row][col] = m.m[col][row];
            }
        }
        item.position = m.Translation();
        Color c = mat.MainColor();
        item.data.color[0] = c.r;
        item.data.color[1] = c.g;
        item.data.color[2] = c.b;
        item.data.color[3] = c.a;
        const std::string& shader = mat.Shader();
        bool rim = shader == "My/ToonRim";
        bool unlit = shader == "Unlit" || shader == "Sprite" || shader.rfind("Unlit/", 0) == 0;
        float outline = rim ? mat.GetFloat("_Outline") : 0.0f;
        item.data.params[0] = outline;
        item.data.params[1] = mat.GetFloat("_SaoGuang");
        item.data.params[2] = rim ? 1.0f : 0.0f;
        item.data.params[3] = unlit ? 1.0f : 0.0f;
        item.outlined = outline > 0;
        int kind = unlit ? kUnlit : rim ? kRim : kLit;
        item.variant = item.texture != 0 ? kind + kLitTextured : kind;
        item.transparent = c.a < 0.999f || shader == "Sprite";
        items_.push_back(item);
    }
}

void GlRenderer::DrawMeshes(Camera& cam, const Mat4& viewProj) {
    Vec3 eye = cam.GetTransform()->Position();
    Vec3 forward = cam.GetTransform()->Forward();
    struct Keyed {
        float depth;
        uint32_t index;
    };
    std::vector<Keyed> opaque, transparent;
    for (uint32_t i = 0; i < items_.size(); ++i) {
        const Item& it = items_[i];
        if ((it.layerBit & cam.cullingMask) == 0) {
            continue;
        }
        float depth = Vec3::Dot(it.position - eye, forward);
        (it.transparent ? transparent : opaque).push_back({depth, i});
    }
    std::sort(opaque.begin(), opaque.end(), [](const Keyed& a, const Keyed& b) { return a.depth < b.depth; });
    std::sort(transparent.begin(), transparent.end(),
              [](const Keyed& a, const Keyed& b) { return a.depth > b.depth; });

    // Opaque groups in order of their nearest member; each member list stays front to back.
    struct Group {
        int variant;
        const GpuMesh* mesh;
        GLuint texture;
        std::vector<uint32_t> members;
        size_t first = 0, outlineFirst = 0, outlineCount = 0;
    };
    std::vector<Group> groups;
    std::map<std::tuple<int, const GpuMesh*, GLuint>, size_t> groupOf;
    for (const Keyed& k : opaque) {
        const Item& it = items_[k.index];
        auto [pos, inserted] = groupOf.try_emplace({it.variant, it.mesh, it.texture}, groups.size());
        if (inserted) {
            groups.push_back({it.variant, it.mesh, it.texture, {}});
        }
        groups[pos->second].members.push_back(k.index);
    }
    instances_.clear();
    for (Group& g : groups) {
        g.first = instances_.size();
        for (uint32_t i : g.members) {
            instances_.push_back(items_[i].data);
        }
    }
    for (Group& g : groups) {
        g.outlineFirst = instances_.size();
        for (uint32_t i : g.members) {
            if (items_[i].outlined) {
                instances_.push_back(items_[i].data);
            }
        }
        g.outlineCount = instances_.size() - g.outlineFirst;
    }
    // Transparent runs: consecutive members with the same mesh and texture, back to front.
    struct Run {
        int variant;
        const GpuMesh* mesh;
        GLuint texture;
        size_t first, count;
    };
    std::vector<Run> runs;
    for (const Keyed& k : transparent) {
        const Item& it = items_[k.index];
        if (runs.empty() || runs.back().variant != it.variant || runs.back().mesh != it.mesh ||
            runs.back().texture != it.texture) {
            runs.push_back({it.variant, it.mesh, it.texture, instances_.size(), 0});
        }
        instances_.push_back(it.data);
        ++runs.back().count;
    }
    stats_.meshInstances += static_cast<int>(opaque.size() + transparent.size());
    if (instances_.empty()) {
        return;
    }

    glBindBuffer(GL_ARRAY_BUFFER, instanceVbo_.Id());
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(instances_.size() * sizeof(InstanceData)),
                 instances_.data(), GL_STREAM_DRAW);

    float vp[16];
    Mat4ToArray(viewProj, vp);
    Light* light = Light::Main();
    Vec3 lightDir = light != nullptr ? light->Direction() : Vec3{-0.3f, -1.0f, 0.45f}.Normalized();
    Color lc = light != nullptr ? light->color : Color{1, 1, 1, 1};
    float li = light != nullptr ? light->intensity : 0.55f;
    Color amb = RenderSettings::AmbientLight();
    for (MeshProgram& mp : meshPrograms_) {
        mp.setThisCamera = false;
    }
    int current = -1;
    auto use = [&](int variant) {
        MeshProgram& mp = meshPrograms_[variant];
        if (variant != current) {
            glUseProgram(mp.program.Id());
            current = variant;
        }
        if (mp.setThisCamera) {
            return;
        }
        mp.setThisCamera = true;
        glUniformMatrix4fv(mp.viewProj, 1, GL_FALSE, vp);
        glUniform3f(mp.lightDir, lightDir.x, lightDir.y, lightDir.z);
        glUniform3f(mp.lightColor, lc.r * li, lc.g * li, lc.b * li);
        glUniform3f(mp.ambient, amb.r, amb.g, amb.b);
        glUniform3f(mp.viewDir, forward.x, forward.y, forward.z);
        glUniform3f(mp.eye, eye.x, eye.y, eye.z);
        glUniform1f(mp.ortho, cam.orthographic ? 1.0f : 0.0f);
        glUniform1f(mp.time, static_cast<float>(std::fmod(Time::Elapsed(), 1000.0)));
        glUniform1i(mp.texture, 0);
    };
    glActiveTexture(GL_TEXTURE0);

    auto drawRange = [&](int variant, const GpuMesh* mesh, GLuint texture, size_t first, size_t count) {
        use(variant);
        glBindVertexArray(mesh->vao.Id());
        for (GLuint k = 0; k < 5; ++k) {
            glVertexAttribPointer(3 + k, 4, GL_FLOAT, GL_FALSE, sizeof(InstanceData),
                                  reinterpret_cast<void*>(first * sizeof(InstanceData) + k * 16));
        }
        if (texture != 0) {
            glBindTexture(GL_TEXTURE_2D, texture);
        }
        Draw(GL_TRIANGLES, mesh->indexCount, GL_UNSIGNED_SHORT, nullptr, static_cast<GLsizei>(count),
             mesh->triangles);
    };

    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    glDepthMask(GL_TRUE);
    glDisable(GL_BLEND);
    glEnable(GL_CULL_FACE);
    glFrontFace(GL_CW);  // Our meshes wind clockwise as the camera sees them (left-handed world).
    glCullFace(GL_BACK);
    // The stencil marks the pixels where a rimmed toy's own surface is what shows, so its rim, whose
    // hull is pulled towards the eye to clear the table, never covers the toy itself: thin parts (an
    // hourglass's posts and caps) would otherwise drown in it.
    const bool anyOutline =
        std::any_of(groups.begin(), groups.end(), [](const Group& g) { return g.outlineCount > 0; });
    if (anyOutline) {
        glEnable(GL_STENCIL_TEST);
        glStencilMask(0xFF);
        glStencilOp(GL_KEEP, GL_KEEP, GL_REPLACE);
    }
    for (const Group& g : groups) {
        if (anyOutline) {
            glStencilFunc(GL_ALWAYS, g.variant == kRim || g.variant == kRimTextured ? 1 : 0, 0xFF);
        }
        drawRange(g.variant, g.mesh, g.texture, g.first, g.members.size());
    }
    // Outlines: the back faces grown across the view, drawn after the fronts where no rimmed toy
    // shows, so depth testing leaves the rim around each toy.
    if (anyOutline) {
        glCullFace(GL_FRONT);
        glStencilFunc(GL_NOTEQUAL, 1, 0xFF);
        glStencilOp(GL_KEEP, GL_KEEP, GL_KEEP);
        for (const Group& g : groups) {
            if (g.outlineCount > 0) {
                drawRange(kOutline, g.mesh, 0, g.outlineFirst, g.outlineCount);
            }
        }
        glCullFace(GL_BACK);
        glDisable(GL_STENCIL_TEST);
    }
    if (!runs.empty()) {
        glEnable(GL_BLEND);
        glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
        glDepthMask(GL_FALSE);
        for (const Run& r : runs) {
            drawRange(r.variant, r.mesh, r.texture, r.first, r.count);
        }
        glDepthMask(GL_TRUE);
        glDisable(GL_BLEND);
    }
    glBindVertexArray(0);
}

void GlRenderer::DrawSprites(Camera& cam, const Mat4& viewProj) {
    Vec3 right = cam.GetTransform()->Right();
    Vec3 up = cam.GetTransform()->Up();
    Vec3 forward = cam.GetTransform()->Forward();
    Vec3 eye = cam.GetTransform()->Position();
    spriteVerts_.clear();
    auto quad = [&](Vec3 a, Vec3 b, Vec3 c, Vec3 d, uint32_t ca, uint32_t cb) {
        // a-b at the start, d-c at the end: two triangles.
        spriteVerts_.push_back({a.x, a.y, a.z, 0, 0, ca});
        spriteVerts_.push_back({b.x, b.y, b.z, 1, 0, ca});
        spriteVerts_.push_back({c.x, c.y, c.z, 1, 1, cb});
        spriteVerts_.push_back({a.x, a.y, a.z, 0, 0, ca});
        spriteVerts_.push_back({c.x, c.y, c.z, 1, 1, cb});
        spriteVerts_.push_back({d.x, d.y, d.z, 0, 1, cb});
    };
    for (LineRenderer* line : RenderLists::Lines().Items()) {
        if (((1u << line->GetGameObject()->Layer()) & cam.cullingMask) == 0 || line->points.size() < 2) {
            continue;
        }
        size_t n = line->points.size();
        for (size_t i = 0; i + 1 < n; ++i) {
            Vec3 p0 = line->WorldPoint(i), p1 = line->WorldPoint(i + 1);
            Vec3 view = cam.orthographic ? forward : (p0 - eye).Normalized();
            Vec3 side = Vec3::Cross(p1 - p0, view).Normalized();
            float t0 = float(i) / float(n - 1), t1 = float(i + 1) / float(n - 1);
            auto lerp = [&](float t) {
                Color a = line->startColor, b = line->endColor;
                return Color{a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t,
                             a.a + (b.a - a.a) * t};
            };
            float w0 = 0.5f * (line->startWidth + (line->endWidth - line->startWidth) * t0);
            float w1 = 0.5f * (line->startWidth + (line->endWidth - line->startWidth) * t1);
            quad(p0 - side * w0, p0 + side * w0, p1 + side * w1, p1 - side * w1, Pack(lerp(t0)),
                 Pack(lerp(t1)));
        }
    }
    size_t lineVerts = spriteVerts_.size();
    struct ParticleRun {
        size_t first, count;
        GLuint texture;
    };
    std::vector<ParticleRun> runs;
    for (ParticleBurst* burst : RenderLists::Particles().Items()) {
        if (((1u << burst->GetGameObject()->Layer()) & cam.cullingMask) == 0 || burst->Particles().empty()) {
            continue;
        }
        GLuint tex = burst->texture ? MeshTexture(burst->texture) : 0;
        size_t first = spriteVerts_.size();
        for (const Particle& p : burst->Particles()) {
            Vec3 r = right * (p.size * 0.5f), u = up * (p.size * 0.5f);
            uint32_t c = Pack(burst->ColorAt(p));
            quad(p.position - r - u, p.position + r - u, p.position + r + u, p.position - r + u, c, c);
        }
        if (!runs.empty() && runs.back().texture == tex) {
            runs.back().count += spriteVerts_.size() - first;
        } else {
            runs.push_back({first, spriteVerts_.size() - first, tex});
        }
    }
    if (spriteVerts_.empty()) {
        return;
    }
    glUseProgram(spriteProgram_.Id());
    float vp[16];
    Mat4ToArray(viewProj, vp);
    glUniformMatrix4fv(sViewProj_, 1, GL_FALSE, vp);
    glUniform1i(sTexture_, 0);
    glBindVertexArray(spriteVao_.Id());
    glBindBuffer(GL_ARRAY_BUFFER, spriteVbo_.Id());
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(spriteVerts_.size() * sizeof(SpriteVertex)),
                 spriteVerts_.data(), GL_STREAM_DRAW);
    glDisable(GL_CULL_FACE);
    glEnable(GL_BLEND);
    glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    glEnable(GL_DEPTH_TEST);
    glDepthMask(GL_FALSE);
    glActiveTexture(GL_TEXTURE0);
    if (lineVerts > 0) {
        glUniform1f(sMode_, 1.0f);
        glBindTexture(GL_TEXTURE_2D, white_.Id());
        glDrawArrays(GL_TRIANGLES, 0, static_cast<GLsizei>(lineVerts));
        ++stats_.drawCalls;
        stats_.triangles += static_cast<int>(lineVerts / 3);
    }
    for (const ParticleRun& r : runs) {
        glUniform1f(sMode_, r.texture != 0 ? 2.0f : 0.0f);
        glBindTexture(GL_TEXTURE_2D, r.texture != 0 ? r.texture : white_.Id());
        glDrawArrays(GL_TRIANGLES, static_cast<GLint>(r.first), static_cast<GLsizei>(r.count));
        ++stats_.drawCalls;
        stats_.triangles += static_cast<int>(r.count / 3);
    }
    glDepthMask(GL_TRUE);
    glDisable(GL_BLEND);
    glBindVertexArray(0);
}

void GlRenderer::Blur(Camera& cam, GLuint destFbo, int x, int y, int w, int h) {
    // Half resolution: cheaper, and the downsample blurs a little on its own.
    int hw = std::max(1, w / 2), hh = std::max(1, h / 2);
    EnsureOffscreen(blurA_, hw, hh, false);
    EnsureOffscreen(blurB_, hw, hh, false);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_BLEND);
    glDisable(GL_CULL_FACE);
    glDisable(GL_SCISSOR_TEST);
    glUseProgram(blurProgram_.Id());
    glUniform1i(bSource_, 0);
    glActiveTexture(GL_TEXTURE0);
    glBindVertexArray(emptyVao_.Id());
    float spread = std::max(0.5f, cam.blurRadiusPx / 4.0f);
    auto pass = [&](GLuint srcTex, int srcW, int srcH, GLuint fbo, int vx, int vy, int vw, int vh, float dx,
                    float dy) {
        glBindFramebuffer(GL_FRAMEBUFFER, fbo);
        glViewport(vx, vy, vw, vh);
        glBindTexture(GL_TEXTURE_2D, srcTex);
        glUniform2f(bDirection_, dx / float(srcW), dy / float(srcH));
        glDrawArrays(GL_TRIANGLES, 0, 3);
        ++stats_.drawCalls;
    };
    pass(blurScene_.color.Id(), w, h, blurA_.fbo.Id(), 0, 0, hw, hh, spread * 2, 0);
    pass(blurA_.color.Id(), hw, hh, blurB_.fbo.Id(), 0, 0, hw, hh, 0, spread);
    pass(blurB_.color.Id(), hw, hh, destFbo, x, y, w, h, 0, 0);
    glBindVertexArray(0);
}

namespace {

// True when nothing of the item (its outline's hull included) can reach the view: its box lies wholly
// beyond one side of the clip volume.
bool OutsideView(const GpuMesh& mesh, const InstanceData& d, const Mat4& viewProj) {
    Vec3 lo{}, hi{};
    for (int i = 0; i < 8; ++i) {
        const Vec3 l{(i & 1) ? mesh.boundsMax.x : mesh.boundsMin.x,
                     (i & 2) ? mesh.boundsMax.y : mesh.boundsMin.y,
                     (i & 4) ? mesh.boundsMax.z : mesh.boundsMin.z};
        const Vec3 w{d.rows[0][0] * l.x + d.rows[0][1] * l.y + d.rows[0][2] * l.z + d.rows[0][3],
                     d.rows[1][0] * l.x + d.rows[1][1] * l.y + d.rows[1][2] * l.z + d.rows[1][3],
                     d.rows[2][0] * l.x + d.rows[2][1] * l.y + d.rows[2][2] * l.z + d.rows[2][3]};
        lo = i == 0 ? w : Vec3{std::min(lo.x, w.x), std::min(lo.y, w.y), std::min(lo.z, w.z)};
        hi = i == 0 ? w : Vec3{std::max(hi.x, w.x), std::max(hi.y, w.y), std::max(hi.z, w.z)};
    }
    // The outline's hull grows by its width across the view and twice that towards the eye.
    const float scaleX =
        std::sqrt(d.rows[0][0] * d.rows[0][0] + d.rows[1][0] * d.rows[1][0] + d.rows[2][0] * d.rows[2][0]);
    const float margin = 3.0f * std::abs(d.params[0]) * scaleX + 1e-3f;
    lo = {lo.x - margin, lo.y - margin, lo.z - margin};
    hi = {hi.x + margin, hi.y + margin, hi.z + margin};
    int beyond[6] = {};
    for (int i = 0; i < 8; ++i) {
        const Vec3 p{(i & 1) ? hi.x : lo.x, (i & 2) ? hi.y : lo.y, (i & 4) ? hi.z : lo.z};
        float c[4];
        for (int r = 0; r < 4; ++r) {
            c[r] =
                viewProj.m[0][r] * p.x + viewProj.m[1][r] * p.y + viewProj.m[2][r] * p.z + viewProj.m[3][r];
        }
        for (int a = 0; a < 3; ++a) {
            beyond[a * 2] += c[a] < -c[3] ? 1 : 0;
            beyond[a * 2 + 1] += c[a] > c[3] ? 1 : 0;
        }
    }
    return std::any_of(std::begin(beyond), std::end(beyond), [](int n) { return n == 8; });
}

float RectArea(const UiRect& r) {
    return r.width * r.height;
}

// Joins rectangles that overlap, or whose joint box is no larger than the two, so no pixel is
// copied twice where it is cheap to avoid.
void MergeRects(std::vector<UiRect>& rects) {
    if (rects.size() > 64) {
        UiRect all = rects.front();
        for (const UiRect& r : rects) {
            const float x1 = std::max(all.x + all.width, r.x + r.width),
                        y1 = std::max(all.y + all.height, r.y + r.height);
            all.x = std::min(all.x, r.x);
            all.y = std::min(all.y, r.y);
            all.width = x1 - all.x;
            all.height = y1 - all.y;
        }
        rects = {all};
        return;
    }
    for (bool joined = true; joined;) {
        joined = false;
        for (size_t i = 0; i < rects.size() && !joined; ++i) {
            for (size_t j = i + 1; j < rects.size() && !joined; ++j) {
                const UiRect& a = rects[i];
                const UiRect& b = rects[j];
                const float x0 = std::min(a.x, b.x), y0 = std::min(a.y, b.y);
                const float x1 = std::max(a.x + a.width, b.x + b.width),
                            y1 = std::max(a.y + a.height, b.y + b.height);
                const bool overlap = a.x < b.x + b.width && b.x < a.x + a.width && a.y < b.y + b.height &&
                                     b.y < a.y + a.height;
                const UiRect box{x0, y0, x1 - x0, y1 - y0};
                if (overlap || RectArea(box) <= RectArea(a) + RectArea(b)) {
                    rects[i] = box;
                    rects.erase(rects.begin() + static_cast<std::ptrdiff_t>(j));
                    joined = true;
                }
            }
        }
    }
}

// The box (pixels of a w x h target, origin bottom-left) the item can draw into, false when it
// reaches behind the eye (its projection has no bounds).
bool ProjectedBox(const GpuMesh& mesh, const InstanceData& d, const Mat4& viewProj, int w, int h,
                  UiRect& out) {
    const float scaleX =
        std::sqrt(d.rows[0][0] * d.rows[0][0] + d.rows[1][0] * d.rows[1][0] + d.rows[2][0] * d.rows[2][0]);
    const float margin = 3.0f * std::abs(d.params[0]) * scaleX + 1e-3f;
    float x0 = 1e30f, y0 = 1e30f, x1 = -1e30f, y1 = -1e30f;
    for (int i = 0; i < 8; ++i) {
        const Vec3 l{(i & 1) ? mesh.boundsMax.x : mesh.boundsMin.x,
                     (i & 2) ? mesh.boundsMax.y : mesh.boundsMin.y,
                     (i & 4) ? mesh.boundsMax.z : mesh.boundsMin.z};
        Vec3 p{d.rows[0][0] * l.x + d.rows[0][1] * l.y + d.rows[0][2] * l.z + d.rows[0][3],
               d.rows[1][0] * l.x + d.rows[1][1] * l.y + d.rows[1][2] * l.z + d.rows[1][3],
               d.rows[2][0] * l.x + d.rows[2][1] * l.y + d.rows[2][2] * l.z + d.rows[2][3]};
        for (int g = 0; g < 8; ++g) {  // The outline's growth, either way on every axis.
            const Vec3 q{p.x + ((g & 1) ? margin : -margin), p.y + ((g & 2) ? margin : -margin),
                         p.z + ((g & 4) ? margin : -margin)};
            float c[4];
            for (int r = 0; r < 4; ++r) {
                c[r] = viewProj.m[0][r] * q.x + viewProj.m[1][r] * q.y + viewProj.m[2][r] * q.z +
                       viewProj.m[3][r];
            }
            if (c[3] < 1e-4f) {
                return false;
            }
            const float sx = (c[0] / c[3] * 0.5f + 0.5f) * float(w),
                        sy = (c[1] / c[3] * 0.5f + 0.5f) * float(h);
            x0 = std::min(x0, sx);
            x1 = std::max(x1, sx);
            y0 = std::min(y0, sy);
            y1 = std::max(y1, sy);
        }
    }
    // Four texels more: a raw image's pixel that rounding leaves out of the cells still samples
    // only clear texels (see ImageParts).
    x0 = std::max(0.0f, std::floor(x0) - 4);
    y0 = std::max(0.0f, std::floor(y0) - 4);
    x1 = std::min(float(w), std::ceil(x1) + 4);
    y1 = std::min(float(h), std::ceil(y1) + 4);
    out = {x0, y0, std::max(0.0f, x1 - x0), std::max(0.0f, y1 - y0)};
    return true;
}

}  // namespace

// What this camera leaves drawn in its target: a whole clear to transparent starts afresh, and
// each mesh it sees adds its projected box; anything else (an opaque clear, lines, particles, the
// blur, a part of the target) counts as everywhere.
void GlRenderer::NoteDrawn(GpuTarget& target, const Camera& cam, const Mat4& viewProj, int x, int y, int w,
                           int h, bool blur) {
    const bool whole = x == 0 && y == 0 && w == target.width && h == target.height;
    if (cam.clearFlags == CameraClear::SolidColor || blur) {
        if (!whole || blur || cam.backgroundColor.a > 0) {
            target.anywhere = true;
            return;
        }
        std::fill(std::begin(target.drawn), std::end(target.drawn), 0u);
        target.anywhere = false;
    }
    if (target.anywhere) {
        return;
    }
    for (const LineRenderer* line : RenderLists::Lines().Items()) {
        if (((1u << line->GetGameObject()->Layer()) & cam.cullingMask) != 0 && line->points.size() >= 2) {
            target.anywhere = true;
            return;
        }
    }
    for (const ParticleBurst* burst : RenderLists::Particles().Items()) {
        if (((1u << burst->GetGameObject()->Layer()) & cam.cullingMask) != 0 && !burst->Particles().empty()) {
            target.anywhere = true;
            return;
        }
    }
    for (const Item& it : items_) {
        if ((it.layerBit & cam.cullingMask) == 0 || OutsideView(*it.mesh, it.data, viewProj)) {
            continue;
        }
        UiRect box;
        if (!ProjectedBox(*it.mesh, it.data, viewProj, w, h, box)) {
            target.anywhere = true;
            return;
        }
        if (box.width > 0 && box.height > 0) {
            target.Mark({box.x + float(x), box.y + float(y), box.width, box.height});
        }
    }
}

void GlRenderer::RenderCamera(Camera& cam) {
    GLuint fbo = 0;
    Vec2 size = cam.TargetSize();
    if (cam.targetTexture) {
        fbo = TargetFor(cam.targetTexture).fbo.Id();
    } else {
        size = {float(window_.DrawableWidth()), float(window_.DrawableHeight())};
    }
    ScreenRect r{cam.rect.x * size.x, cam.rect.y * size.y, cam.rect.width * size.x, cam.rect.height * size.y};
    int x = static_cast<int>(std::lround(r.x)), y = static_cast<int>(std::lround(r.y));
    int w = std::max(1, static_cast<int>(std::lround(r.width))),
        h = std::max(1, static_cast<int>(std::lround(r.height)));
    bool blur = cam.IsBlurEnabled();
    if (blur) {
        EnsureOffscreen(blurScene_, w, h, true);
        glBindFramebuffer(GL_FRAMEBUFFER, blurScene_.fbo.Id());
        glViewport(0, 0, w, h);
        glDisable(GL_SCISSOR_TEST);
    } else {
        glBindFramebuffer(GL_FRAMEBUFFER, fbo);
        glViewport(x, y, w, h);
        // A scissored clear is a drawn quad on llvmpipe; a whole-target clear is a fast fill.
        bool whole = x == 0 && y == 0 && w == int(size.x) && h == int(size.y);
        if (whole) {
            glDisable(GL_SCISSOR_TEST);
        } else {
            glEnable(GL_SCISSOR_TEST);
            glScissor(x, y, w, h);
        }
    }
    glDepthMask(GL_TRUE);
    if (cam.clearFlags == CameraClear::SolidColor || blur) {
        Color c = cam.backgroundColor;
        glClearColor(c.r, c.g, c.b, c.a);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
    } else if (cam.clearFlags == CameraClear::DepthOnly) {
        glClear(GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
    }
    Mat4 viewProj = cam.ProjectionMatrix() * cam.WorldToCameraMatrix();
    if (cam.targetTexture) {
        NoteDrawn(TargetFor(cam.targetTexture), cam, viewProj, x, y, w, h, blur);
    }
    DrawMeshes(cam, viewProj);
    DrawSprites(cam, viewProj);
    glDisable(GL_SCISSOR_TEST);
    if (blur) {
        Blur(cam, fbo, x, y, w, h);
    }
}

const GlRenderer::UiProgramSlot& GlRenderer::UiProgramFor(int features) {
    if (features & kUiMask) {
        features = kUiShape | kUiTextured | kUiGlyphs | kUiMask;  // The mask is rare: one program.
    }
    UiProgramSlot& slot = uiPrograms_[features];
    if (!slot.tried) {
        slot.tried = true;
        std::string defines = fmt::format(
            "#define SHAPE {}\n#define TEXTURED {}\n#define GLYPHS {}\n#define RADIAL {}\n#define MASK {}\n",
            int((features & kUiShape) != 0), int((features & kUiTextured) != 0),
            int((features & kUiGlyphs) != 0), int((features & kUiRadial) != 0),
            int((features & kUiMask) != 0));
        Result<GlProgram> p =
            Compile("ui", shaders::kUiVertex, shaders::kUiFragment, window_.IsGles(), defines);
        if (!p) {
            ENG_LOG_ERROR("render", "{}", p.error().message);
        } else {
            slot.program = std::move(*p);
            GLuint id = slot.program.Id();
            slot.screen = glGetUniformLocation(id, "u_screen");
            slot.texture = glGetUniformLocation(id, "u_texture");
            slot.glyphs = glGetUniformLocation(id, "u_glyphs");
            slot.maskPoint = glGetUniformLocation(id, "u_point");
            slot.maskHole = glGetUniformLocation(id, "u_hole");
        }
    }
    if (slot.program.Id() == 0 && features != (kUiShape | kUiTextured | kUiGlyphs | (features & kUiRadial))) {
        return UiProgramFor(kUiShape | kUiTextured | kUiGlyphs | (features & kUiRadial));
    }
    return slot;
}

namespace {

bool Whole(float v) {
    return std::abs(v - std::round(v)) < 1e-3f;
}

// One UI quad as the fragment shader sees it: its corners are bottom-left, bottom-right,
// top-right, top-left, and local coordinates map to the screen by a scale and an offset when the
// quad is axis-aligned.
struct QuadView {
    UiVertex* v;
    bool aligned = false;
    float sx = 1, sy = 1;  // Screen pixels per local unit.

    explicit QuadView(UiVertex* corners) : v(corners) {
        aligned = v[0].y == v[1].y && v[2].y == v[3].y && v[0].x == v[3].x && v[1].x == v[2].x &&
                  v[1].localX != v[0].localX && v[3].localY != v[0].localY;
        if (aligned) {
            sx = (v[1].x - v[0].x) / (v[1].localX - v[0].localX);
            sy = (v[3].y - v[0].y) / (v[3].localY - v[0].localY);
        }
    }
    float X(float local) const { return v[0].x + (local - v[0].localX) * sx; }
    float Y(float local) const { return v[0].y + (local - v[0].localY) * sy; }
    // The screen rectangle of a local one (x0..x1, y0..y1), whatever the signs of the scale.
    UiRect Screen(float x0, float y0, float x1, float y1) const {
        float a = X(x0), b = X(x1), c = Y(y0), d = Y(y1);
        return {std::min(a, b), std::min(c, d), std::abs(b - a), std::abs(d - c)};
    }
    float Area() const {
        float x0 = std::min({v[0].x, v[1].x, v[2].x, v[3].x}),
              x1 = std::max({v[0].x, v[1].x, v[2].x, v[3].x});
        float y0 = std::min({v[0].y, v[1].y, v[2].y, v[3].y}),
              y1 = std::max({v[0].y, v[1].y, v[2].y, v[3].y});
        return (x1 - x0) * (y1 - y0);
    }
};

// What the quad needs of the shader. A square-cornered, hard-edged quad whose edges lie on whole
// pixels (at no magnification) covers each pixel it touches fully, so it needs no distance; a
// padded solid shape of that kind is cut to its own rectangle, which draws the same pixels.
int QuadFeatures(QuadView& q) {
    UiVertex* v = q.v;
    if (v[0].mode > 1.5f) {
        return kUiGlyphs;
    }
    int f = v[0].mode > 0.5f ? kUiTextured : 0;
    if (v[0].fillAmount < 1.0f) {
        return f | kUiRadial | kUiShape;
    }
    if (v[0].radius != 0 || v[0].outline != 0 || v[0].softness != 0 || !q.aligned ||
        std::abs(q.sx) > 1.0001f || std::abs(q.sy) > 1.0001f) {
        return f | kUiShape;
    }
    const float hw = v[0].halfW, hh = v[0].halfH;
    const UiRect r = q.Screen(-hw, -hh, hw, hh);
    if (!Whole(r.x) || !Whole(r.y) || !Whole(r.x + r.width) || !Whole(r.y + r.height)) {
        return f | kUiShape;
    }
    const bool padded = std::abs(v[0].localX) > hw + 1e-4f || std::abs(v[0].localY) > hh + 1e-4f;
    if (padded) {
        if (f != 0 || v[1].color != v[0].color || v[2].color != v[0].color || v[3].color != v[0].color) {
            return f | kUiShape;  // A gradient would shift with the corners.
        }
        const float xs[4] = {-hw, hw, hw, -hw}, ys[4] = {-hh, -hh, hh, hh};
        float x[4], y[4];  // The map reads corner 0, so every corner is placed before any moves.
        for (int i = 0; i < 4; ++i) {
            x[i] = std::round(q.X(xs[i]));
            y[i] = std::round(q.Y(ys[i]));
        }
        for (int i = 0; i < 4; ++i) {
            v[i].x = x[i];
            v[i].y = y[i];
            v[i].localX = xs[i];
            v[i].localY = ys[i];
        }
    }
    return f;
}

// Relative cost per pixel of a program with these features on llvmpipe, and of one more draw.
float PixelCost(int f) {
    return 1.0f + ((f & kUiShape) ? 1.0f : 0) + ((f & kUiTextured) ? 0.8f : 0) +
           ((f & kUiGlyphs) ? 0.6f : 0) + ((f & kUiRadial) ? 0.5f : 0);
}
constexpr float kDrawCost = 20000;

// Where an opaque solid shape hides whatever was drawn before it: inside by t (local units) every
// pixel is its fill colour alone (the soft edge and outline lie outside), at full alpha. The larger
// arm of the cross that avoids the corners, a pixel inside for rounding, on whole pixels.
bool HiddenUnder(const QuadView& q, UiRect& out) {
    const UiVertex* v = q.v;
    const uint32_t opaque = 0xFF000000u;
    if (v[0].mode > 0.5f || v[0].fillAmount < 1.0f || !q.aligned ||
        (v[0].color & v[1].color & v[2].color & v[3].color & opaque) != opaque) {
        return false;
    }
    const float t = std::max(v[0].softness > 0.5f ? v[0].softness * 0.5f : 0.5f, 0.5f + v[0].outline);
    const float c = std::max(v[0].radius, t), hw = v[0].halfW, hh = v[0].halfH;
    const UiRect a = q.Screen(-hw + t, -hh + c, hw - t, hh - c),
                 b = q.Screen(-hw + c, -hh + t, hw - c, hh - t);
    const UiRect& r = a.width * a.height >= b.width * b.height ? a : b;
    const float x0 = std::ceil(r.x + 1), y0 = std::ceil(r.y + 1), x1 = std::floor(r.x + r.width - 1),
                y1 = std::floor(r.y + r.height - 1);
    if (x1 <= x0 || y1 <= y0 || -hw + t >= hw - t || -hh + t >= hh - t) {
        return false;
    }
    out = {x0, y0, x1 - x0, y1 - y0};
    return true;
}

constexpr float kHiddenMinArea = 16384;  // Smaller savings do not pay for the extra quads.

}  // namespace

// The screen rectangles a raw image's quad must draw: only where its target holds something, since
// elsewhere every texel is clear and the shader discards the pixel. Empty when nothing is drawn;
// the quad's own box when the target may hold anything or the quad is not a plain straight image.
void GlRenderer::ImageParts(const UiVertex* v, const GpuTarget* target, std::vector<UiRect>& out) const {
    out.clear();
    QuadView q(const_cast<UiVertex*>(v));
    const float qx0 = std::min(v[0].x, v[2].x), qx1 = std::max(v[0].x, v[2].x);
    const float qy0 = std::min(v[0].y, v[2].y), qy1 = std::max(v[0].y, v[2].y);
    const bool plain = v[0].mode > 0.5f && v[0].mode < 1.5f && v[0].fillAmount >= 1.0f && v[0].radius == 0 &&
                       v[0].outline == 0 && v[0].softness == 0 && q.aligned && v[1].u != v[0].u &&
                       v[3].v != v[0].v;
    if (target == nullptr || target->anywhere || !plain) {
        if (!q.aligned) {
            float x0 = v[0].x, x1 = v[0].x, y0 = v[0].y, y1 = v[0].y;
            for (int i = 1; i < 4; ++i) {
                x0 = std::min(x0, v[i].x);
                x1 = std::max(x1, v[i].x);
                y0 = std::min(y0, v[i].y);
                y1 = std::max(y1, v[i].y);
            }
            out.push_back({x0, y0, x1 - x0, y1 - y0});
        } else {
            out.push_back({qx0, qy0, qx1 - qx0, qy1 - qy0});
        }
        return;
    }
    // Texels to screen: u and x, v and y are linear along the quad's edges.
    const float dxdu = (v[1].x - v[0].x) / (v[1].u - v[0].u), dydv = (v[3].y - v[0].y) / (v[3].v - v[0].v);
    // A pixel left out by the rounding below lies within a pixel of the cells; the marks reach four
    // texels past what was drawn, and the filter reads one texel about its point: enough up to three
    // texels a pixel, one cell more up to a cell's width, and beyond that the quad draws whole.
    constexpr int kCells = GpuTarget::kCells;
    const float texelsPerPixel =
        std::max(float(target->width) / std::abs(dxdu), float(target->height) / std::abs(dydv));
    uint32_t grid[kCells];
    std::copy(std::begin(target->drawn), std::end(target->drawn), grid);
    if (texelsPerPixel > float(target->width) / kCells - 1 ||
        texelsPerPixel > float(target->height) / kCells - 1) {
        out.push_back({qx0, qy0, qx1 - qx0, qy1 - qy0});
        return;
    }
    if (texelsPerPixel > 3) {
        for (int r = 0; r < kCells; ++r) {
            const uint32_t row = target->drawn[r] | (r > 0 ? target->drawn[r - 1] : 0) |
                                 (r + 1 < kCells ? target->drawn[r + 1] : 0);
            grid[r] = row | (row << 1) | (row >> 1);
        }
    }
    // Runs of cells in a row, joined with the same run in the row below; every edge is placed by
    // one rule, so neighbouring parts share it exactly and no pixel is drawn twice.
    struct Part {
        int c0, c1, r0, r1;  // Cells, inclusive.
    };
    std::vector<Part> found;
    for (int r = 0; r < kCells; ++r) {
        for (int c = 0; c < kCells;) {
            if ((grid[r] >> c & 1u) == 0) {
                ++c;
                continue;
            }
            int e = c;
            while (e + 1 < kCells && (grid[r] >> (e + 1) & 1u) != 0) {
                ++e;
            }
            auto below = std::find_if(found.begin(), found.end(),
                                      [&](const Part& p) { return p.c0 == c && p.c1 == e && p.r1 == r - 1; });
            if (below != found.end()) {
                below->r1 = r;
            } else {
                found.push_back({c, e, r, r});
            }
            c = e + 1;
        }
    }
    const float cw = 1.0f / kCells;  // Of the texture's width and height, in u and v.
    auto X = [&](int c) {
        return std::clamp(std::floor(v[0].x + (float(c) * cw - v[0].u) * dxdu), qx0, qx1);
    };
    auto Y = [&](int r) {
        return std::clamp(std::floor(v[0].y + (float(r) * cw - v[0].v) * dydv), qy0, qy1);
    };
    for (const Part& p : found) {
        const float a = X(p.c0), b = X(p.c1 + 1), c = Y(p.r0), d = Y(p.r1 + 1);
        const float x0 = std::min(a, b), x1 = std::max(a, b), y0 = std::min(c, d), y1 = std::max(c, d);
        if (x1 > x0 && y1 > y0) {
            out.push_back({x0, y0, x1 - x0, y1 - y0});
        }
    }
}

void GlRenderer::DrawUi(uint32_t boundary, UiPrefix prefix) {
    const std::vector<UiBatch>& batches = ui_.Batches();
    int sw = window_.DrawableWidth(), sh = window_.DrawableHeight();
    if (batches.empty()) {
        if (prefix == UiPrefix::kDrawAndKeep) {
            KeepLayer(sw, sh);
        }
        return;
    }
    uiScratch_ = ui_.Vertices();
    // Resolve each batch's texture and merge neighbours that end up on the same GL texture.
    struct Merged {
        GLuint texture;
        bool clipped;
        UiRect clip;
        const Material* material;  // Null: the plain look.
        float unitPx;
        uint32_t firstIndex, indexCount;
        const GpuTarget* target;  // The raw image's target, if any.
    };
    std::vector<Merged> merged;
    const std::vector<uint32_t>& indices = ui_.Indices();
    // A batch that holds the boundary is drawn as two, so the kept layer ends between them.
    auto add = [&](const UiBatch& b, uint32_t firstIndex, uint32_t indexCount) {
        GLuint tex = 0;
        const GpuTarget* target = nullptr;
        if (b.texture) {
            const GpuTexture& g = UiTexture(b.texture);
            tex = g.id;
            if (g.atlased && indexCount > 0) {
                // The batch's vertices are a contiguous range: quads are appended in order.
                uint32_t lo = indices[firstIndex], hi = lo;
                for (uint32_t k = firstIndex; k < firstIndex + indexCount; ++k) {
                    lo = std::min(lo, indices[k]);
                    hi = std::max(hi, indices[k]);
                }
                const float inv = 1.0f / float(kAtlasPage);
                for (uint32_t v = lo; v <= hi; ++v) {
                    UiVertex& vx = uiScratch_[v];
                    if (vx.mode > 0.5f && vx.mode < 1.5f) {
                        // Half a texel inside the sprite's edge, so filtering never reads the gap.
                        vx.u = (g.x + 0.5f + vx.u * (g.w - 1)) * inv;
                        vx.v = (g.y + 0.5f + vx.v * (g.h - 1)) * inv;
                    }
                }
            }
        } else if (b.renderTexture) {
            target = &TargetFor(b.renderTexture);
            tex = target->color.Id();
        }
        // Only the mask is a UI material the renderer knows; any other draws the plain look.
        const Material* material =
            b.material && b.material->Shader() == kUiMaskShader ? b.material.get() : nullptr;
        if (b.material && material == nullptr) {
            ENG_LOG_WARN_EVERY(5.0, "render", "UI material shader '{}' is unknown; drawn plain",
                               b.material->Shader());
        }
        bool sameClip =
            !merged.empty() && merged.back().clipped == b.clipped && merged.back().material == material &&
            (material == nullptr || merged.back().unitPx == b.materialUnitPx) &&
            (!b.clipped ||
             (merged.back().clip.x == b.clip.x && merged.back().clip.y == b.clip.y &&
              merged.back().clip.width == b.clip.width && merged.back().clip.height == b.clip.height));
        if (sameClip && firstIndex != boundary &&
            (tex == 0 || merged.back().texture == 0 || merged.back().texture == tex) &&
            merged.back().firstIndex + merged.back().indexCount == firstIndex) {
            merged.back().indexCount += indexCount;
            if (merged.back().texture == 0) {
                merged.back().texture = tex;
                merged.back().target = target;
            }
        } else {
            merged.push_back(
                {tex, b.clipped, b.clip, material, b.materialUnitPx, firstIndex, indexCount, target});
        }
    };
    for (const UiBatch& b : batches) {
        if (boundary > b.firstIndex && boundary < b.firstIndex + b.indexCount) {
            add(b, b.firstIndex, boundary - b.firstIndex);
            add(b, boundary, b.firstIndex + b.indexCount - boundary);
        } else {
            add(b, b.firstIndex, b.indexCount);
        }
    }
    // Quads from this one on are drawn every frame; a shape among them must not cut a hole into the
    // kept layer, which outlives it.
    const uint32_t liveQuad = boundary < indices.size() ? indices[boundary] / 4 : UINT32_MAX;
    // Each merged batch becomes runs of quads drawn by the cheapest program that serves them all
    // (a new run where a draw call costs less than giving the run features it does not need).
    struct Run {
        size_t merged;
        int features;
        uint32_t firstIndex, indexCount;
        float area;
    };
    std::vector<Run> runs;
    // Large opaque shapes, and the rectangles of earlier quads they hide: a large solid quad drawn
    // before one is drawn as the strips around what it hides, which llvmpipe then never blends.
    struct Hider {
        uint32_t quad;
        UiRect rect;
    };
    std::vector<Hider> hiders;
    for (const Merged& m : merged) {
        for (uint32_t k = m.firstIndex; k < m.firstIndex + m.indexCount && m.material == nullptr; k += 6) {
            UiRect r;
            if (HiddenUnder(QuadView(&uiScratch_[size_t(indices[k] / 4) * 4]), r)) {
                if (m.clipped) {
                    const float x0 = std::max(r.x, std::floor(m.clip.x)),
                                y0 = std::max(r.y, std::floor(m.clip.y));
                    const float x1 = std::min(r.x + r.width, std::floor(m.clip.x) + std::ceil(m.clip.width));
                    const float y1 =
                        std::min(r.y + r.height, std::floor(m.clip.y) + std::ceil(m.clip.height));
                    r = {x0, y0, std::max(0.0f, x1 - x0), std::max(0.0f, y1 - y0)};
                }
                if (r.width * r.height >= kHiddenMinArea) {
                    hiders.push_back({indices[k] / 4, r});
                }
            }
        }
    }
    uiIndices_.clear();
    uiIndices_.reserve(indices.size());
    std::vector<UiRect> parts;
    for (size_t mi = 0; mi < merged.size(); ++mi) {
        const Merged& m = merged[mi];
        for (uint32_t k = m.firstIndex; k < m.firstIndex + m.indexCount; k += 6) {
            const uint32_t quad = indices[k] / 4;
            QuadView q(&uiScratch_[size_t(quad) * 4]);
            const int f = QuadFeatures(q) | (m.material != nullptr ? kUiMask : 0);
            float area = q.Area();
            const auto first = static_cast<uint32_t>(uiIndices_.size());
            const UiVertex* v = q.v;
            bool split = false;
            // Only quads that need no distance: a strip interpolates the local position from its own
            // corners, which can move a soft or rounded edge's coverage by a rounding step.
            if (f == 0 && q.aligned && area >= kHiddenMinArea && v[1].color == v[0].color &&
                v[2].color == v[0].color && v[3].color == v[0].color) {
                const float bx0 = std::min(v[0].x, v[2].x), bx1 = std::max(v[0].x, v[2].x);
                const float by0 = std::min(v[0].y, v[2].y), by1 = std::max(v[0].y, v[2].y);
                UiRect hole{};
                float best = 0;
                for (const Hider& h : hiders) {
                    if (h.quad <= quad || (quad < liveQuad && h.quad >= liveQuad)) {
                        continue;
                    }
                    const float x0 = std::max(bx0, h.rect.x), x1 = std::min(bx1, h.rect.x + h.rect.width);
                    const float y0 = std::max(by0, h.rect.y), y1 = std::min(by1, h.rect.y + h.rect.height);
                    if (x1 > x0 && y1 > y0 && (x1 - x0) * (y1 - y0) > best) {
                        best = (x1 - x0) * (y1 - y0);
                        hole = {x0, y0, x1 - x0, y1 - y0};
                    }
                }
                if (best >= kHiddenMinArea && best >= area * 0.25f) {
                    // The strips below, above, left and right of the hole; shared edges are the same
                    // numbers, so every pixel outside it is still drawn exactly once.
                    const float hx0 = hole.x, hx1 = hole.x + hole.width, hy0 = hole.y,
                                hy1 = hole.y + hole.height;
                    const UiRect strips[4] = {{bx0, by0, bx1 - bx0, hy0 - by0},
                                              {bx0, hy1, bx1 - bx0, by1 - hy1},
                                              {bx0, hy0, hx0 - bx0, hy1 - hy0},
                                              {hx1, hy0, bx1 - hx1, hy1 - hy0}};
                    const UiVertex corner = v[0];
                    const float sx = q.sx, sy = q.sy;
                    area -= best;
                    split = true;
                    for (const UiRect& r : strips) {
                        if (r.width <= 0 || r.height <= 0) {
                            continue;
                        }
                        const auto base = static_cast<uint32_t>(uiScratch_.size());
                        const float xs[4] = {r.x, r.x + r.width, r.x + r.width, r.x};
                        const float ys[4] = {r.y, r.y, r.y + r.height, r.y + r.height};
                        for (int i = 0; i < 4; ++i) {
                            UiVertex p = corner;
                            p.x = xs[i];
                            p.y = ys[i];
                            p.localX = corner.localX + (xs[i] - corner.x) / sx;
                            p.localY = corner.localY + (ys[i] - corner.y) / sy;
                            uiScratch_.push_back(p);
                        }
                        uiIndices_.insert(uiIndices_.end(),
                                          {base, base + 1, base + 2, base, base + 2, base + 3});
                    }
                }
            }
            if (!split && m.target != nullptr && (f & kUiTextured) != 0) {
                ImageParts(v, m.target, parts);
                const bool whole = parts.size() == 1 && parts[0].x <= std::min(v[0].x, v[2].x) &&
                                   parts[0].width >= std::abs(v[2].x - v[0].x) &&
                                   parts[0].y <= std::min(v[0].y, v[2].y) &&
                                   parts[0].height >= std::abs(v[2].y - v[0].y);
                if (!whole) {
                    // Each part a quad of its own, its texture and local places read off the quad's.
                    split = true;
                    area = 0;
                    const UiVertex corner = v[0];
                    const float dudx = (v[1].u - v[0].u) / (v[1].x - v[0].x),
                                dvdy = (v[3].v - v[0].v) / (v[3].y - v[0].y);
                    for (const UiRect& r : parts) {
                        area += r.width * r.height;
                        const auto base = static_cast<uint32_t>(uiScratch_.size());
                        const float xs[4] = {r.x, r.x + r.width, r.x + r.width, r.x};
                        const float ys[4] = {r.y, r.y, r.y + r.height, r.y + r.height};
                        for (int i = 0; i < 4; ++i) {
                            UiVertex p = corner;
                            p.x = xs[i];
                            p.y = ys[i];
                            p.u = corner.u + (xs[i] - corner.x) * dudx;
                            p.v = corner.v + (ys[i] - corner.y) * dvdy;
                            p.localX = corner.localX + (xs[i] - corner.x) / q.sx;
                            p.localY = corner.localY + (ys[i] - corner.y) / q.sy;
                            uiScratch_.push_back(p);
                        }
                        uiIndices_.insert(uiIndices_.end(),
                                          {base, base + 1, base + 2, base, base + 2, base + 3});
                    }
                }
            }
            if (!split) {
                uiIndices_.insert(uiIndices_.end(), indices.begin() + k, indices.begin() + k + 6);
            }
            const auto count = static_cast<uint32_t>(uiIndices_.size()) - first;
            if (count == 0) {
                continue;
            }
            if (!runs.empty() && runs.back().merged == mi) {
                Run& r = runs.back();
                const int both = r.features | f;
                const float joined = PixelCost(both) * (r.area + area) - PixelCost(r.features) * r.area;
                if (both == r.features || joined <= kDrawCost + PixelCost(f) * area) {
                    r.features = both;
                    r.indexCount += count;
                    r.area += area;
                } else {
                    runs.push_back({mi, f, first, count, area});
                }
            } else {
                runs.push_back({mi, f, first, count, area});
            }
        }
    }
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glViewport(0, 0, sw, sh);
    glDisable(GL_CULL_FACE);
    glDisable(GL_SCISSOR_TEST);
    glDisable(GL_DEPTH_TEST);
    glEnable(GL_BLEND);
    glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    glActiveTexture(GL_TEXTURE1);
    glBindTexture(GL_TEXTURE_2D, glyphs_.Id());
    glActiveTexture(GL_TEXTURE0);
    glBindVertexArray(uiVao_.Id());
    glBindBuffer(GL_ARRAY_BUFFER, uiVbo_.Id());
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(uiScratch_.size() * sizeof(UiVertex)),
                 uiScratch_.data(), GL_STREAM_DRAW);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(uiIndices_.size() * sizeof(uint32_t)),
                 uiIndices_.data(), GL_STREAM_DRAW);
    size_t current = SIZE_MAX;
    GLuint program = 0;
    bool kept = prefix != UiPrefix::kDrawAndKeep;
    auto keep = [&] {
        glDisable(GL_SCISSOR_TEST);
        KeepLayer(sw, sh);
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        glBindVertexArray(uiVao_.Id());
        glActiveTexture(GL_TEXTURE0);
        current = SIZE_MAX;  // The scissor and the texture are set again.
        kept = true;
    };
    for (const Run& r : runs) {
        const Merged& m = merged[r.merged];
        const bool live = m.firstIndex >= boundary;
        if (!live && prefix == UiPrefix::kSkip) {
            continue;
        }
        if (live && !kept) {
            keep();
        }
        if (r.merged != current) {
            current = r.merged;
            if (m.clipped) {
                glEnable(GL_SCISSOR_TEST);
                glScissor(static_cast<GLint>(std::floor(m.clip.x)), static_cast<GLint>(std::floor(m.clip.y)),
                          static_cast<GLsizei>(std::ceil(m.clip.width)),
                          static_cast<GLsizei>(std::ceil(m.clip.height)));
            } else {
                glDisable(GL_SCISSOR_TEST);
            }
            glBindTexture(GL_TEXTURE_2D, m.texture != 0 ? m.texture : white_.Id());
        }
        const UiProgramSlot& p = UiProgramFor(r.features);
        if (p.program.Id() != program) {
            program = p.program.Id();
            glUseProgram(program);
            glUniform2f(p.screen, float(sw), float(sh));
            glUniform1i(p.texture, 0);
            glUniform1i(p.glyphs, 1);
        }
        if (m.material != nullptr) {
            // A radial fill under the mask draws whole: the two never meet in one image.
            const Vec4 point = m.material->GetVector("_Point");
            glUniform2f(p.maskPoint, point.x, point.y);
            glUniform2f(p.maskHole, m.material->GetFloat("_Radius") * m.unitPx,
                        m.material->GetFloat("_Softness") * m.unitPx);
        }
        glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(r.indexCount), GL_UNSIGNED_INT,
                       reinterpret_cast<void*>(size_t(r.firstIndex) * sizeof(uint32_t)));
        ++stats_.drawCalls;
        stats_.triangles += static_cast<int>(r.indexCount / 3);
    }
    glDisable(GL_SCISSOR_TEST);
    if (!kept) {
        keep();
    }
    stats_.uiBatches = static_cast<int>(merged.size());
    glDisable(GL_BLEND);
    glBindVertexArray(0);
}

namespace {

template <typename T>
void Put(std::vector<uint8_t>& key, const T& value) {
    static_assert(std::is_trivially_copyable_v<T>);
    const auto* p = reinterpret_cast<const uint8_t*>(&value);
    key.insert(key.end(), p, p + sizeof(T));
}
void PutBytes(std::vector<uint8_t>& key, const void* data, size_t size) {
    const auto* p = static_cast<const uint8_t*>(data);
    key.insert(key.end(), p, p + size);
}

// Keeping and restoring the layer costs about one plain pass over the screen: worth it only when
// what it replaces covers more.
constexpr float kLayerWorth = 1.25f;

}  // namespace

// The first quad drawn anew every frame: a raw image's (its camera may have drawn something else
// into it), or any under a material (its values are read at draw time). The list's size: none.
uint32_t GlRenderer::UiBoundary() const {
    const std::vector<UiVertex>& verts = ui_.Vertices();
    const std::vector<uint32_t>& indices = ui_.Indices();
    for (const UiBatch& b : ui_.Batches()) {
        if (b.material) {
            return b.firstIndex;
        }
        if (b.renderTexture) {
            for (uint32_t k = b.firstIndex; k < b.firstIndex + b.indexCount; k += 6) {
                const float mode = verts[indices[k]].mode;
                if (mode > 0.5f && mode < 1.5f) {
                    return k;
                }
            }
        }
    }
    return static_cast<uint32_t>(indices.size());
}

// Everything the screen cameras' pictures depend on, appended to key; false when the scene moves on
// its own from frame to frame (particles, the shine band's sweep).
bool GlRenderer::SceneKey(const std::vector<Camera*>& screenCameras, std::vector<uint8_t>& key) {
    uint32_t masks = 0;
    std::vector<Mat4> viewProjs;
    for (const Camera* c : screenCameras) {
        const Mat4 viewProj = c->ProjectionMatrix() * c->WorldToCameraMatrix();
        viewProjs.push_back(viewProj);
        Put(key, viewProj);
        Put(key, c->GetTransform()->Position());
        Put(key, c->GetTransform()->Forward());
        Put(key, c->rect);
        Put(key, c->clearFlags);
        Put(key, c->backgroundColor);
        Put(key, c->cullingMask);
        Put(key, c->orthographic);
        Put(key, c->IsBlurEnabled());
        Put(key, c->blurRadiusPx);
        masks |= c->cullingMask;
    }
    for (const Item& it : items_) {
        bool seen = false;
        for (size_t c = 0; c < screenCameras.size() && !seen; ++c) {
            seen = (it.layerBit & screenCameras[c]->cullingMask) != 0 &&
                   !OutsideView(*it.mesh, it.data, viewProjs[c]);
        }
        if (!seen) {
            continue;
        }
        if ((it.variant == kRim || it.variant == kRimTextured) && it.data.params[1] != 0) {
            return false;
        }
        Put(key, it.mesh->generation);
        Put(key, it.textureSerial);
        Put(key, it.variant);
        Put(key, it.layerBit);
        Put(key, it.data);
    }
    for (const ParticleBurst* burst : RenderLists::Particles().Items()) {
        if (((1u << burst->GetGameObject()->Layer()) & masks) != 0 && !burst->Particles().empty()) {
            return false;
        }
    }
    for (const LineRenderer* line : RenderLists::Lines().Items()) {
        if (((1u << line->GetGameObject()->Layer()) & masks) == 0) {
            continue;
        }
        for (size_t i = 0; i < line->points.size(); ++i) {
            Put(key, line->WorldPoint(i));
        }
        Put(key, line->points.size());
        Put(key, line->startWidth);
        Put(key, line->endWidth);
        Put(key, line->startColor);
        Put(key, line->endColor);
    }
    if (Light* light = Light::Main()) {
        Put(key, light->Direction());
        Put(key, light->color);
        Put(key, light->intensity);
    }
    Put(key, RenderSettings::AmbientLight());
    return true;
}

void GlRenderer::KeepLayer(int w, int h) {
    EnsureOffscreen(layer_, w, h, false);
    glDisable(GL_SCISSOR_TEST);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, layer_.fbo.Id());
    glBlitFramebuffer(0, 0, w, h, 0, 0, w, h, GL_COLOR_BUFFER_BIT, GL_NEAREST);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
}

// A plain copy in one draw: cheaper on llvmpipe than a blit, which samples through a filter.
void GlRenderer::RestoreLayer(const std::vector<UiRect>& rects) {
    std::vector<float> xy;
    xy.reserve(rects.size() * 12);
    for (const UiRect& r : rects) {
        const float x0 = r.x, y0 = r.y, x1 = r.x + r.width, y1 = r.y + r.height;
        xy.insert(xy.end(), {x0, y0, x1, y0, x1, y1, x0, y0, x1, y1, x0, y1});
    }
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glViewport(0, 0, layer_.width, layer_.height);
    glDisable(GL_SCISSOR_TEST);
    glDisable(GL_BLEND);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_CULL_FACE);
    glUseProgram(layerProgram_.Id());
    glUniform2f(lScreen_, float(layer_.width), float(layer_.height));
    glUniform1i(lLayer_, 0);
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, layer_.color.Id());
    glBindVertexArray(layerVao_.Id());
    glBindBuffer(GL_ARRAY_BUFFER, layerVbo_.Id());
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(xy.size() * sizeof(float)), xy.data(),
                 GL_STREAM_DRAW);
    glDrawArrays(GL_TRIANGLES, 0, static_cast<GLsizei>(xy.size() / 2));
    ++stats_.drawCalls;
    stats_.triangles += static_cast<int>(rects.size() * 2);
    glBindVertexArray(0);
}

void GlRenderer::RenderFrame() {
    stats_ = {};
    if (++frame_ % 60 == 0) {
        Sweep();
    }
    const int sw = window_.DrawableWidth(), sh = window_.DrawableHeight();
    Screen::SetSize(sw, sh);
    GatherScene();
    std::vector<Camera*> cams = Camera::AllCameras();
    const auto screenCams = std::stable_partition(
        cams.begin(), cams.end(), [](const Camera* c) { return c->targetTexture != nullptr; });
    bool screenCleared = false;
    for (Camera* c : cams) {
        screenCleared = screenCleared || (!c->targetTexture && c->clearFlags == CameraClear::SolidColor &&
                                          c->rect.width >= 1 && c->rect.height >= 1);
    }
    // The atlas may have grown while the UI was recorded this frame.
    UploadGlyphs();

    // The frame's key: the screen's size, the scene, and the UI before its first live quad.
    const uint32_t boundary = UiBoundary();
    float covered = screenCams != cams.end() ? float(sw) * float(sh) : 0.0f;
    uint32_t lastVertex = 0;
    const std::vector<uint32_t>& indices = ui_.Indices();
    const std::vector<UiVertex>& verts = ui_.Vertices();
    for (uint32_t k = 0; k < boundary; k += 6) {
        const uint32_t quad = indices[k] / 4;
        covered += QuadView(const_cast<UiVertex*>(&verts[size_t(quad) * 4])).Area();
        lastVertex = std::max(lastVertex, quad * 4 + 4);
    }
    frameKey_.clear();
    bool keepable = covered >= kLayerWorth * float(sw) * float(sh);
    if (keepable) {
        Put(frameKey_, sw);
        Put(frameKey_, sh);
        Put(frameKey_, screenCleared);
        Put(frameKey_, GlyphAtlas::Get().generation);
        keepable = SceneKey(std::vector<Camera*>(screenCams, cams.end()), frameKey_);
    }
    if (keepable) {
        for (const UiBatch& b : ui_.Batches()) {
            if (b.firstIndex >= boundary) {
                break;
            }
            Put(frameKey_, b.textureSerial);
            Put(frameKey_, b.clipped);
            Put(frameKey_, b.clip);
            Put(frameKey_, b.firstIndex);
            Put(frameKey_, std::min(b.indexCount, boundary - b.firstIndex));
        }
        PutBytes(frameKey_, indices.data(), size_t(boundary) * sizeof(uint32_t));
        PutBytes(frameKey_, verts.data(), size_t(lastVertex) * sizeof(UiVertex));
    }
    const bool reuse =
        keepable && layerKept_ && frameKey_ == keptKey_ && layer_.width == sw && layer_.height == sh;
    // Kept once the same frame comes twice, so a layer that changes every frame costs no copies.
    const bool keep = keepable && !reuse && frameKey_ == lastKey_;
    lastKey_.swap(frameKey_);
    if (!keepable) {
        lastKey_.clear();
        layerKept_ = false;
    }

    if (!screenCleared && !reuse) {
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        glViewport(0, 0, sw, sh);
        glDisable(GL_SCISSOR_TEST);
        glDepthMask(GL_TRUE);
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    }
    for (auto it = cams.begin(); it != screenCams; ++it) {
        RenderCamera(**it);  // The targets first: the live part's rectangles depend on what they hold.
    }
    // Where the live part draws: each quad's box (a raw image's only where its target holds
    // something), out to whole pixels and one more for safety.
    liveRects_.clear();
    std::vector<UiRect> parts;
    for (const UiBatch& b : ui_.Batches()) {
        const GpuTarget* target = b.renderTexture ? &TargetFor(b.renderTexture) : nullptr;
        for (uint32_t k = std::max(b.firstIndex, boundary); keepable && k < b.firstIndex + b.indexCount;
             k += 6) {
            ImageParts(&verts[size_t(indices[k] / 4) * 4], target, parts);
            for (const UiRect& r : parts) {
                const float x0 = std::max(0.0f, std::floor(r.x) - 1),
                            y0 = std::max(0.0f, std::floor(r.y) - 1);
                const float x1 = std::min(float(sw), std::ceil(r.x + r.width) + 1),
                            y1 = std::min(float(sh), std::ceil(r.y + r.height) + 1);
                if (x1 > x0 && y1 > y0) {
                    liveRects_.push_back({x0, y0, x1 - x0, y1 - y0});
                }
            }
        }
    }
    for (auto it = screenCams; it != cams.end() && !reuse; ++it) {
        RenderCamera(**it);
    }
    if (reuse) {
        if (screenHoldsLayer_ && layer_.width == sw && layer_.height == sh) {
            std::vector<UiRect> damage = lastLiveRects_;
            damage.insert(damage.end(), liveRects_.begin(), liveRects_.end());
            MergeRects(damage);
            RestoreLayer(damage);
        } else {
            RestoreLayer({UiRect{0, 0, float(sw), float(sh)}});
        }
        stats_.uiLayerReused = true;
    }
    DrawUi(boundary, reuse ? UiPrefix::kSkip : keep ? UiPrefix::kDrawAndKeep : UiPrefix::kDraw);
    if (keep) {
        keptKey_ = lastKey_;
        layerKept_ = true;
    }
    screenHoldsLayer_ = reuse || keep;
    lastLiveRects_.swap(liveRects_);
    ui_.Clear();
    if (GLenum err = glGetError(); err != GL_NO_ERROR) {
        ENG_LOG_WARN_EVERY(5.0, "render", "GL error 0x{:x} in frame {}", err, frame_);
    }
}

Result<CapturedImage> GlRenderer::ReadPixels() {
    CapturedImage img;
    img.width = window_.DrawableWidth();
    img.height = window_.DrawableHeight();
    std::vector<uint8_t> raw(size_t(img.width) * size_t(img.height) * 4);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, img.width, img.height, GL_RGBA, GL_UNSIGNED_BYTE, raw.data());
    if (GLenum err = glGetError(); err != GL_NO_ERROR) {
        return Fail(fmt::format("ReadPixels: GL error 0x{:x}", err));
    }
    img.rgba.resize(raw.size());
    size_t row = size_t(img.width) * 4;
    for (int y = 0; y < img.height; ++y) {
        std::memcpy(&img.rgba[size_t(y) * row], &raw[size_t(img.height - 1 - y) * row], row);
    }
    return img;
}

}  // namespace

Result<std::unique_ptr<Renderer>> CreateGlRenderer(Window& window) {
    auto renderer = std::make_unique<GlRenderer>(window);
    if (Result<void> ok = renderer->Init(); !ok) {
        return ok.error();
    }
    return std::unique_ptr<Renderer>(std::move(renderer));
}

}  // namespace eng
