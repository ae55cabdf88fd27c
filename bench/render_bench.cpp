// render_bench: one battle frame through the GL renderer beside a bare GL loop in the same run.
// BM_RenderBattle/N: N toy meshes (seven shapes, a fifth of them outlined rim-shader toys) on the
// table under the top-down orthographic camera, 40 HUD sprites and 12 text runs, 750 x 1334
// offscreen (Mesa llvmpipe), ended with glFinish; counter `draws` is the frame's draw calls.
// BM_RenderBare/N: the same meshes and table with one light, one glDrawElements per object through a
// minimal shader and no HUD: what a frame costs with no engine in the way.
// Both report wall time per frame (the figure that matters) and, as CPU, the time of every thread of
// the process: llvmpipe rasterises on its own threads, so the CPU column is the frame's total work
// and varies less than wall time on a busy machine.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include <GLES3/gl3.h>
#include <benchmark/benchmark.h>

#include "engine/app/Headless.h"
#include "engine/app/Screen.h"
#include "engine/app/Window.h"
#include "engine/audio/Audio.h"
#include "engine/core/GameObject.h"
#include "engine/core/Random.h"
#include "engine/core/World.h"
#include "engine/physics/Physics.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/render/Camera.h"
#include "engine/render/Light.h"
#include "engine/render/Material.h"
#include "engine/render/Mesh.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/Renderer.h"
#include "engine/render/Texture.h"
#include "engine/resources/ComponentRegistry.h"
#include "engine/resources/SceneLoader.h"
#include "engine/storage/PlayerPrefs.h"
#include "game/battle/BirthGold.h"
#include "game/battle/Layers.h"
#include "game/battlefront/BattleComponents.h"
#include "game/battlefront/UnlockToy.h"
#include "game/features/FreeUseUI.h"
#include "game/features/SettleRewardUI.h"
#include "game/gamedata/Configs.h"
#include "game/gamedata/PlayerData.h"
#include "game/shell/UIManager.h"

namespace {

using namespace eng;

constexpr int kWidth = 750;
constexpr int kHeight = 1334;

// What the bare loop needs to draw one object without the engine's renderer. The transform is a
// plain pointer into the scene, so an entry is useless once its game object has been destroyed.
struct Toy {
    std::shared_ptr<const Mesh> mesh;
    Color color;
    Transform* transform;
};

// The window, renderer and scene outlive single benchmarks: a context per case would measure Mesa's
// start-up. Built on first use.
struct Stage {
    // Members are destroyed in reverse order, so the renderer goes before the window it was
    // created from, and both go before the app. Keep this order when adding fields.
    std::unique_ptr<Headless> app;
    std::unique_ptr<Window> window;
    std::unique_ptr<Renderer> renderer;
    Camera* camera = nullptr;
    std::vector<Toy> toys;  // Table first.
    std::vector<std::shared_ptr<const Texture>> icons;
    std::string error;

    // The function-local static runs Make once, on the first call; both benchmarks then share the
    // same context and scene.
    static Stage& Get() {
        static Stage stage = Make();
        return stage;
    }

    static Stage Make() {
        Stage s;
        // The final 0 keeps a driver already chosen in the environment. It has to be set before
        // the window is opened to have an effect.
        setenv("SDL_VIDEODRIVER", "offscreen", 0);
        s.app = std::make_unique<Headless>(HeadlessDef{.screenWidth = kWidth, .screenHeight = kHeight});
        // With vsync on, a frame would wait for the display and the benchmark would measure the
        // refresh interval.
        Result<std::unique_ptr<Window>> window = Window::Open(
            {.width = kWidth, .height = kHeight, .resizable = false, .vsync = false, .hidden = true});
        if (!window) {
            s.error = window.error().message;
            return s;
        }
        s.window = std::move(*window);
        Result<std::unique_ptr<Renderer>> renderer = CreateGlRenderer(*s.window);
        if (!renderer) {
            s.error = renderer.error().message;
            return s;
        }
        s.renderer = std::move(*renderer);
        GameObject* cam = GameObject::Create("Main Camera");
        cam->SetTag("MainCamera");
        cam->GetTransform()->SetPosition({0, 20, 0});
        cam->GetTransform()->SetEulerAngles({90, 0, 0});
        s.camera = cam->AddComponent<Camera>();
        s.camera->orthographicSize = 7;
        GameObject* sun = GameObject::Create("Sun");
        sun->GetTransform()->SetEulerAngles({60, 30, 0});
        sun->AddComponent<Light>()->intensity = 0.6f;
        // Eight icons whose colour shifts with the index, from (40, 200, 90) to (215, 60, 195),
        // which stays within a byte. A ninth or tenth would still fit, but the green channel falls
        // below zero from index 11.
        for (int i = 0; i < 8; ++i) {
            std::vector<uint8_t> px(64 * 64 * 4);
            for (int p = 0; p < 64 * 64; ++p) {
                // Offsets from the centre of the image: pixel 0 is (-32, -32), whose squared
                // distance 2048 is beyond 900, so the corner is transparent. The result is an
                // opaque disc of radius 30 that needs blending at its rim.
                int x = p % 64 - 32, y = p / 64 - 32;
                bool in = x * x + y * y < 30 * 30;
                px[size_t(p) * 4 + 0] = uint8_t(40 + 25 * i);
                px[size_t(p) * 4 + 1] = uint8_t(200 - 20 * i);
                px[size_t(p) * 4 + 2] = uint8_t(90 + 15 * i);
                px[size_t(p) * 4 + 3] = in ? 255 : 0;
            }
            s.icons.push_back(Texture::FromPixels("icon" + std::to_string(i), 64, 64, std::move(px)));
        }
        return s;
    }

