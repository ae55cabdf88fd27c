// Utils: small helpers shared across the game: the platform name, server time stamps, stored
// date texts, weighted random choice, MD5 digests, the flying rewards and their pool, the ranking
// row, the screen-recording share, list helpers and scene-object helpers (the m-prefixed free
// functions).
// Random draws come from eng::Random, so a seeded run repeats them. Game thread only.
// Not here: anything that needs a clock; callers pass the times they mean.
#pragma once

#include <algorithm>
#include <cstdint>
#include <functional>
#include <iterator>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "engine/app/Clock.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/ObjRef.h"
#include "engine/core/Random.h"
#include "engine/core/Result.h"
#include "engine/math/Vec.h"
#include "engine/render/Texture.h"

namespace eng {
class Image;
class RectTransform;
class Transform;
}  // namespace eng

namespace game {

struct RankData;

class Utils {
public:
    static constexpr int kChinaUtcOffsetSec = 8 * 3600;

    // The platform name sent to the server and the analytics: "android".
    static std::string_view os() { return "android"; }

    // A server time stamp (decimal milliseconds since 1970-01-01 UTC) as China time (UTC+8),
    // whatever the device's zone. Fails on text that is not such a number or lies past year 9999.
    [[nodiscard]] static eng::Result<eng::LocalDateTime> ConvertTimeStamp(std::string_view text);

    // A date-time as the stored text form "yyyy-MM-dd,HH:mm:ss" (its own fields; no zone change).
    static std::string ConverDT2Secs(const eng::LocalDateTime& dt);
    // Seconds of a calendar date-time on a zone-free count (its own fields, as if UTC), so two
    // local times subtract to the seconds between them, and LocalDateTime(seconds) turns a sum back.
    static int64_t LocalSeconds(const eng::LocalDateTime& dt);
    static eng::LocalDateTime LocalDateTime(int64_t localSeconds);

    // A key drawn with probability weight / total over a range of (key, weight) pairs, walked in
    // the range's order. Keys of weight 0 or less are never drawn. With nothing to draw from
    // (empty range, or no positive weight) logs "权重没找到，随机错误" and returns a default key.
    template <typename Weights>
    static auto RandomByWeight(const Weights& weights);

    // The MD5 digest of the text's bytes (UTF-8) as 32 lowercase hexadecimal digits.
    static std::string MD5Encrypt(std::string_view text);

    // ---- flying rewards -------------------------------------------------------------------------
    // Positions are screen pixels (RectTransform::ScreenCenter()), origin bottom-left; the flight
    // itself runs in canvas units, so it looks the same on every screen. Each flying object is a
    // routine on RoutineHost under UIManager's messageRoot; done runs once per object that lands.
    static constexpr float kFlyGiveUpSec = 3.0f;    // A flight that never gets near ends here.
    static constexpr float kFlyArriveDist = 50.0f;  // Canvas units from the target.
    // 10 "gold" effects, 1.5 s, 0.1 s apart.
    static void FlyGold(eng::Vec2 from, eng::Vec2 to, std::function<void()> done = {});
    // 10 "redPacket" effects, 1.5 s, 0.1 s apart.
    static void FlyRedPacket(eng::Vec2 from, eng::Vec2 to, std::function<void()> done = {});
    // `count` flights of the template "effect/" + name, the i-th after i * delay seconds; dir is the
    // start direction (zero: straight at the target); time sets the speed (10 / time).
    static void EffectCreate(const std::string& name, eng::Vec2 from, eng::Vec2 to, eng::Vec2 dir, float time,
                             float delay, int count, std::function<void()> done = {});
    // Landed effects kept for reuse during a battle, by effect name. A pooled object belongs to the
    // scene it landed in: a scene change destroys it, and it is never handed out again.
    static std::map<std::string, std::vector<eng::ObjRef<eng::GameObject>>>& pools();
    // How many pooled objects of that effect are still usable (tests).
    static int PooledCount(const std::string& name);

    // Shares the screen recording through the platform: success logs "分享成功" and runs done;
    // failure logs "分享失败" and the error; a cancel logs "取消分享".
    static void RecordShared(std::function<void()> done = {});

