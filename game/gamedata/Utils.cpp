// Utils: time-stamp conversions, MD5 (OpenSSL EVP), the flying rewards, the ranking row and the
// scene-object helpers.
#include "game/gamedata/Utils.h"

#include <charconv>
#include <chrono>
#include <cmath>

#include <fmt/format.h>
#include <openssl/evp.h>

#include "engine/app/Time.h"
#include "engine/core/ProcessReset.h"
#include "engine/core/Routine.h"
#include "engine/core/World.h"
#include "engine/resources/SceneLoader.h"
#include "engine/resources/Template.h"
#include "engine/ui/Canvas.h"
#include "game/gamedata/Configs.h"
#include "game/gamedata/GlobalData.h"
#include "game/gamedata/PlayerData.h"
#include "game/gamedata/RanksData.h"
#include "game/platform/SDKManager.h"
#include "game/shell/AudioManager.h"
#include "game/shell/AudioNames.h"
#include "game/shell/RoutineHost.h"
#include "game/shell/UIManager.h"

namespace game {
namespace {

// 9999-12-31 23:59:59.999 China time, in UTC milliseconds: the last moment the stored date form
// "yyyy-MM-dd" can show. 253402300800000 is 10000-01-01 00:00 UTC.
constexpr int64_t kLastShowableUtcMs = 253402300800000 - 1 - int64_t{Utils::kChinaUtcOffsetSec} * 1000;

}  // namespace

// Trims spaces and tabs, then requires from_chars to consume everything that is left. The unsigned
// target makes a minus sign invalid, and "12a" fails because parsing stops before the end.
eng::Result<eng::LocalDateTime> Utils::ConvertTimeStamp(std::string_view text) {
    const size_t first = text.find_first_not_of(" \t");
    // Length is last kept index + 1 - first: for "  42 " that is 3 + 1 - 2 = 2. Blank text has no
    // first index, so it becomes an empty view instead of reaching substr.
    const std::string_view digits = first == std::string_view::npos
                                        ? std::string_view{}
                                        : text.substr(first, text.find_last_not_of(" \t") + 1 - first);
    uint64_t ms = 0;
    const auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), ms);
    // A number too large for 64 bits is not caught here: from_chars still moves end past its
    // digits, so it goes on to the range test and gets the year 9999 message.
    if (digits.empty() || ec == std::errc::invalid_argument || end != digits.data() + digits.size()) {
        return eng::Fail(
            fmt::format("ConvertTimeStamp('{}'): expected milliseconds since 1970 as digits", text));
    }
    // Compared while still unsigned, so the cast to int64_t below cannot turn a huge value
    // negative.
    if (ec == std::errc::result_out_of_range || ms > static_cast<uint64_t>(kLastShowableUtcMs)) {
        return eng::Fail(fmt::format("ConvertTimeStamp('{}'): lies after the year 9999", text));
    }
    return eng::WallClock::ToLocal(static_cast<int64_t>(ms), kChinaUtcOffsetSec);
}

std::string Utils::ConverDT2Secs(const eng::LocalDateTime& dt) {
    return fmt::format("{:04}-{:02}-{:02},{:02}:{:02}:{:02}", dt.year, dt.month, dt.day, dt.hour, dt.minute,
                       dt.second);
}

// Counts whole days from 1970-01-01 by the calendar, then adds the time of day:
// 1970-01-02,01:00:00 gives 86400 + 3600 = 90000. The month must be 1 to 12; a day past the
// month's end runs on into the next month.
int64_t Utils::LocalSeconds(const eng::LocalDateTime& dt) {
    using namespace std::chrono;
    const year_month_day ymd{year{dt.year}, month{static_cast<unsigned>(dt.month)},
                             day{static_cast<unsigned>(dt.day)}};
    const int64_t days = sys_days{ymd}.time_since_epoch().count();
    return days * 86400 + dt.hour * 3600 + dt.minute * 60 + dt.second;
}