    // Replaces the whole scene with a table and count toys. Both benchmarks call it before their
    // timed loop, so neither draws the objects the other left behind.
    void SetToys(int count) {
        for (Toy& t : toys) {
            Object::Destroy(t.transform->GetGameObject());
        }
        // No frame is stepped between the Destroy calls and the new scene, so the end-of-frame
        // work is run by hand here.
        World::Get().EndOfFrame();
        // Cleared only after the loop above has used the transforms; from here on they would point
        // to destroyed objects.
        toys.clear();
        // The same seed on every call gives both benchmarks the same sizes, colours and places for
        // the same count, which is what makes their times comparable.
        Random::Seed(7);
        auto add = [&](std::shared_ptr<const Mesh> mesh, Color color, Vec3 pos, Vec3 euler, Vec3 scale,
                       bool rim) {
            GameObject* obj = GameObject::Create("toy");
            obj->GetTransform()->SetPosition(pos);
            obj->GetTransform()->SetEulerAngles(euler);
            obj->GetTransform()->SetLocalScale(scale);
            auto* r = obj->AddComponent<MeshRenderer>();
            r->SetMesh(mesh);
            // Each object gets a material of its own, because the main colour differs from toy to
            // toy.
            auto mat = std::make_shared<Material>(rim ? "My/ToonRim" : "Standard");
            mat->SetMainColor(color);
            if (rim) {
                // Dividing by the scale evens out the toy sizes: size 0.8 gets 0.0625 and size
                // 1.25 gets 0.04, and either one times its scale is 0.05 again.
                mat->SetFloat("_Outline", 0.05f / scale.x);
                mat->SetFloat("_SaoGuang", 0.2f);
            }
            r->SetSharedMaterial(mat);
            toys.push_back({mesh, color, obj->GetTransform()});
        };
        // The table is added first and counts as an object, so a run with 150 toys holds 151
        // entries.
        add(Meshes::Plane(), *Color::FromHex("#F3D9A4"), {0, 0, 0}, {}, {12, 1, 20}, false);
        const std::shared_ptr<const Mesh> shapes[] = {
            Meshes::Box(),  Meshes::Sphere(), Meshes::Cylinder(),  Meshes::Capsule(),
            Meshes::Cone(), Meshes::Torus(),  Meshes::RoundedBox()};
        // Shapes repeat every 7 toys and the rim shader every 5. As 7 and 5 share no factor, each
        // shape gets a rim toy within 35 toys; 150 toys include 30 with the rim.
        for (int i = 0; i < count; ++i) {
            Color c{Random::Range(0.2f, 1.0f), Random::Range(0.2f, 1.0f), Random::Range(0.2f, 1.0f), 1};
            float size = Random::Range(0.7f, 1.3f);
            add(shapes[i % 7], c,
                {Random::Range(-4.5f, 4.5f), Random::Range(0.3f, 2.5f), Random::Range(-6.0f, 4.0f)},
                {Random::Range(0.0f, 360.0f), Random::Range(0.0f, 360.0f), Random::Range(0.0f, 360.0f)},
                {size, size, size}, i % 5 == 0);
        }
    }
};

// The last frame's draw calls and triangles, which say what a case drew beside its time.
void ReportFrameStats(benchmark::State& state, const Stage& s) {
    state.counters["draws"] = s.renderer->LastFrameStats().drawCalls;
    state.counters["triangles"] = s.renderer->LastFrameStats().triangles;
}

// Records the HUD for one frame. It is called before each RenderFrame and inside the timed loop,
// so the cost of recording is part of the measured frame.
void RecordHud(Stage& s) {
    UiDrawList& ui = s.renderer->Ui();
    ui.Rect({.rect = {0, kHeight - 140, kWidth, 140},
             .top = *Color::FromHex("#FFB43C"),
             .bottom = *Color::FromHex("#FF8A1F")});
    for (int i = 0; i < 40; ++i) {
        // Ten icons to a row, 72 apart. Icons 0 to 19 form two rows at y 1214 and 1264, icons 20
        // to 39 two rows at y 40 and 120; icon 39 lands at (668, 120).
        float x = 20 + float(i % 10) * 72,
              y = float(i < 20 ? kHeight - 120 + (i / 10) * 50 : 40 + ((i - 20) / 10) * 80);
        ui.Image({.rect = {x, y, 56, 56}, .texture = s.icons[size_t(i) % s.icons.size()]});
    }
    const char* texts[] = {"金币",    "加载中99%", "连击x12",   "00:59", "第12关",   "合成",
                           "星星 ×3", "暂停",      "Gold 1200", "道具",  "冰冻时间", "combo 8"};
    // Four texts to a row, 180 apart, with rows 50 apart: text 11 is placed at (560, 974). Every
    // second one is bold, so both weights are drawn.
    for (int i = 0; i < 12; ++i) {
        ui.Text(texts[i], {float(20 + (i % 4) * 180), float(kHeight - 260 - (i / 4) * 50), 170, 44},
                {.size = 32,
                 .color = Color::White(),
                 .bold = i % 2 == 0,
                 .outlineWidth = 3,
                 .outlineColor = *Color::FromHex("#B35C00")});
    }
}

void BM_RenderBattle(benchmark::State& state) {
    Stage& s = Stage::Get();
    if (!s.error.empty()) {
        state.SkipWithError(s.error.c_str());
        return;
    }
    s.SetToys(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        RecordHud(s);
        s.renderer->RenderFrame();
        glFinish();
    }
    ReportFrameStats(state, s);
}
BENCHMARK(BM_RenderBattle)->Arg(150)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime();

// The version directive has to open the source, hence no line break after the opening bracket.
// Toys are scaled evenly, so mat3(u_model) keeps the direction of their normals, and the fragment
// shader restores the length.
const char* kBareVertex = R"(#version 300 es
layout(location = 0) in vec3 a_position;
layout(location = 1) in vec3 a_normal;
uniform mat4 u_mvp;
uniform mat4 u_model;
out vec3 v_normal;
void main() {
    v_normal = mat3(u_model) * a_normal;
    gl_Position = u_mvp * vec4(a_position, 1.0);
}
)";
// Brightness runs from 0.4 facing away from the light to 1.0 facing it. u_lightDir points the way
// the light travels, hence the minus sign, and it is not normalised here.
const char* kBareFragment = R"(#version 300 es
precision highp float;
in vec3 v_normal;
uniform vec3 u_color;
uniform vec3 u_lightDir;
out vec4 o_color;
void main() {
    float ndl = max(dot(normalize(v_normal), -u_lightDir), 0.0);
    o_color = vec4(u_color * (0.4 + 0.6 * ndl), 1.0);
}
)";

