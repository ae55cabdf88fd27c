/*
 * Opens, tracks and closes windows by type, and builds the persistent root they live under. A
 * window's look comes from UIMapping, while its behaviour comes either from a component inside the
 * template or from a factory in the registry map. The first call to instance() registers the
 * shell's classes and builds the root; Show then records each new window in showing_, and the
 * window reports back through OnScreenClosed when it is gone. The message and reward helpers at
 * the end either raise an event or open a window and pass data to it through a receiver interface.
 */
#include "game/shell/UIManager.h"

#include <algorithm>
#include <map>

#include <fmt/format.h>

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/resources/ComponentRegistry.h"
#include "engine/resources/Template.h"
#include "engine/ui/Canvas.h"
#include "game/gamedata/PlayerData.h"
#include "game/platform/SDKManager.h"
#include "game/platform/ShareRecordUI.h"
#include "game/shell/AudioManager.h"
#include "game/shell/CoinCounter.h"
#include "game/shell/CoinPresenter.h"
#include "game/shell/ConfirmUI.h"
#include "game/shell/CountingDownUI.h"
#include "game/shell/EventCenter.h"
#include "game/shell/GainMoneyReceiver.h"
#include "game/shell/MessageUI.h"
#include "game/shell/NotBuiltYet.h"
#include "game/shell/RewardUI.h"
#include "game/shell/RoutineHost.h"
#include "game/shell/TipsUI.h"
#include "game/shell/UIMapping.h"

