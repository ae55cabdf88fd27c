// Utils: small helpers shared across the game: the platform name, server time stamps, stored
// date texts, weighted random choice, MD5 digests, list helpers and scene-object helpers (the
// m-prefixed free functions).
// Random draws come from eng::Random, so a seeded run repeats them. Game thread only.
// Not here: anything that needs a clock; callers pass the times they mean.
#pragma once

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "engine/app/Clock.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Random.h"
#include "engine/core/Result.h"

namespace game {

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

    // A key drawn with probability weight / total over a range of (key, weight) pairs, walked in
    // the range's order. Keys of weight 0 or less are never drawn. With nothing to draw from
    // (empty range, or no positive weight) logs "权重没找到，随机错误" and returns a default key.
    template <typename Weights>
    static auto RandomByWeight(const Weights& weights);

    // The MD5 digest of the text's bytes (UTF-8) as 32 lowercase hexadecimal digits.
    static std::string MD5Encrypt(std::string_view text);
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