GLuint BareProgram() {
    auto compile = [](GLenum type, const char* src) {
        GLuint sh = glCreateShader(type);
        glShaderSource(sh, 1, &src, nullptr);
        glCompileShader(sh);
        return sh;
    };
    GLuint p = glCreateProgram();
    GLuint vs = compile(GL_VERTEX_SHADER, kBareVertex), fs = compile(GL_FRAGMENT_SHADER, kBareFragment);
    glAttachShader(p, vs);
    glAttachShader(p, fs);
    glLinkProgram(p);
    // An attached shader is only marked for deletion and is freed together with the program, so
    // the caller has just the program to delete.
    glDeleteShader(vs);
    glDeleteShader(fs);
    return p;
}

// One mesh per piece, drawn by the raw GL loop into a texture of its own: the floor a window's
// 3-D view is measured against. Uploads and the target are made before the timing starts.
struct BarePiece {
    const Mesh* mesh;
    Mat4 model;
    Color color;
};

void RunBareLoop(benchmark::State& state, const std::vector<BarePiece>& pieces, const Camera* cam, int size) {
    const Mat4 viewProj = cam->ProjectionMatrix() * cam->WorldToCameraMatrix();
    GLuint fbo = 0, color = 0, depth = 0;
    glGenTextures(1, &color);
    glBindTexture(GL_TEXTURE_2D, color);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, size, size, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    glGenRenderbuffers(1, &depth);
    glBindRenderbuffer(GL_RENDERBUFFER, depth);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT24, size, size);
    glGenFramebuffers(1, &fbo);
    glBindFramebuffer(GL_FRAMEBUFFER, fbo);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, color, 0);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, depth);
    GLuint program = BareProgram();
    GLint uMvp = glGetUniformLocation(program, "u_mvp"), uModel = glGetUniformLocation(program, "u_model");
    GLint uColor = glGetUniformLocation(program, "u_color"),
          uLight = glGetUniformLocation(program, "u_lightDir");
    struct Buffers {
        const Mesh* mesh;
        GLuint vao, vbo, ibo;
        GLsizei count;
    };
    std::vector<Buffers> uploaded;
    for (const BarePiece& p : pieces) {
        if (std::any_of(uploaded.begin(), uploaded.end(),
                        [&](const Buffers& b) { return b.mesh == p.mesh; })) {
            continue;
        }
        Buffers b{p.mesh, 0, 0, 0, GLsizei(p.mesh->indices.size())};
        glGenVertexArrays(1, &b.vao);
        glBindVertexArray(b.vao);
        glGenBuffers(1, &b.vbo);
        glBindBuffer(GL_ARRAY_BUFFER, b.vbo);
        glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(p.mesh->vertices.size() * sizeof(MeshVertex)),
                     p.mesh->vertices.data(), GL_STATIC_DRAW);
        glGenBuffers(1, &b.ibo);
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, b.ibo);
        glBufferData(GL_ELEMENT_ARRAY_BUFFER, GLsizeiptr(p.mesh->indices.size() * 2), p.mesh->indices.data(),
                     GL_STATIC_DRAW);
        glEnableVertexAttribArray(0);
        glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, sizeof(MeshVertex), nullptr);
        glEnableVertexAttribArray(1);
        glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, sizeof(MeshVertex), reinterpret_cast<void*>(12));
        uploaded.push_back(b);
    }
    auto buffersOf = [&](const Mesh* m) {
        return *std::find_if(uploaded.begin(), uploaded.end(), [&](const Buffers& b) { return b.mesh == m; });
    };
    for (auto _ : state) {
        glBindFramebuffer(GL_FRAMEBUFFER, fbo);
        glViewport(0, 0, size, size);
        glClearColor(1, 0.96f, 0.87f, 0);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        glEnable(GL_DEPTH_TEST);
        glEnable(GL_CULL_FACE);
        glFrontFace(GL_CW);
        glUseProgram(program);
        glUniform3f(uLight, -0.3f, -0.9f, 0.3f);
        for (const BarePiece& p : pieces) {
            Mat4 mvp = viewProj * p.model;
            glUniformMatrix4fv(uMvp, 1, GL_FALSE, &mvp.m[0][0]);
            glUniformMatrix4fv(uModel, 1, GL_FALSE, &p.model.m[0][0]);
            glUniform3f(uColor, p.color.r, p.color.g, p.color.b);
            const Buffers b = buffersOf(p.mesh);
            glBindVertexArray(b.vao);
            glDrawElements(GL_TRIANGLES, b.count, GL_UNSIGNED_SHORT, nullptr);
        }
        glFinish();
    }
    state.counters["draws"] = static_cast<double>(pieces.size());
    for (const Buffers& b : uploaded) {
        glDeleteBuffers(1, &b.vbo);
        glDeleteBuffers(1, &b.ibo);
        glDeleteVertexArrays(1, &b.vao);
    }
    glDeleteProgram(program);
    glBindVertexArray(0);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glDeleteFramebuffers(1, &fbo);
    glDeleteRenderbuffers(1, &depth);
    glDeleteTextures(1, &color);
}

