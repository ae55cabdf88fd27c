// Utils: time-stamp conversions, MD5 (OpenSSL EVP) and the scene-object helpers.
#include "game/gamedata/Utils.h"

#include <charconv>

#include <fmt/format.h>
#include <openssl/evp.h>

namespace game {
namespace {

// 9999-12-31 23:59:59.999 China time, in UTC milliseconds: the last moment the stored date form
// "yyyy-MM-dd" can show. 253402300800000 is 10000-01-01 00:00 UTC.
constexpr int64_t kLastShowableUtcMs = 253402300800000 - 1 - int64_t{Utils::kChinaUtcOffsetSec} * 1000;

}  // namespace

eng::Result<eng::LocalDateTime> Utils::ConvertTimeStamp(std::string_view text) {
    const size_t first = text.find_first_not_of(" \t");
    const std::string_view digits = first == std::string_view::npos
                                        ? std::string_view{}
                                        : text.substr(first, text.find_last_not_of(" \t") + 1 - first);
    uint64_t ms = 0;
    const auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), ms);
    if (digits.empty() || ec == std::errc::invalid_argument || end != digits.data() + digits.size()) {
        return eng::Fail(
            fmt::format("ConvertTimeStamp('{}'): expected milliseconds since 1970 as digits", text));
    }
    if (ec == std::errc::result_out_of_range || ms > static_cast<uint64_t>(kLastShowableUtcMs)) {
        return eng::Fail(fmt::format("ConvertTimeStamp('{}'): lies after the year 9999", text));
    }
    return eng::WallClock::ToLocal(static_cast<int64_t>(ms), kChinaUtcOffsetSec);
}

std::string Utils::ConverDT2Secs(const eng::LocalDateTime& dt) {
    return fmt::format("{:04}-{:02}-{:02},{:02}:{:02}:{:02}", dt.year, dt.month, dt.day, dt.hour, dt.minute,
                       dt.second);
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
        fmt::format_to(std::back_inserter(hex), "{:02x}", digest[i]);
    }
    return hex;
}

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
        child->SetParent(nullptr);
        eng::Object::Destroy(child->GetGameObject());
    }
}

eng::GameObject* mFindObject(eng::GameObject* obj, std::string_view name) {
    eng::Transform* found = mFindChildRecursive(obj->GetTransform(), name);
    return found != nullptr ? found->GetGameObject() : nullptr;
}

}  // namespace game
