// The SDL window, its GL context and the event pump.
#include "engine/app/Window.h"

#include <algorithm>
#include <map>

#include <SDL2/SDL.h>
#include <fmt/format.h>
#if defined(__SANITIZE_ADDRESS__)
#include <dlfcn.h>
#include <link.h>
#endif

#include "engine/app/FrameLoop.h"
#include "engine/app/Screen.h"
#include "engine/core/Log.h"
#include "engine/input/Input.h"
#include "engine/input/TextInput.h"

namespace eng {
namespace {

#if defined(__SANITIZE_ADDRESS__)
// SDL unloads the GL driver (Mesa's EGL and DRI libraries) when the video subsystem quits, so the
// driver's one-off allocations would be reported at exit as leaks from "<unknown module>", which no
// suppression can name. Keeping every library that is loaded once the context exists mapped until
// exit leaves those allocations reachable through the driver's globals, as they really are.
void PinLoadedLibraries() {
    dl_iterate_phdr(
        [](dl_phdr_info* info, size_t, void*) {
            // The main program is listed with an empty name and is never unloaded, so it needs no
            // pin.
            if (info->dlpi_name != nullptr && info->dlpi_name[0] != '\0') {
                // RTLD_NOLOAD loads nothing new and only reaches a library already present;
                // RTLD_NODELETE then keeps it mapped. The handle is dropped on purpose, as nothing
                // will ever close it.
                dlopen(info->dlpi_name, RTLD_NOW | RTLD_NOLOAD | RTLD_NODELETE);
            }
            // Zero tells the iteration to go on to the next library.
            return 0;
        },
        nullptr);
}
#endif

}  // namespace

// Owns the SDL side of the window. It must be created only after SDL's video subsystem has
// started, because its destructor shuts that down; window and context may still be null when Open
// gives up.
struct Window::Impl {
    SDL_Window* window = nullptr;
    SDL_GLContext context = nullptr;
    bool gles = true;
    bool closeRequested = false;
    std::string version;
    std::map<SDL_FingerID, int> fingers;  // SDL finger -> our small id; the first finger down is 0.

    // Order matters: the context goes before the window it was made for, and both before the video
    // subsystem that serves them.
    ~Impl() {
        if (context != nullptr) {
            SDL_GL_DeleteContext(context);
        }
        if (window != nullptr) {
            SDL_DestroyWindow(window);
        }
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
    }

    // Publishes the drawable size, not the window size: on a high-DPI display the two differ, and
    // the game works in pixels. Runs at opening and after each resize.
    void UpdateScreen() const {
        int w = 0, h = 0;
        SDL_GL_GetDrawableSize(window, &w, &h);
        Screen::SetSize(w, h);
    }

    // Mouse positions come in window units. Both sizes are asked for on every call, so a position
    // stays right after a resize or a move to a display with another scale.
    Vec2 ToScreen(int x, int y) const {
        int ww = 0, wh = 0, dw = 0, dh = 0;
        SDL_GetWindowSize(window, &ww, &wh);
        SDL_GL_GetDrawableSize(window, &dw, &dh);
        return WindowToScreen({float(x), float(y)}, {float(ww), float(wh)}, {float(dw), float(dh)});
    }

    // SDL gives finger positions as fractions of the window from the top left, so only the
    // drawable size is needed. On 750x1334, (0.5, 0.25) becomes (375, 1000.5).
    Vec2 FingerToScreen(float nx, float ny) const {
        int dw = 0, dh = 0;
        SDL_GL_GetDrawableSize(window, &dw, &dh);
        return {nx * float(dw), (1.0f - ny) * float(dh)};
    }