void BM_RenderBare(benchmark::State& state) {
    Stage& s = Stage::Get();
    if (!s.error.empty()) {
        state.SkipWithError(s.error.c_str());
        return;
    }
    s.SetToys(static_cast<int>(state.range(0)));
    GLuint program = BareProgram();
    struct Buffers {
        GLuint vao, vbo, ibo;
        GLsizei count;
    };
    // Keyed by mesh address, which stays valid because the toys hold shared pointers to their
    // meshes. With the table and seven shapes there are at most eight entries, so a linear search
    // will do.
    std::vector<std::pair<const Mesh*, Buffers>> uploaded;
    // Uploads a mesh the first time it is drawn and finds it again afterwards. Buffers is returned
    // by value, so growth of the list cannot invalidate what a caller holds.
    auto buffersFor = [&](const Mesh* m) {
        for (auto& [mesh, b] : uploaded) {
            if (mesh == m) {
                return b;
            }
        }
        Buffers b{};
        glGenVertexArrays(1, &b.vao);
        // Bound before the buffers, as the vertex array records the index buffer and the attribute
        // layout. A draw then has to bind nothing else.
        glBindVertexArray(b.vao);
        glGenBuffers(1, &b.vbo);
        glBindBuffer(GL_ARRAY_BUFFER, b.vbo);
        glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(m->vertices.size() * sizeof(MeshVertex)), m->vertices.data(),
                     GL_STATIC_DRAW);
        glGenBuffers(1, &b.ibo);
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, b.ibo);
        // Two bytes per index, matching GL_UNSIGNED_SHORT in the draw call; change both together.
        glBufferData(GL_ELEMENT_ARRAY_BUFFER, GLsizeiptr(m->indices.size() * 2), m->indices.data(),
                     GL_STATIC_DRAW);
        glEnableVertexAttribArray(0);
        glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, sizeof(MeshVertex), nullptr);
        glEnableVertexAttribArray(1);
        // The normal starts at byte 12, after the three 4-byte floats of the position.
        glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, sizeof(MeshVertex), reinterpret_cast<void*>(12));
        b.count = GLsizei(m->indices.size());
        uploaded.push_back({m, b});
        return b;
    };
    GLint uMvp = glGetUniformLocation(program, "u_mvp"), uModel = glGetUniformLocation(program, "u_model");
    GLint uColor = glGetUniformLocation(program, "u_color"),
          uLight = glGetUniformLocation(program, "u_lightDir");
    // The camera does not move during the run, so this is computed once. The product applies the
    // view first, then the projection.
    Mat4 viewProj = s.camera->ProjectionMatrix() * s.camera->WorldToCameraMatrix();
    int draws = 0;
    for (auto _ : state) {
        draws = 0;
        // The state is set anew each frame, since the engine's renderer uses the same context and
        // may have left other values.
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        glViewport(0, 0, Screen::Width(), Screen::Height());
        glClearColor(0.2f, 0.3f, 0.5f, 1);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        glEnable(GL_DEPTH_TEST);
        glEnable(GL_CULL_FACE);
        // GL takes counter-clockwise triangles as front faces by default. With culling on, this
        // setting decides which side of each mesh is dropped.
        glFrontFace(GL_CW);
        glUseProgram(program);
        // Its length is about 0.995, close enough to 1 for a shader that does not normalise it.
        glUniform3f(uLight, -0.3f, -0.9f, 0.3f);
        for (const Toy& t : s.toys) {
            const Mat4& model = t.transform->LocalToWorldMatrix();
            Mat4 mvp = viewProj * model;
            glUniformMatrix4fv(uMvp, 1, GL_FALSE, &mvp.m[0][0]);
            glUniformMatrix4fv(uModel, 1, GL_FALSE, &model.m[0][0]);
            glUniform3f(uColor, t.color.r, t.color.g, t.color.b);
            Buffers b = buffersFor(t.mesh.get());
            glBindVertexArray(b.vao);
            glDrawElements(GL_TRIANGLES, b.count, GL_UNSIGNED_SHORT, nullptr);
            ++draws;
        }
        glFinish();
    }
    // Reset at the start of each frame, so this is the count for one frame: 151 for 150 toys and
    // the table.
    state.counters["draws"] = draws;
    for (auto& [mesh, b] : uploaded) {
        glDeleteBuffers(1, &b.vbo);
        glDeleteBuffers(1, &b.ibo);
        glDeleteVertexArrays(1, &b.vao);
    }
    glDeleteProgram(program);
    glBindVertexArray(0);
}
BENCHMARK(BM_RenderBare)->Arg(150)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime();