// Inverse of LocalSeconds. The offset is 0 because the count already holds local fields; passing
// the China offset here would add eight hours a second time.
eng::LocalDateTime Utils::LocalDateTime(int64_t localSeconds) {
    return eng::WallClock::ToLocal(localSeconds * 1000, 0);
}

std::string Utils::MD5Encrypt(std::string_view text) {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int size = 0;
    const int ok = EVP_Digest(text.data(), text.size(), digest, &size, EVP_md5(), nullptr);
    // Only an OpenSSL built or configured without MD5 fails here; every caller names files or
    // checks by the digest, so an empty or partial result would be worse than stopping.
    ENG_ASSERT(ok == 1 && size == 16, "MD5Encrypt: OpenSSL could not compute an MD5 digest");
    std::string hex;
    hex.reserve(2 * size);
    for (unsigned int i = 0; i < size; ++i) {
        // The zero padding keeps two digits per byte, so byte 10 becomes "0a" and 16 bytes give 32
        // characters.
        fmt::format_to(std::back_inserter(hex), "{:02x}", digest[i]);
    }
    return hex;
}

// Because each child is searched to its full depth before the next one, a match deep under the
// first child wins over a direct child that comes later. The transform must not be null.
eng::Transform* mFindChildRecursive(eng::Transform* transform, std::string_view name) {
    if (transform->GetGameObject()->Name() == name) {
        return transform;
    }
    for (int i = 0; i < transform->ChildCount(); ++i) {
        if (eng::Transform* found = mFindChildRecursive(transform->GetChild(i), name)) {
            return found;
        }
    }
    return nullptr;
}

void mRemoveChildren(eng::Transform* transform) {
    while (transform->ChildCount() > 0) {
        eng::Transform* child = transform->GetChild(transform->ChildCount() - 1);
        // Detaching is what ends the loop. The destruction waits for the end of the frame, so
        // without this line ChildCount() would not drop.
        child->SetParent(nullptr);
        eng::Object::Destroy(child->GetGameObject());
    }
}

eng::GameObject* mFindObject(eng::GameObject* obj, std::string_view name) {
    eng::Transform* found = mFindChildRecursive(obj->GetTransform(), name);
    return found != nullptr ? found->GetGameObject() : nullptr;
}

// ---- flying rewards ------------------------------------------------------------------------------