    // Maps SDL's arbitrary finger ids to small stable ones. A finger keeps its number until
    // PumpEvents erases it on release. A move or release from a finger never seen going down gives
    // -1, which the caller drops.
    int FingerId(SDL_FingerID id, bool down) {
        if (auto it = fingers.find(id); it != fingers.end()) {
            return it->second;
        }
        if (!down) {
            return -1;
        }
        // Takes the lowest free number: with 0 and 1 down, lifting 0 lets the next finger be 0
        // while the other stays 1.
        int next = 0;
        while (std::any_of(fingers.begin(), fingers.end(), [&](const auto& f) { return f.second == next; })) {
            ++next;
        }
        fingers[id] = next;
        return next;
    }
};

// Scales window units to pixels and flips y, since SDL counts down from the top and Screen counts
// up from the bottom. In a 375x667 window with a 750x1334 drawable, (100, 100) becomes (200,
// 1134). A zero window size falls back to scale 1 instead of dividing by zero.
Vec2 Window::WindowToScreen(Vec2 p, Vec2 windowSize, Vec2 drawableSize) {
    float sx = windowSize.x > 0 ? drawableSize.x / windowSize.x : 1.0f;
    float sy = windowSize.y > 0 ? drawableSize.y / windowSize.y : 1.0f;
    return {p.x * sx, drawableSize.y - p.y * sy};
}

Window::Window(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
// Defaulted here rather than where the class is declared, because destroying the Impl needs its
// full definition.
Window::~Window() = default;

Result<std::unique_ptr<Window>> Window::Open(const WindowDef& def) {
    // Touch arrives as touch events; SDL's mouse copies of them would press twice.
    SDL_SetHint(SDL_HINT_TOUCH_MOUSE_EVENTS, "0");
    // The opposite direction: without this a mouse click could also arrive as a finger and be
    // queued twice.
    SDL_SetHint(SDL_HINT_MOUSE_TOUCH_EVENTS, "0");
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        return Fail(fmt::format("Window::Open: no video device: {}", SDL_GetError()));
    }
    // Created after video start-up succeeded, so from here on every early return releases what was
    // acquired through the destructor.
    auto impl = std::make_unique<Impl>();
    Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_ALLOW_HIGHDPI;
    flags |= def.resizable ? SDL_WINDOW_RESIZABLE : 0;
    flags |= def.hidden ? SDL_WINDOW_HIDDEN : SDL_WINDOW_SHOWN;

    struct Attempt {
        int profile, major, minor;
        bool gles;
    };
    std::string reasons;
    for (Attempt a : {Attempt{SDL_GL_CONTEXT_PROFILE_ES, 3, 0, true},
                      Attempt{SDL_GL_CONTEXT_PROFILE_CORE, 3, 3, false}}) {
        // Clears what the previous attempt asked for. Attributes must be set before the window is
        // created, since SDL chooses the pixel format then; that is also why each attempt makes
        // its own window.
        SDL_GL_ResetAttributes();
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, a.profile);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, a.major);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, a.minor);
        SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
        SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
        SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 8);
        SDL_GL_SetAttribute(SDL_GL_RED_SIZE, 8);
        SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, 8);
        SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, 8);
        SDL_Window* window = SDL_CreateWindow(def.title.c_str(), SDL_WINDOWPOS_CENTERED,
                                              SDL_WINDOWPOS_CENTERED, def.width, def.height, flags);
        if (window == nullptr) {
            reasons +=
                fmt::format(" {} {}.{}: window: {};", a.gles ? "ES" : "GL", a.major, a.minor, SDL_GetError());
            continue;
        }
        SDL_GLContext context = SDL_GL_CreateContext(window);
        if (context == nullptr) {
            reasons += fmt::format(" {} {}.{}: context: {};", a.gles ? "ES" : "GL", a.major, a.minor,
                                   SDL_GetError());
            // The window has not been handed to impl yet, so it must be destroyed by hand before
            // the next attempt.
            SDL_DestroyWindow(window);
            continue;
        }
        // Stored only once both exist, so a null context after the loop means that every attempt
        // failed.
        impl->window = window;
        impl->context = context;
        impl->gles = a.gles;
        break;
    }
    if (impl->context == nullptr) {
        // Each collected reason starts with its own space, which is why none follows the last
        // colon.
        return Fail(fmt::format("Window::Open: no OpenGL ES 3.0 or GL 3.3 context on video driver '{}':{}",
                                SDL_GetCurrentVideoDriver() ? SDL_GetCurrentVideoDriver() : "none", reasons));
    }