// ---- Toy windows and the toy room ------------------------------------------------------------
// BM_UnlockToyFrame/6: one frame with the toy-unlock window open over an empty battle view: six
//   toys (four of group 1, two skill toys) and their glows spinning, drawn by the window's camera
//   into its 1024 x 1024 texture, then the screen with the window's UI over it.
// BM_UnlockToyWindowOnly/6: the same frame with the window's camera off (after one frame with it
//   on, so the texture holds the toys): its 2-D part alone (backdrop, panel, view, texts at
//   750 x 1334), so that frame minus this is the toys' share.
// BM_RenderToTextureBare/6: the same meshes, at the same places, into a texture of the same size
//   and depth by the bare GL loop above: what the toys alone cost. Target: the frame within 1.3 x.
// BM_ToyRoomFrame: one frame of the toy room (room, four corners at level 5, the miracle list).
// Each case steps the headless game once per frame, so Update, layout and UI recording count too.
// Counter `kept`: 1 when the last frame copied back the kept screen under the window's live part
// (the view's texture) instead of drawing the scene and the panels beneath it.

// The game on top of the battle stage's window and renderer: tables, store, registry, windows.
struct ToyStage {
    std::string error;

    static ToyStage& Get() {
        static ToyStage stage = Make();
        return stage;
    }
    static ToyStage Make() {
        ToyStage t;
        Stage& s = Stage::Get();
        if (!s.error.empty()) {
            t.error = s.error;
            return t;
        }
        Audio::Init(true);
        if (!PlayerPrefs::Open(":memory:")) {
            t.error = "PlayerPrefs::Open(:memory:) failed";
            return t;
        }
        if (!PhysicsWorld::Get().LoadLayerSettings()) {
            t.error = "the physics layers did not load";
            return t;
        }
        RegisterEngineComponents();
        game::RegisterBattleComponents();
        game::Configs::Update();
        if (!game::Configs::LoadAll()) {
            t.error = "Configs::LoadAll failed";
            return t;
        }
        game::PlayerData::serverData() = protocol::RedPacketServerData{};
        game::PlayerData::serverData()->stage = 30;
        game::UIManager::instance();
        s.app->StepFrames(1);
        return t;
    }
};