namespace {

// Landed objects go back to the active scene, so a scene change takes them with it; the hook also
// empties the pool then, so nothing of a finished scene is ever handed out.
void WatchSceneChanges() {
    // Fly calls this for each object it pools, and the flag keeps that to a single listener.
    static bool watching = false;
    if (watching) {
        return;
    }
    watching = true;
    eng::SceneLoader::onSceneLoaded.AddListener([](const std::string&) {
        // Taken by reference so that clear() empties the pool's own vectors; the effect names stay
        // as keys.
        for (auto& [name, stack] : Utils::pools()) {
            for (const auto& ref : stack) {
                eng::Object::Destroy(ref.Get());
            }
            stack.clear();
        }
    });
}

// A pooled object of that effect that is still alive and belongs to the scene now active.
eng::GameObject* TakePooled(const std::string& name) {
    auto it = Utils::pools().find(name);
    if (it == Utils::pools().end()) {
        return nullptr;
    }
    auto& stack = it->second;
    // Searches from the most recently landed object backwards. An entry that fails the test is
    // removed and its object destroyed, so later calls do not meet it again.
    while (!stack.empty()) {
        eng::ObjRef<eng::GameObject> ref = stack.back();
        stack.pop_back();
        eng::GameObject* obj = ref.Get();
        if (obj != nullptr && !obj->IsDestroying() && obj->GetScene() == eng::World::Get().ActiveScene()) {
            return obj;
        }
        eng::Object::Destroy(obj);
    }
    return nullptr;
}

// Positive degrees turn counterclockwise with y pointing up: (1, 0) turned by 90 becomes (0, 1).
eng::Vec2 Rotated(eng::Vec2 v, float degrees) {
    const float rad = degrees * 3.14159265358979f / 180.0f;
    const float c = std::cos(rad), s = std::sin(rad);
    return {v.x * c - v.y * s, v.x * s + v.y * c};
}

eng::Vec2 Normalized(eng::Vec2 v) {
    const float len = v.Length();
    // A zero vector stays zero; dividing by its length would put NaN into the flight position.
    return len > 0 ? v / len : eng::Vec2{};
}

// Runs one flight: waits out the delay, takes a pooled object or builds one from the template,
// steers it frame by frame, then lands it. The parameters are taken by value because the routine
// lives on after EffectCreate has returned, when references to its arguments would dangle. A
// failed template or instance ends the flight without calling done.
eng::Routine Fly(std::string name, eng::Vec2 from, eng::Vec2 to, eng::Vec2 dir, float time, float startDelay,
                 std::function<void()> done) {
    if (startDelay > 0) {
        co_await eng::Wait::Seconds(startDelay);
    }
    UIManager* manager = UIManager::instance();
    eng::Transform* layer = manager->messageRoot.Get();
    eng::GameObject* obj = TakePooled(name);
    if (obj == nullptr) {
        auto tmpl = eng::LoadTemplate("effect/" + name);
        if (!tmpl) {
            eng::Log::Warning(tmpl.error().message);
            co_return;
        }
        auto made = eng::Instantiate(**tmpl, layer);
        if (!made) {
            eng::Log::Warning(made.error().message);
            co_return;
        }
        obj = *made;
    }
    // Landing detaches and deactivates a pooled object, so parent, order, active state, scale and
    // rotation are set again here for new and reused objects alike.
    obj->GetTransform()->SetParent(layer, false);
    obj->GetTransform()->SetAsLastSibling();
    obj->SetActive(true);
    obj->GetTransform()->SetLocalScale({1.5f, 1.5f, 1.5f});
    obj->GetTransform()->SetLocalRotation(eng::Quat::Identity());
    eng::RectTransform* rect = mGetComponentOrAdd<eng::RectTransform>(obj);
    // Anchoring to the bottom-left corner makes anchoredPosition count from the same origin as
    // from and to.
    rect->anchorMin = rect->anchorMax = {0, 0};

    // The object can be destroyed while the routine waits for a frame, so the loop goes through
    // this reference instead of the raw pointer.
    const eng::ObjRef<eng::GameObject> ref(obj);
    // The time is a speed setting, not a duration: 1.5 gives about 6.67. It must not be 0, which
    // EffectCreate ensures.
    const float speed = 10.0f / time;
    eng::Vec2 pos = from;
    // No start direction means heading straight for the target. If from equals to, dir remains
    // zero, and the distance of 0 ends the loop on its first pass.
    if (dir.Length() < 0.001f) {
        dir = to - pos;
    }
    dir = Normalized(dir) * speed;
    float flightSec = 0;
    float turn = 1;
    rect->anchoredPosition = pos;
    while (true) {
        const float dt = eng::Time::DeltaTime();
        flightSec += dt;
        const float d = eng::Vec2::Distance(to, pos);
        // With time 1.5 the step is 6.67 * 180, about 1200 canvas units per second. Multiplying by
        // dt keeps that rate the same at any frame rate. Note that d was measured before this
        // move, so the arrival test below lags one step behind.
        pos = pos + Normalized(dir) * std::min(d, speed) * dt * 180.0f;
        if (eng::RectTransform* r = ref ? ref->GetComponent<eng::RectTransform>() : nullptr) {
            r->anchoredPosition = pos;
        }
        const eng::Vec2 toTarget = to - pos;
        // Cross product of heading and target direction: positive when the target lies to the left
        // of the heading, which is also the way a positive turn rotates.
        const float c = dir.x * toTarget.y - dir.y * toTarget.x;
        // Each time the target changes side the turn changes sign at half its size: the path
        // curls in towards the counter instead of orbiting it.
        if (c > 0 && turn < 0) {
            turn *= -0.5f;
        } else if (c <= 0 && turn > 0) {
            turn *= -0.5f;
        }
        // The turn rate starts at 2300 degrees per second and goes to 1150, then 575, as turn
        // changes from 1 to -0.5 to 0.25.
        dir = Rotated(dir, 2300.0f * dt * turn);
        if (d < Utils::kFlyArriveDist) {
            break;
        }
        co_await eng::Wait::NextFrame();
        if (!ref) {
            co_return;  // Destroyed under us (the window root went away): nothing lands.
        }
        // Giving up still counts as landing: the sound, the vibration and done follow as usual.
        // The start delay is not part of flightSec.
        if (flightSec >= Utils::kFlyGiveUpSec) {
            break;
        }
    }
    if (eng::GameObject* landed = ref.Get()) {
        landed->GetTransform()->SetParent(nullptr, false);
        landed->SetActive(false);
        if (!GlobalData::InBattle) {
            eng::Object::Destroy(landed);
        } else {
            // The listener is in place before the first object enters the pool, so the next scene
            // load finds and clears it.
            WatchSceneChanges();
            eng::World::Get().MoveToScene(landed, eng::World::Get().ActiveScene());
            Utils::pools()[name].push_back(ref);
        }
    }
    AudioManager::PlaySound(AudioNames::gold);
    SDKManager::instance().Vibrate(50);
    if (done) {
        done();
    }
}

}  // namespace

