// The window manager's data assets: UIMapping (window type -> template), TemplateMapping (id ->
// template: the coin counter "coin", "redWheel1"..., "BeamUpCloudYellow"). Rows live in
// resources/data/UIMapping.json and resources/data/TemplateMapping.json; SpriteMapping is in its
// own header. Game thread only.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/resources/Template.h"
#include "game/shell/ScriptObjectBase.h"
#include "game/shell/eUIType.h"

namespace game {

struct UIElement {
    eUIType type = eUIType::BattleUI;
    std::string templatePath;  // "ui/ConfirmUI".
};

class UIMapping : public ScriptObjectBase<UIMapping> {
public:
    static constexpr std::string_view kAssetName = "UIMapping";

    std::vector<UIElement> _mapping;
    std::map<eUIType, UIElement> mapping;  // Built by Init.

    // Reads [{"type": "ConfirmUI", "template": "ui/ConfirmUI"}, ...]; an unknown type name or a
    // type given twice fails the whole asset.
    [[nodiscard]] eng::Result<void> Read(const nlohmann::json& j);
    void Init() override;

    // The row's template path, or empty when the type has no row.
    std::string TemplatePath(eUIType type) const;
    // The type's template, loaded (and cached) now; null when the type has no row or its file is
    // missing (not built yet: no log) or broken (logged).
    static std::shared_ptr<const eng::Template> GetTemplate(eUIType type);
};

struct TemplateElement {
    std::string id;
    std::string templatePath;
};

class TemplateMapping : public ScriptObjectBase<TemplateMapping> {
public:
    static constexpr std::string_view kAssetName = "TemplateMapping";
    static constexpr const char* kCoin = "coin";  // The coin counter of UIBase::InjectCoin.

    std::vector<TemplateElement> _mapping;

    [[nodiscard]] eng::Result<void> Read(const nlohmann::json& j);  // [{"id", "template"}, ...]
    void Init() override {}

    // The template of the first row with this id. No row (or a file that does not load): a warning
    // naming the id and a template of one empty object named after the id, so the caller gets an
    // empty child instead of a failure. Never null.
    static std::shared_ptr<const eng::Template> GetTemplate(std::string_view id);
};

}  // namespace game