#if defined(__SANITIZE_ADDRESS__)
    // Runs after context creation because the driver's libraries are loaded by then.
    PinLoadedLibraries();
#endif
    // Missing vsync is logged, not fatal. When vsync is not wanted, the interval is set to 0
    // explicitly, because the driver's own default may be on.
    if (def.vsync && SDL_GL_SetSwapInterval(1) != 0) {
        ENG_LOG_INFO("render", "Window::Open: vsync unavailable: {}", SDL_GetError());
    } else if (!def.vsync) {
        SDL_GL_SetSwapInterval(0);
    }
    using GetString = const unsigned char* (*)(unsigned int);
    // Fetched through SDL, so no GL loader has to be set up first. It relies on the new context
    // being current, which SDL_GL_CreateContext ensures. If the lookup fails, the version text
    // stays empty.
    auto getString = reinterpret_cast<GetString>(SDL_GL_GetProcAddress("glGetString"));
    if (getString != nullptr) {
        constexpr unsigned int kVersion = 0x1F02, kRenderer = 0x1F01;  // GL_VERSION, GL_RENDERER
        impl->version = fmt::format("{} | {}", reinterpret_cast<const char*>(getString(kVersion)),
                                    reinterpret_cast<const char*>(getString(kRenderer)));
    }
    // Must come before the log line, which prints the size back from Screen.
    impl->UpdateScreen();
    ENG_LOG_INFO("render", "window {}x{} ({}), {}", Screen::Width(), Screen::Height(),
                 SDL_GetCurrentVideoDriver(), impl->version);
    return std::unique_ptr<Window>(new Window(std::move(impl)));
}