// Being a function-local static, the map is built on first use and is ready whatever the order of
// static initialisation. The flights, the scene listener and the reset entry below share it.
std::map<std::string, std::vector<eng::ObjRef<eng::GameObject>>>& Utils::pools() {
    static std::map<std::string, std::vector<eng::ObjRef<eng::GameObject>>> pools;
    return pools;
}

// Applies the same test as TakePooled but removes nothing. Using find() instead of operator[]
// avoids creating an entry for an unknown name.
int Utils::PooledCount(const std::string& name) {
    auto it = pools().find(name);
    if (it == pools().end()) {
        return 0;
    }
    int n = 0;
    for (const auto& ref : it->second) {
        if (eng::GameObject* obj = ref.Get();
            obj != nullptr && !obj->IsDestroying() && obj->GetScene() == eng::World::Get().ActiveScene()) {
            ++n;
        }
    }
    return n;
}

void Utils::FlyGold(eng::Vec2 from, eng::Vec2 to, std::function<void()> done) {
    // The empty direction sends the objects straight at the target; the last of the ten starts
    // after 9 * 0.1 = 0.9 seconds.
    EffectCreate("gold", from, to, {}, 1.5f, 0.1f, 10, std::move(done));
}

void Utils::FlyRedPacket(eng::Vec2 from, eng::Vec2 to, std::function<void()> done) {
    EffectCreate("redPacket", from, to, {}, 1.5f, 0.1f, 10, std::move(done));
}

void Utils::EffectCreate(const std::string& name, eng::Vec2 from, eng::Vec2 to, eng::Vec2 dir, float time,
                         float delay, int count, std::function<void()> done) {
    // Fly divides by time, so zero or less is refused before a flight starts; done does not run in
    // that case.
    if (time <= 0) {
        eng::Log::Warning(fmt::format("EffectCreate({}): time must be positive, not {}", name, time));
        return;
    }
    UIManager* manager = UIManager::instance();
    float scale = 1;
    if (eng::Canvas* canvas = manager->GetGameObject()->GetComponent<eng::Canvas>()) {
        // Dividing pixels by this factor gives canvas units: at factor 2, pixel 600 becomes 300. A
        // missing canvas or a factor of 0 or less falls back to 1, which also prevents a division
        // by zero.
        scale = canvas->ScaleFactor();
    }
    if (scale <= 0) {
        scale = 1;
    }
    RoutineHost* host = RoutineHost::instance();
    for (int i = 0; i < count; ++i) {
        // Each flight gets its own copy of done, so it must not be moved here. The direction is
        // not divided by the scale because Fly normalizes it.
        host->StartRoutine(
            Fly(name, from / scale, to / scale, dir, time, static_cast<float>(i) * delay, done));
    }
}