namespace game {

namespace {

// A function-local static is built on the first call, so registrations may arrive from any
// start-up code without depending on initialisation order between source files.
std::map<eUIType, UIRegistry::Factory>& Factories() {
    static std::map<eUIType, UIRegistry::Factory> factories;
    return factories;
}

// Awake sets this and OnDestroy clears it. It can still point at a manager that is being
// destroyed, so instance() and Awake test IsDestroying as well as null.
eng::ObjRef<UIManager>& Current() {
    static eng::ObjRef<UIManager> current;
    return current;
}

eng::Transform* StretchedChild(const char* name, eng::Transform* parent) {
    eng::GameObject* obj = eng::GameObject::Create(name, parent);
    obj->AddComponent<eng::RectTransform>()->Stretch();
    return obj->GetTransform();
}

// Drawn above a scene's own canvas (the loading window), so dialogs open over it.
constexpr int kWindowCanvasOrder = 10;

}  // namespace

// The factory must not be empty: Create calls it unchecked, and calling an empty std::function
// throws std::bad_function_call.
void UIRegistry::RegisterFactory(eUIType type, Factory factory) {
    Factories()[type] = std::move(factory);
}

void UIRegistry::Unregister(eUIType type) {
    Factories().erase(type);
}

bool UIRegistry::IsRegistered(eUIType type) {
    return Factories().contains(type);
}

// Returns a copy, so a caller can keep the old factory, register another for the type and put the
// first back later.
UIRegistry::Factory UIRegistry::Find(eUIType type) {
    auto it = Factories().find(type);
    return it == Factories().end() ? Factory() : it->second;
}

std::unique_ptr<UIBase> UIRegistry::Create(eUIType type) {
    auto it = Factories().find(type);
    return it == Factories().end() ? nullptr : it->second();
}

// The two groups serve different lookups: Show asks UIRegistry by type when a template carries no
// window component, and ComponentRegistry knows the others by name. Because registering again
// replaces the factory, one set earlier for any of these five types is overwritten when the root
// is built.
void RegisterShellWindows() {
    UIRegistry::Register<ConfirmUI>(eUIType::ConfirmUI);
    UIRegistry::Register<TipsUI>(eUIType::TipsUI);
    UIRegistry::Register<CountingDownUI>(eUIType::CountingDownUI);
    UIRegistry::Register<RewardUI>(eUIType::RewardUI);
    UIRegistry::Register<ShareRecordUI>(eUIType::DouYinShareRecordScreen);
    eng::ComponentRegistry::Register<MessageUI>("MessageUI");
    eng::ComponentRegistry::Register<ItemMessage>("ItemMessage");
    eng::ComponentRegistry::Register<CoinCounter>("CoinCounter");
    eng::ComponentRegistry::Register<CoinPresenter>("CoinPresenter");
    eng::ComponentRegistry::Register<CoinTips>("CoinTips");
    eng::ComponentRegistry::Register<GoldPresenter>("GoldPresenter");
}

UIManager* UIManager::existing() {
    return Current().Get();
}

UIManager* UIManager::instance() {
    if (UIManager* manager = Current().Get(); manager != nullptr && !manager->IsDestroying()) {
        return manager;
    }
    // Both registrations come before the message layer's template is loaded and instantiated
    // below, since its components are looked up by name.
    eng::RegisterEngineComponents();
    RegisterShellWindows();
    // Every tap on a button answers with the click sound (buttons that play their own sound, or
    // whose action plays the close sound, turn playClickSound off).
    eng::Button::SetClickSoundHook([](eng::Button&) { AudioManager::PlayClick(); });
    eng::GameObject* root = eng::GameObject::Create("UIRoot");
    eng::GameObject::DontDestroyOnLoad(root);
    root->AddComponent<eng::RectTransform>();
    auto* canvas = root->AddComponent<eng::Canvas>();
    canvas->sortingOrder = kWindowCanvasOrder;
    auto* manager = root->AddComponent<UIManager>();
    eng::Transform* rootT = root->GetTransform();
    // The order of these three calls sets the layering: siblings created later draw on top, so the
    // update window covers ordinary windows and messages cover both.
    manager->contentRoot = StretchedChild("contentRoot", rootT);
    manager->windowRoot = StretchedChild("windowRoot", rootT);
    eng::Transform* messages = StretchedChild("messageRoot", rootT);
    manager->messageRoot = messages;
    eng::GameObject::Create("RoutineHost", rootT)->AddComponent<RoutineHost>();

    // The floating-message layer: its template when there is one, else a bare layer that still
    // takes item gains and hosts the flying rewards.
    eng::GameObject* layer = nullptr;
    if (auto tmpl = eng::LoadTemplate(MessageUI::kTemplate)) {
        if (auto made = eng::Instantiate(**tmpl, messages)) {
            layer = *made;
        } else {
            eng::Log::Warning(made.error().message);
        }
    } else {
        eng::Log::Warning(tmpl.error().message);
    }
    // Reached with null when the template failed to load or failed to instantiate; both cases end
    // in the same bare layer.
    if (layer == nullptr) {
        layer = eng::GameObject::Create("MessageUI", messages);
        layer->AddComponent<eng::RectTransform>()->Stretch();
    }
    // Covers the bare layer and also a template that does not name the component itself, without
    // adding a second one.
    if (layer->GetComponent<MessageUI>() == nullptr) {
        layer->AddComponent<MessageUI>();
    }
    return manager;
}

void UIManager::Awake() {
    if (UIManager* other = Current().Get(); other != nullptr && other != this && !other->IsDestroying()) {
        // One manager per process: the newcomer leaves and the first keeps its windows.
        eng::Log::Warning("UIManager: a second instance came up; it destroys itself");
        eng::Object::Destroy(GetGameObject());
        return;
    }
    Current() = this;
}

// The check matters for a rejected second manager: its destruction must not clear the reference to
// the first.
void UIManager::OnDestroy() {
    if (Current().Get() == this) {
        Current().Reset();
    }
}

// A window playing its closing animation still counts as open; one already being destroyed does
// not, so Show can build a replacement in the same frame.
UIBase* UIManager::GetShowInstance(eUIType type) const {
    for (const Entry& e : showing_) {
        if (e.type != type) {
            continue;
        }
        UIBase* w = e.window.Get();
        if (w != nullptr && !w->IsDestroying() && !w->GetGameObject()->IsDestroying()) {
            return w;
        }
    }
    return nullptr;
}

// The check for an open window comes first, so asking for a type that is already open leaves the
// other windows alone even when closeOthers is true.
UIBase* UIManager::Show(eUIType type, bool closeOthers) {
    if (UIBase* open = GetShowInstance(type)) {
        return open;
    }
    if (closeOthers) {
        CloseAll();
    }
    eng::Transform* parent = (type == eUIType::UpdateAPKUI ? windowRoot : contentRoot).Get();
    if (parent == nullptr) {
        parent = GetTransform();
    }
    const std::string name(ToString(type));
    std::shared_ptr<const eng::Template> tmpl = UIMapping::GetTemplate(type);
    if (!tmpl) {
        NotBuiltYet::Call("UIManager::Show", name);
        return nullptr;
    }
    auto made = eng::Instantiate(*tmpl, parent);
    if (!made) {
        eng::Log::Warning(fmt::format("UIManager::Show({}): {}", name, made.error().message));
        return nullptr;
    }
    eng::GameObject* obj = *made;
    UIBase* window = obj->GetComponent<UIBase>();
    if (window == nullptr) {
        std::unique_ptr<UIBase> fresh = UIRegistry::Create(type);
        if (!fresh) {
            // A look whose behaviour a later change brings: opening it bare would show buttons
            // that do nothing.
            eng::Object::Destroy(obj);
            NotBuiltYet::Call("UIManager::Show", name);
            return nullptr;
        }
        window = static_cast<UIBase*>(obj->AttachComponent(std::move(fresh)));
    }
    // An entry left by a dying window of this type may remain, since GetShowInstance skips it
    // without removing it. Dropping it here keeps one entry per type.
    std::erase_if(showing_, [type](const Entry& e) { return e.type == type; });
    showing_.push_back({type, window});
    // The window is registered before these calls, so it can already be found or closed from
    // inside them. The type must be set before Show, whose opening sound depends on it; Initialize
    // runs earlier and cannot rely on uiType().
    window->Initialize();
    window->SetUiType(type);
    window->Show();
    return window;
}

// Works on a copy because a window without an animator closes at once and erases its entry from
// showing_, which would invalidate a loop over that vector. Animated windows are still registered
// when this returns, and UpdateAPKUI ignores the request and stays.
void UIManager::CloseAll() {
    std::vector<eng::ObjRef<UIBase>> snapshot;
    snapshot.reserve(showing_.size());
    for (const Entry& e : showing_) {
        snapshot.push_back(e.window);
    }
    for (const auto& ref : snapshot) {
        if (UIBase* w = ref.Get()) {
            w->Close();
        }
    }
}

void UIManager::Close(eUIType type) {
    if (UIBase* w = GetShowInstance(type)) {
        w->Close();
    }
}

// Matches by window rather than by type, so a late report from an old window cannot remove its
// replacement. Entries whose reference has gone empty are swept out too.
void UIManager::OnScreenClosed(UIBase* screen) {
    std::erase_if(showing_, [screen](const Entry& e) { return e.window.Get() == screen || !e.window; });
}

std::vector<eUIType> UIManager::OpenTypes() const {
    std::vector<eUIType> out;
    for (const Entry& e : showing_) {
        if (GetShowInstance(e.type) == e.window.Get()) {
            out.push_back(e.type);
        }
    }
    return out;
}

void UIManager::ShowMessage(const std::string& content) {
    EventCenter::ShowMessage.Invoke(content);
}

// Without a server record the text goes out plain, as when red packets are off.
void UIManager::ShowRedPacketMessage(const std::string& content) {
    const auto& record = PlayerData::serverData();
    if (record && record->redOpen) {
        EventCenter::ShowMessage.Invoke("<color='#FF0000'>【红包】</color>" + content);
    } else {
        EventCenter::ShowMessage.Invoke(content);
    }
}

// The cast goes sideways from UIBase to the receiver interface, and gives null for a null window
// as well, so no separate check is needed. If the window is already open, Show returns it and it
// receives the new rewards.
void UIManager::ShowRewardUI(std::vector<RewardElemet> arr, std::function<void(bool)> cb, bool canRepat) {
    UIBase* window = Show(eUIType::RewardUI);
    if (auto* receiver = dynamic_cast<RewardReceiver*>(window)) {
        receiver->InjectRewards(std::move(arr), std::move(cb), canRepat);
    }
}

// Wraps the reward in a list of one, so the window gets it through the interface's list call and
// not through RewardUI's own appending overload.
void UIManager::ShowRewardUI(RewardElemet reward, std::function<void(bool)> cb, bool canRepat) {
    ShowRewardUI(std::vector<RewardElemet>{reward}, std::move(cb), canRepat);
}

// Support is asked first, so on a platform without sharing this call does not build the window
// root.
void UIManager::ShowShareRecordUI() {
    if (SDKManager::instance().SupportShare()) {
        instance()->Show(eUIType::DouYinShareRecordScreen);
    }
}

// The callback is moved only in the branch that has a receiver, so it is still intact for the
// direct call in the other one.
void UIManager::ShowGainMoneyUI(float amountYuan, std::function<void()> cb) {
    UIBase* window = instance()->Show(eUIType::GainMoneyUI);
    if (auto* receiver = dynamic_cast<GainMoneyReceiver*>(window)) {
        receiver->SetData(amountYuan, std::move(cb));
    } else if (cb) {
        cb();  // No window to wait for: whoever waits on it must not wait for good.
    }
}

}  // namespace game
