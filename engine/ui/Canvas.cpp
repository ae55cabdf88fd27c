// Canvases, canvas groups, and the toolkit's place in the frame loop.
#include "engine/ui/Canvas.h"

#include <algorithm>
#include <memory>

#include "engine/app/FrameLoop.h"
#include "engine/app/Screen.h"
#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"
#include "engine/input/TextInput.h"
#include "engine/render/Renderer.h"
#include "engine/resources/ComponentRegistry.h"
#include "engine/resources/detail/TemplateFields.h"
#include "engine/ui/detail/Dispatch.h"
#include "engine/ui/detail/Walk.h"

namespace eng {
namespace {

struct SystemState {
    std::vector<Canvas*> canvases;  // Enabled ones; each removes itself in OnDisable.
    uint64_t nextEnableOrder = 0;
    FrameLoop* loop = nullptr;
    uint64_t inputHook = 0;
    uint64_t drawHook = 0;
    // The hooks hold the token; when the loop dies with its hooks, the weak pointer expires, so a
    // new loop at the same address is still seen as not joined.
    std::weak_ptr<int> hooksAlive;
    UiDrawList ownList;
    std::vector<UiDrawRecord> records;
};

SystemState& State() {
    static SystemState* state = new SystemState();  // Never destroyed: canvases may outlive main().
    return *state;
}

bool IsAttached() {
    return !State().hooksAlive.expired();
}

void EnsureAttached() {
    if (!IsAttached()) {
        if (FrameLoop* loop = FrameLoop::Current()) {
            UiSystem::Attach(*loop);
        }
    }
}

}  // namespace

// ---- Canvas ---------------------------------------------------------------------------------------

float Canvas::ScaleFactor() const {
    return uidetail::ScaleFor(referenceResolution, matchWidthOrHeight);
}

Vec2 Canvas::Size() const {
    float s = ScaleFactor();
    return {float(Screen::Width()) / s, float(Screen::Height()) / s};
}

std::vector<Canvas*> Canvas::ActiveCanvases() {
    std::vector<Canvas*> roots;
    for (Canvas* c : State().canvases) {
        const Transform* parent = c->GetTransform()->Parent();
        if (parent == nullptr || parent->GetGameObject()->GetComponentInParent<Canvas>() == nullptr) {
            roots.push_back(c);
        }
    }
    std::stable_sort(roots.begin(), roots.end(), [](const Canvas* a, const Canvas* b) {
        return a->sortingOrder != b->sortingOrder ? a->sortingOrder < b->sortingOrder
                                                  : a->enableOrder_ < b->enableOrder_;
    });
    return roots;
}

void Canvas::OnEnable() {
    enableOrder_ = ++State().nextEnableOrder;
    State().canvases.push_back(this);
    EnsureAttached();
}

void Canvas::OnDisable() {
    std::erase(State().canvases, this);
}

Canvas::~Canvas() {
    std::erase(State().canvases, this);
}

Result<void> Canvas::Load(const nlohmann::json& fields) {
    detail::TemplateFields f(fields, "Canvas");
    f.Read("referenceResolution", referenceResolution);
    f.Read("matchWidthOrHeight", matchWidthOrHeight);
    f.Read("sortingOrder", sortingOrder);
    if (f.Ok() && !(referenceResolution.x > 0 && referenceResolution.y > 0)) {
        f.Error("referenceResolution", fmt::format("[{}, {}]; expected both sides > 0", referenceResolution.x,
                                                   referenceResolution.y));
    }
    if (f.Ok() && !(matchWidthOrHeight >= 0 && matchWidthOrHeight <= 1)) {
        f.Error("matchWidthOrHeight", fmt::format("{}; expected 0..1", matchWidthOrHeight));
    }
    return f.Finish();
}

// ---- CanvasGroup ----------------------------------------------------------------------------------

Result<void> CanvasGroup::Load(const nlohmann::json& fields) {
    detail::TemplateFields f(fields, "CanvasGroup");
    f.Read("alpha", alpha);
    f.Read("interactable", interactable);
    f.Read("blocksRaycasts", blocksRaycasts);
    if (f.Ok() && !(alpha >= 0 && alpha <= 1)) {
        f.Error("alpha", fmt::format("{}; expected 0..1", alpha));
    }
    return f.Finish();
}

// ---- UiSystem -------------------------------------------------------------------------------------

void UiSystem::Attach(FrameLoop& loop) {
    Detach();
    SystemState& s = State();
    auto token = std::make_shared<int>(0);
    s.hooksAlive = token;
    s.loop = &loop;
    s.inputHook = loop.AddHook(FramePhase::Input, [token] {
        // The renderer's list holds one frame's UI. A frame stepped without drawing (a renderer not
        // attached to this loop, a skipped frame) would otherwise leave its UI under the next one:
        // every translucent window painted again per frame until it turned opaque, and the list
        // growing without bound.
        if (Renderer* renderer = Renderer::Current()) {
            renderer->Ui().Clear();
        }
        TextInput::BeginFrame();
        uidetail::ProcessPointerEvents();
    });
    // The end of the frame, not the Render phase: the renderer's own Render hook draws and clears
    // the list, and it is usually added before the first canvas exists, so a Render hook of ours
    // would run after it and show every frame's UI one frame late.
    s.drawHook = loop.AddHook(FramePhase::EndOfFrame, [token] {
        if (Renderer* renderer = Renderer::Current()) {
            Draw(renderer->Ui());
        } else {
            State().ownList.Clear();
            Draw(State().ownList);
        }
    });
}

void UiSystem::Detach() {
    SystemState& s = State();
    if (IsAttached() && s.loop != nullptr) {
        s.loop->RemoveHook(s.inputHook);
        s.loop->RemoveHook(s.drawHook);
    }
    s.hooksAlive.reset();
    s.loop = nullptr;
}

void UiSystem::Draw(UiDrawList& list) {
    SystemState& s = State();
    s.records.clear();
    uidetail::WalkOutput out{&list, nullptr, &s.records};
    uidetail::Walk(out);
}

const std::vector<UiDrawRecord>& UiSystem::LastFrame() {
    return State().records;
}

const UiDrawList& UiSystem::OwnList() {
    return State().ownList;
}

void RegisterUiComponents() {
    ComponentRegistry::Register<Canvas>("Canvas");
    ComponentRegistry::Register<CanvasGroup>("CanvasGroup");
    ComponentRegistry::Register<RectTransform>("RectTransform");
    ComponentRegistry::Register<Image>("Image");
    ComponentRegistry::Register<RawImage>("RawImage");
    ComponentRegistry::Register<Text>("Text");
    ComponentRegistry::Register<Button>("Button");
    ComponentRegistry::Register<Toggle>("Toggle");
    ComponentRegistry::Register<InputField>("InputField");
    ComponentRegistry::Register<ScrollRect>("ScrollRect");
    ComponentRegistry::Register<Animator>("Animator");
}

}  // namespace eng