void Utils::RecordShared(std::function<void()> done) {
    SDKManager::instance().ShareRecord(
        [done] {
            eng::Log::Info("分享成功");
            if (done) {
                done();
            }
        },
        [](const std::string& error) { eng::Log::Info("分享失败" + error); },
        [] { eng::Log::Info("取消分享"); });
}

// ---- ranking row --------------------------------------------------------------------------------

namespace {

eng::Text* TextOf(eng::Transform* t) {
    // Passing null through lets callers chain this directly onto mFindChildRecursive for children
    // a row may lack.
    return t == nullptr ? nullptr : t->GetGameObject()->GetComponentInChildren<eng::Text>(true);
}

void SetShown(eng::Transform* t, bool shown) {
    if (t != nullptr) {
        t->GetGameObject()->SetActive(shown);
    }
}

}  // namespace

// Looks up the children by name, fills the texts that exist, then splits on the rank: 1 to 3 show
// the medal background instead of the number, the others show the number.
void Utils::UpdateRankItem(eng::Transform* item, bool ismy, int rank, const RankData& data,
                           const std::vector<std::shared_ptr<const eng::Texture>>* rankImgs, bool showScore,
                           bool showStar) {
    if (item == nullptr) {
        return;
    }
    eng::Transform* name = mFindChildRecursive(item, "name");
    eng::Transform* rankRoot = mFindChildRecursive(item, "rankRoot");
    eng::Transform* starNum = mFindChildRecursive(item, "starNum");
    eng::Transform* trophyNum = mFindChildRecursive(item, "trophyNum");
    eng::Transform* rankbg = mFindChildRecursive(item, "rankbg");
    SetShown(mFindChildRecursive(item, "ziji"), ismy);
    SetShown(starNum, showStar);
    SetShown(trophyNum, showScore);

    eng::Text* rankText = TextOf(rankRoot);
    if (rankText != nullptr) {
        // Rank 0, meaning not ranked, is shown as "100+".
        rankText->text = rank > 0 ? std::to_string(rank) : "100+";
    }
    if (eng::Text* t = TextOf(name)) {
        // The own row takes its name from PlayerData, while its trophies still come from data.
        t->text = ismy ? PlayerData::Name() : data.name;
    }
    if (eng::Text* t = TextOf(trophyNum)) {
        t->text = std::to_string(data.trophy);
    }
    if (eng::Text* t = TextOf(starNum)) {
        const auto& table = Configs::rankReward();
        int stars = 0;
        // A rank without its own entry, 0 included, gets the stars of the table's last entry; an
        // empty table gives "+0".
        if (auto it = table.find(rank); it != table.end()) {
            stars = it->second.stars;
        } else if (!table.empty()) {
            stars = table.rbegin()->second.stars;
        }
        t->text = fmt::format("+{}", stars);
    }
    if (rank >= 1 && rank <= 3) {
        SetShown(rankbg, true);
        // Medal images are stored from index 0, so rank 3 needs a list of at least three. With a
        // shorter or absent list the background keeps the sprite it has.
        if (rankImgs != nullptr && static_cast<size_t>(rank - 1) < rankImgs->size() && rankbg != nullptr) {
            if (eng::Image* img = rankbg->GetGameObject()->GetComponent<eng::Image>()) {
                img->sprite = (*rankImgs)[static_cast<size_t>(rank - 1)];
            }
        }
        if (rankText != nullptr) {
            rankText->GetGameObject()->SetActive(false);
        }
        return;
    }
    SetShown(rankbg, false);
    if (rankText != nullptr) {
        // A row that last showed rank 1 to 3 has its number hidden, so it is switched on again
        // here.
        rankText->GetGameObject()->SetActive(true);
        eng::Transform* parent = rankText->GetTransform()->Parent();
        const float factor = rank >= 4 && rank <= 9 ? 1.2f : (rank == 0 ? 0.85f : 1.0f);
        if (parent != nullptr && factor != 1.0f) {
            parent->SetLocalScale(parent->LocalScale() * factor);
        }
    }
}