// Drains SDL's queue and passes each event on to Input, TextInput, Screen or the frame loop. Text
// input is compared first, so a focus change takes effect at the next pump.
void Window::PumpEvents() {
    // SDL delivers typed text (Chinese through the input method too) only while text input is on,
    // and on a phone that is also what shows the keyboard: follow the focused input field.
    if (TextInput::IsActive() != (SDL_IsTextInputActive() == SDL_TRUE)) {
        TextInput::IsActive() ? SDL_StartTextInput() : SDL_StopTextInput();
    }
    SDL_Event e;
    while (SDL_PollEvent(&e) != 0) {
        switch (e.type) {
            case SDL_TEXTINPUT:
                TextInput::QueueText(e.text.text);
                break;
            case SDL_QUIT:
                // Remembered as well as passed on, since there may be no current loop to tell.
                impl_->closeRequested = true;
                if (FrameLoop* loop = FrameLoop::Current()) {
                    loop->RequestQuit();
                }
                break;
            case SDL_WINDOWEVENT:
                // SDL can send both events for one resize; the second update just writes the same
                // size again.
                if (e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED ||
                    e.window.event == SDL_WINDOWEVENT_RESIZED) {
                    impl_->UpdateScreen();
                }
                break;
            case SDL_MOUSEBUTTONDOWN:
            case SDL_MOUSEBUTTONUP:
                // Skips mouse events that SDL made from touches, a second guard besides the hint
                // in Open. The left button shares pointer id 0 with the first finger.
                if (e.button.which != SDL_TOUCH_MOUSEID && e.button.button == SDL_BUTTON_LEFT) {
                    Input::QueuePointer(
                        {e.type == SDL_MOUSEBUTTONDOWN ? PointerEvent::Type::Down : PointerEvent::Type::Up,
                         impl_->ToScreen(e.button.x, e.button.y), 0});
                }
                break;
            case SDL_MOUSEMOTION:
                // Motion is queued whether or not a button is held, so Move events also arrive
                // while the mouse merely hovers.
                if (e.motion.which != SDL_TOUCH_MOUSEID) {
                    Input::QueuePointer(
                        {PointerEvent::Type::Move, impl_->ToScreen(e.motion.x, e.motion.y), 0});
                }
                break;
            case SDL_FINGERDOWN:
            case SDL_FINGERMOTION:
            case SDL_FINGERUP: {
                // Only a finger-down may claim a new id.
                int id = impl_->FingerId(e.tfinger.fingerId, e.type == SDL_FINGERDOWN);
                if (id < 0) {
                    break;
                }
                PointerEvent::Type type = e.type == SDL_FINGERDOWN ? PointerEvent::Type::Down
                                          : e.type == SDL_FINGERUP ? PointerEvent::Type::Up
                                                                   : PointerEvent::Type::Move;
                Input::QueuePointer({type, impl_->FingerToScreen(e.tfinger.x, e.tfinger.y), id});
                if (e.type == SDL_FINGERUP) {
                    // Done after the Up has been queued with its id. Without it the number would
                    // stay taken, and the next single touch would be 1 instead of 0.
                    impl_->fingers.erase(e.tfinger.fingerId);
                }
                break;
            }
            case SDL_KEYDOWN:
            case SDL_KEYUP: {
                bool down = e.type == SDL_KEYDOWN;
                // A held key repeats its down event; dropping the repeats leaves one down and one
                // up per press.
                if (down && e.key.repeat != 0) {
                    break;
                }
                // Uses the key's meaning under the current layout, not its physical position.
                // Characters for text fields come through SDL_TEXTINPUT instead, so keys outside
                // this list are ignored.
                switch (e.key.keysym.sym) {
                    case SDLK_ESCAPE:
                    case SDLK_AC_BACK:  // Android's back button.
                        Input::QueueKey(KeyCode::Escape, down);
                        break;
                    case SDLK_RETURN:
                        Input::QueueKey(KeyCode::Return, down);
                        break;
                    case SDLK_SPACE:
                        Input::QueueKey(KeyCode::Space, down);
                        break;
                    case SDLK_BACKSPACE:
                        Input::QueueKey(KeyCode::Backspace, down);
                        break;
                    case SDLK_LEFT:
                        Input::QueueKey(KeyCode::Left, down);
                        break;
                    case SDLK_RIGHT:
                        Input::QueueKey(KeyCode::Right, down);
                        break;
                    case SDLK_UP:
                        Input::QueueKey(KeyCode::Up, down);
                        break;
                    case SDLK_DOWN:
                        Input::QueueKey(KeyCode::Down, down);
                        break;
                    default:
                        break;
                }
                break;
            }
            default:
                break;
        }
    }
}

// With vsync on, this call may wait for the display's refresh.
void Window::SwapBuffers() {
    SDL_GL_SwapWindow(impl_->window);
}

// Asks SDL directly, so the answer is current even before a pending resize event has updated
// Screen.
int Window::DrawableWidth() const {
    int w = 0, h = 0;
    SDL_GL_GetDrawableSize(impl_->window, &w, &h);
    return w;
}

int Window::DrawableHeight() const {
    int w = 0, h = 0;
    SDL_GL_GetDrawableSize(impl_->window, &w, &h);
    return h;
}

// Tells which attempt in Open succeeded: true for OpenGL ES, false for desktop GL.
bool Window::IsGles() const {
    return impl_->gles;
}
// GL version and renderer joined by a bar. The reference is valid as long as the window lives.
const std::string& Window::GlVersion() const {
    return impl_->version;
}
// Stays true once a quit event has been pumped.
bool Window::CloseRequested() const {
    return impl_->closeRequested;
}

}  // namespace eng