    // Fills one ranking row found by child names: "name", "rankRoot" (optional, holds the rank
    // text), "starNum", "trophyNum", "rankbg", "ziji" (own-row marker). rankImgs (may be null): the
    // medals of ranks 1 to 3.
    static void UpdateRankItem(eng::Transform* item, bool ismy, int rank, const RankData& data,
                               const std::vector<std::shared_ptr<const eng::Texture>>* rankImgs,
                               bool showScore, bool showStar);
};

// A uniformly chosen element; the only one without drawing. Valid while the list is unchanged.
// An empty list is a programmer error.
template <typename T>
T& mRandom(std::vector<T>& list);
template <typename T>
const T& mRandom(const std::vector<T>& list);

// Removes and returns the last element. An empty list is a programmer error.
template <typename T>
T mPopLast(std::vector<T>& list);

// Moves every element of `source`, in random order, into the returned list; `source` ends empty.
template <typename T>
std::vector<T> mShuffle(std::vector<T>& source);

// Puts `list` in random order in place by random sort keys: one eng::Random::Value() per element,
// drawn in list order, then a stable sort by key. Every order is possible (equal keys keep their
// order). It draws differently from mShuffle, so a seeded run deals the same pile only if the
// dealing keeps using this one.
template <typename T>
void mShuffleByKeys(std::vector<T>& list);

// The first element, in order, whose selector value is the largest. Valid while the range is
// unchanged. An empty range is a programmer error.
template <typename Range, typename Selector>
auto& mFindMax(Range& range, Selector selector);

// Scene objects. Pointers are borrowed for the call; results last for the current frame.

// `transform` itself when it bears the name, else the first match of a depth-first walk that tests
// each child's name before descending into it, children in order, inactive ones included. Null
// when nothing bears the name.
eng::Transform* mFindChildRecursive(eng::Transform* transform, std::string_view name);

// Detaches every child (so ChildCount() is 0 at once) and destroys it at the end of the frame.
void mRemoveChildren(eng::Transform* transform);

// `obj` or the first of its descendants with the name, in child order, inactive ones included.
// Null when none.
eng::GameObject* mFindObject(eng::GameObject* obj, std::string_view name);

// UI setters. Each takes the engine object (null is ignored) and changes one value.
void mSetColor(eng::Image* image, float r, float g, float b);  // Keeps the alpha.
void mSetColor(eng::Image* image, float r, float g, float b, float a);
void mSetColorR(eng::Image* image, float r);
void mSetColorG(eng::Image* image, float g);
void mSetColorB(eng::Image* image, float b);
void mSetColorA(eng::Image* image, float a);
void mSetAnchoredPosition(eng::RectTransform* rect, float x, float y);
void mSetAnchoredPositionY(eng::RectTransform* rect, float y);
void mAddAnchoredPositionY(eng::RectTransform* rect, float dy);
// Sets the text of the descendant named "money" / "cond" (its Text, or a Text below it) when it exists.
void mSetMoney(eng::GameObject* obj, const std::string& text);
void mSetCond(eng::GameObject* obj, const std::string& text);
// If the object has an animator: optionally resets its scale to 1, then disables the animator.
void mDisableAni(eng::Transform* transform, bool scaleOne);
// The object's Image / RectTransform, or null.
eng::Image* mGetImage(eng::GameObject* obj);
eng::RectTransform* mGetRectTransform(eng::GameObject* obj);
// The object's component of type T, added (Awake and OnEnable run now, if active) when missing.
template <typename T>
T* mGetComponentOrAdd(eng::GameObject* obj) {
    if (T* existing = obj->GetComponent<T>()) {
        return existing;
    }
    return obj->AddComponent<T>();
}

// ---- implementation ----------------------------------------------------------------------------

template <typename Weights>
auto Utils::RandomByWeight(const Weights& weights) {
    using Key = std::remove_cvref_t<decltype(std::begin(weights)->first)>;
    int64_t total = 0;
    for (const auto& [key, weight] : weights) {
        total += std::max<int64_t>(weight, 0);
    }
    ENG_ASSERT(total <= INT32_MAX, "RandomByWeight: the weights add up to {}, more than an int draw spans",
               total);
    if (total > 0) {
        // Strictly greater: a draw of 0 must not pick a leading key of weight 0.
        const int64_t draw = eng::Random::Range(0, static_cast<int>(total));
        int64_t sum = 0;
        for (const auto& [key, weight] : weights) {
            sum += std::max<int64_t>(weight, 0);
            if (sum > draw) {
                return Key(key);
            }
        }
    }
    eng::Log::Warning("权重没找到，随机错误");
    return Key{};
}

template <typename T>
T& mRandom(std::vector<T>& list) {
    ENG_ASSERT(!list.empty(), "List needs at least one entry to call Random()");
    if (list.size() == 1) {
        return list.front();
    }
    return list[static_cast<size_t>(eng::Random::Range(0, static_cast<int>(list.size())))];
}

template <typename T>
const T& mRandom(const std::vector<T>& list) {
    return mRandom(const_cast<std::vector<T>&>(list));
}

template <typename T>
T mPopLast(std::vector<T>& list) {
    ENG_ASSERT(!list.empty(), "mPopLast: the list is empty");
    T last = std::move(list.back());
    list.pop_back();
    return last;
}

template <typename T>
std::vector<T> mShuffle(std::vector<T>& source) {
    std::vector<T> shuffled;
    shuffled.reserve(source.size());
    // Erasing keeps the remaining order, so a seed gives the same permutation as taking the
    // i-th remaining element would anywhere else. O(n^2), fine for a pile of a few dozen toys.
    while (!source.empty()) {
        const auto index = eng::Random::Range(0, static_cast<int>(source.size()));
        shuffled.push_back(std::move(source[static_cast<size_t>(index)]));
        source.erase(source.begin() + index);
    }
    return shuffled;
}

template <typename T>
void mShuffleByKeys(std::vector<T>& list) {
    std::vector<std::pair<float, T>> keyed;
    keyed.reserve(list.size());
    for (T& item : list) {
        keyed.emplace_back(eng::Random::Value(), std::move(item));
    }
    std::stable_sort(keyed.begin(), keyed.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    list.clear();
    for (auto& [key, item] : keyed) {
        list.push_back(std::move(item));
    }
}

template <typename Range, typename Selector>
auto& mFindMax(Range& range, Selector selector) {
    auto it = std::begin(range);
    const auto end = std::end(range);
    ENG_ASSERT(it != end, "mFindMax: the sequence is empty");
    auto best = it;
    auto bestValue = selector(*best);
    for (++it; it != end; ++it) {
        auto value = selector(*it);
        if (bestValue < value) {
            best = it;
            bestValue = std::move(value);
        }
    }
    return *best;
}

}  // namespace game