// ---- UI setters ---------------------------------------------------------------------------------

void mSetColor(eng::Image* image, float r, float g, float b) {
    if (image != nullptr) {
        // Passing the current alpha back in keeps a faded image faded.
        image->color = {r, g, b, image->color.a};
    }
}

void mSetColor(eng::Image* image, float r, float g, float b, float a) {
    if (image != nullptr) {
        image->color = {r, g, b, a};
    }
}

void mSetColorR(eng::Image* image, float r) {
    if (image != nullptr) {
        image->color.r = r;
    }
}

void mSetColorG(eng::Image* image, float g) {
    if (image != nullptr) {
        image->color.g = g;
    }
}

void mSetColorB(eng::Image* image, float b) {
    if (image != nullptr) {
        image->color.b = b;
    }
}

void mSetColorA(eng::Image* image, float a) {
    if (image != nullptr) {
        image->color.a = a;
    }
}

void mSetAnchoredPosition(eng::RectTransform* rect, float x, float y) {
    if (rect != nullptr) {
        rect->anchoredPosition = {x, y};
    }
}

void mSetAnchoredPositionY(eng::RectTransform* rect, float y) {
    if (rect != nullptr) {
        rect->anchoredPosition.y = y;
    }
}

void mAddAnchoredPositionY(eng::RectTransform* rect, float dy) {
    if (rect != nullptr) {
        // Relative to the current position, so two calls with 10 move the object by 20.
        rect->anchoredPosition.y += dy;
    }
}

namespace {
void SetNamedText(eng::GameObject* obj, std::string_view child, const std::string& text) {
    if (obj == nullptr) {
        return;
    }
    // A missing child gives null, which TextOf passes on, so the text is then simply not set.
    if (eng::Text* t = TextOf(mFindChildRecursive(obj->GetTransform(), child))) {
        t->text = text;
    }
}
}  // namespace

void mSetMoney(eng::GameObject* obj, const std::string& text) {
    SetNamedText(obj, "money", text);
}

void mSetCond(eng::GameObject* obj, const std::string& text) {
    SetNamedText(obj, "cond", text);
}

void mDisableAni(eng::Transform* transform, bool scaleOne) {
    if (transform == nullptr) {
        return;
    }
    if (eng::Animator* anim = transform->GetGameObject()->GetComponent<eng::Animator>()) {
        // The reset sits inside the animator test: without an animator the scale is left alone
        // even when scaleOne is true.
        if (scaleOne) {
            transform->SetLocalScale({1, 1, 1});
        }
        anim->SetEnabled(false);
    }
}

eng::Image* mGetImage(eng::GameObject* obj) {
    return obj == nullptr ? nullptr : obj->GetComponent<eng::Image>();
}

eng::RectTransform* mGetRectTransform(eng::GameObject* obj) {
    return obj == nullptr ? nullptr : obj->GetComponent<eng::RectTransform>();
}

// Empties the pool at the Screens stage of a process reset. This drops the references without
// calling Destroy, unlike the scene listener.
const eng::ProcessReset::Entry kUtilsReset{"Utils", eng::ResetStage::Screens, [] { Utils::pools().clear(); }};

}  // namespace game