// The battle stage's table and toys (and, for a scene of its own, its camera) stand aside while a
// toy case runs, and survive the toy room's scene load.
class StageAside {
public:
    StageAside(Stage& s, bool camera) : s_(s), camera_(camera) {
        s_.SetToys(0);
        Show(false);
    }
    ~StageAside() { Show(true); }

private:
    void Show(bool shown) {
        for (Toy& t : s_.toys) {
            t.transform->GetGameObject()->SetActive(shown);
            GameObject::DontDestroyOnLoad(t.transform->GetGameObject());
        }
        GameObject::DontDestroyOnLoad(s_.camera->GetGameObject());
        if (GameObject* sun = GameObject::Find("Sun")) {
            GameObject::DontDestroyOnLoad(sun);
        }
        if (camera_) {
            s_.camera->GetGameObject()->SetActive(shown);
        }
    }
    Stage& s_;
    bool camera_;
};

// The toy-unlock window with the toys of groups 1 and 99 in place (as many as the case's argument,
// seen by the window's camera), or null with the case skipped.
game::UnlockToy* OpenUnlockToy(benchmark::State& state, Stage& s) {
    auto* ui = game::UIManager::instance()->Show<game::UnlockToy>(game::eUIType::UnlockToy);
    if (ui != nullptr) {
        ui->SetData({1, game::FreeUseUI::kSpecialGroup}, {});
        s.app->StepSeconds(0.6f);  // The toys come after 100 ms; the pop-in ends.
    }
    if (ui == nullptr || static_cast<int64_t>(ui->toys.size()) != state.range(0) || !ui->camera) {
        state.SkipWithError("the window did not place the toys");
        return nullptr;
    }
    return ui;
}

void CloseUnlockToy(Stage& s, game::UnlockToy* ui) {
    ui->closeAction = nullptr;
    ui->DestroySelf();
    s.app->StepFrames(1);
}

