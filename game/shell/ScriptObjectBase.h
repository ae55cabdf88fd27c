// ScriptObjectBase<T>: the base of the game's data assets (UIMapping, TemplateMapping,
// SpriteMapping, SceneMapping). instance() loads the asset once, on first use, from the resource
// "data/" + T::kAssetName (JSON), hands it to T::Read, then runs Init once. A missing or broken file
// logs a warning and leaves the asset empty: lookups then fall back as each asset says.
//   class MyMapping : public ScriptObjectBase<MyMapping> {
//   public:
//       static constexpr std::string_view kAssetName = "MyMapping";
//       eng::Result<void> Read(const nlohmann::json& j);  // Fails naming the bad member.
//       void Init() override;
//   };
// Game thread only.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "engine/core/Log.h"
#include "engine/core/Result.h"
#include "engine/resources/Resources.h"

namespace game {

class iDataBase {
public:
    virtual ~iDataBase() = default;
    virtual void Init() = 0;
};

template <typename T>
class ScriptObjectBase : public iDataBase {
public:
    static T& instance() {
        std::unique_ptr<T>& slot = Slot();
        if (!slot) {
            slot = std::make_unique<T>();
            const std::string path = "data/" + std::string(T::kAssetName);
            auto text = eng::Resources::LoadText(path);
            if (!text) {
                eng::Log::Warning(path + ": " + text.error().message);
            } else {
                nlohmann::json j = nlohmann::json::parse(*text, nullptr, false);
                if (j.is_discarded()) {
                    eng::Log::Warning(path + ": not valid JSON");
                } else if (auto read = slot->Read(j); !read) {
                    eng::Log::Warning(path + ": " + read.error().message);
                    slot = std::make_unique<T>();
                }
            }
            slot->Init();
        }
        return *slot;
    }
    // Forgets the loaded asset; the next instance() loads it again (tests, resource reloads).
    static void ResetInstance() { Slot().reset(); }

private:
    static std::unique_ptr<T>& Slot() {
        static std::unique_ptr<T> slot;
        return slot;
    }
};

}  // namespace game