// withToys false: the window's camera is off, so the frame is the window's 2-D part alone; the
// difference to the whole frame is what the toys in the texture cost inside the engine.
void UnlockToyFrame(benchmark::State& state, bool withToys) {
    ToyStage& t = ToyStage::Get();
    if (!t.error.empty()) {
        state.SkipWithError(t.error.c_str());
        return;
    }
    Stage& s = Stage::Get();
    StageAside aside(s, false);
    game::UnlockToy* ui = OpenUnlockToy(state, s);
    if (ui == nullptr) {
        return;
    }
    // One frame with the camera on first: the texture then holds the toys the window shows.
    s.renderer->RenderFrame();
    ui->camera->GetGameObject()->SetActive(withToys);
    for (auto _ : state) {
        s.app->StepFrames(1);
        s.renderer->RenderFrame();
        glFinish();
    }
    ReportFrameStats(state, s);
    state.counters["kept"] = s.renderer->LastFrameStats().uiLayerReused ? 1 : 0;
    CloseUnlockToy(s, ui);
}

void BM_UnlockToyFrame(benchmark::State& state) {
    UnlockToyFrame(state, true);
}
BENCHMARK(BM_UnlockToyFrame)->Arg(6)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime();

void BM_UnlockToyWindowOnly(benchmark::State& state) {
    UnlockToyFrame(state, false);
}
BENCHMARK(BM_UnlockToyWindowOnly)
    ->Arg(6)
    ->Unit(benchmark::kMillisecond)
    ->MeasureProcessCPUTime()
    ->UseRealTime();

void BM_RenderToTextureBare(benchmark::State& state) {
    ToyStage& t = ToyStage::Get();
    if (!t.error.empty()) {
        state.SkipWithError(t.error.c_str());
        return;
    }
    Stage& s = Stage::Get();
    StageAside aside(s, false);
    game::UnlockToy* ui = OpenUnlockToy(state, s);
    if (ui == nullptr) {
        return;
    }
    std::vector<BarePiece> pieces;
    for (MeshRenderer* r : ui->GetGameObject()->GetComponentsInChildren<MeshRenderer>(false)) {
        if (r->GetMesh() && r->GetGameObject()->Layer() == game::Layers::UI()) {
            const Color c = r->SharedMaterial() ? r->SharedMaterial()->MainColor() : Color::White();
            pieces.push_back({r->GetMesh().get(), r->GetTransform()->LocalToWorldMatrix(), c});
        }
    }
    RunBareLoop(state, pieces, ui->camera.Get(), game::UnlockToy::kTextureSize);
    CloseUnlockToy(s, ui);
}
BENCHMARK(BM_RenderToTextureBare)
    ->Arg(6)
    ->Unit(benchmark::kMillisecond)
    ->MeasureProcessCPUTime()
    ->UseRealTime();

void BM_ToyRoomFrame(benchmark::State& state) {
    ToyStage& t = ToyStage::Get();
    if (!t.error.empty()) {
        state.SkipWithError(t.error.c_str());
        return;
    }
    Stage& s = Stage::Get();
    StageAside aside(s, true);
    game::PlayerData::SetMiracleData({{101, 5}, {102, 5}, {103, 5}, {104, 5}});
    if (Result<void> loaded = SceneLoader::LoadScene("toyroom"); !loaded) {
        state.SkipWithError(loaded.error().message.c_str());
        return;
    }
    s.app->StepSeconds(1.0f);  // The list opens and pops in; the labels find their corners.
    if (game::UIManager::instance()->GetShowInstance(game::eUIType::MiracleUI) == nullptr) {
        state.SkipWithError("the room did not open its miracle list");
        return;
    }
    for (auto _ : state) {
        s.app->StepFrames(1);
        s.renderer->RenderFrame();
        glFinish();
    }
    ReportFrameStats(state, s);
    game::UIManager::instance()->CloseAll();
    SceneLoader::RegisterBuilder("benchEmpty", [] {});
    if (Result<void> left = SceneLoader::LoadScene("benchEmpty"); !left) {
        state.SkipWithError(left.error().message.c_str());
    }
    s.app->StepFrames(1);
}
BENCHMARK(BM_ToyRoomFrame)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime();
// ---- end of the toy windows and the toy room ------------------------------------------------

// ---- The gold multiplier ------------------------------------------------------------------------
// BM_SettleRewardFrame/N: one frame of the gold multiplier window after an x10 draw (stage 3 always
//   draws it), its reels stopped and the N coins of the rain lying in its room: the coin camera
//   into the window's 1024 x 1024 texture, then the screen with the window over it; the headless
//   game steps once per frame, as in the toy cases.
// BM_CoinRainBare/N: the same coin meshes, at the same places, into a texture of the same size and
//   depth by the bare GL loop: what the coins alone cost. Target: the frame within 1.5 x.
// BM_SettleRewardWindowOnly/N: the frame with the coin camera off: the window's 2-D part alone.

// The multiplier window run until its N coins fell and lie still; kept for every case. The battle
// stage's camera stands aside too: the window needs none, and its far plane would reach the coins.
struct RewardStage {
    game::SettleRewardUI* window = nullptr;
    std::vector<MeshRenderer*> coinParts;
    std::string error;

    static RewardStage& Get(int coins) {
        static RewardStage stage = Make(coins);
        return stage;
    }
    static RewardStage Make(int coins) {
        RewardStage r;
        ToyStage& t = ToyStage::Get();
        if (!t.error.empty()) {
            r.error = t.error;
            return r;
        }
        Stage& s = Stage::Get();
        StageAside aside(s, true);
        Physics::SetGravity({0, -9.81f, 0});
        game::PlayerData::serverData()->stage = 3;
        r.window = game::UIManager::instance()->Show<game::SettleRewardUI>(game::eUIType::SettleRewardUI);
        if (r.window == nullptr) {
            r.error = "the multiplier window did not open";
            return r;
        }
        s.app->StepUntil([&] { return r.window->Revealed(); }, 60 * 7);
        s.app->StepSeconds(1.1f);
        game::BirthGold* rain = r.window->GetGameObject()->GetComponentInChildren<game::BirthGold>(true);
        if (rain == nullptr || rain->count != coins) {
            r.error = "the rain is not " + std::to_string(coins) + " coins";
            return r;
        }
        s.app->StepUntil([&] { return static_cast<int>(rain->rigis.size()) == coins; }, 60 * 8);
        s.app->StepSeconds(2.0f);  // They lie still.
        r.coinParts = rain->GetGameObject()->GetComponentsInChildren<MeshRenderer>();
        return r;
    }
};

// withCoins false: the coin camera is off, so the frame is the window's 2-D part alone; the
// difference to the whole frame is what the coins in the texture cost inside the engine.
void SettleRewardFrame(benchmark::State& state, bool withCoins) {
    RewardStage& r = RewardStage::Get(static_cast<int>(state.range(0)));
    if (!r.error.empty() || !r.window->camera) {
        state.SkipWithError(r.error.empty() ? "no coin camera" : r.error.c_str());
        return;
    }
    Stage& s = Stage::Get();
    StageAside aside(s, true);
    s.renderer->RenderFrame();  // The texture holds the coins the window shows.
    r.window->camera->GetGameObject()->SetActive(withCoins);
    for (auto _ : state) {
        s.app->StepFrames(1);
        s.renderer->RenderFrame();
        glFinish();
    }
    r.window->camera->GetGameObject()->SetActive(true);
    ReportFrameStats(state, s);
    state.counters["kept"] = s.renderer->LastFrameStats().uiLayerReused ? 1 : 0;
}

void BM_SettleRewardFrame(benchmark::State& state) {
    SettleRewardFrame(state, true);
}
BENCHMARK(BM_SettleRewardFrame)
    ->Arg(300)
    ->Unit(benchmark::kMillisecond)
    ->MeasureProcessCPUTime()
    ->UseRealTime();

void BM_SettleRewardWindowOnly(benchmark::State& state) {
    SettleRewardFrame(state, false);
}
BENCHMARK(BM_SettleRewardWindowOnly)
    ->Arg(300)
    ->Unit(benchmark::kMillisecond)
    ->MeasureProcessCPUTime()
    ->UseRealTime();

void BM_CoinRainBare(benchmark::State& state) {
    RewardStage& r = RewardStage::Get(static_cast<int>(state.range(0)));
    if (!r.error.empty() || !r.window->camera) {
        state.SkipWithError(r.error.empty() ? "no coin camera" : r.error.c_str());
        return;
    }
    std::vector<BarePiece> pieces;
    for (MeshRenderer* m : r.coinParts) {
        if (m->GetMesh()) {
            const Color c = m->SharedMaterial() ? m->SharedMaterial()->MainColor() : Color::White();
            pieces.push_back({m->GetMesh().get(), m->GetTransform()->LocalToWorldMatrix(), c});
        }
    }
    RunBareLoop(state, pieces, r.window->camera.Get(), game::SettleRewardUI::kTextureSize);
}
BENCHMARK(BM_CoinRainBare)->Arg(300)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime();
// ---- end of the gold multiplier -----------------------------------------------------------------

}  // namespace

BENCHMARK_MAIN();
