// Template: a parsed object tree (a "prefab") that Instantiate turns into live GameObjects. A
// template is a JSON object: name, active, layer, tag, transform, components (each with "type" and
// its fields) and children of the same shape. Every member is optional except a component's "type";
// a component's "enabled": false adds it disabled, and its other members go to its Load.
// Errors in the text (bad JSON, wrong member types, unknown layers or component types) are found
// when it is parsed, so a template that loaded always builds unless a component's Load refuses its
// fields. Immutable once parsed and shared between users. Game thread only.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "engine/core/GameObject.h"
#include "engine/core/Result.h"
#include "engine/math/Quat.h"
#include "engine/math/Vec.h"

namespace eng {

class Template {
public:
    // Parses template text; nameForErrors (the resource path) starts every error message, which goes
    // on with the JSON pointer of the bad member: "items/2308: /children/0/layer: unknown layer 'Toys'".
    // Component types must be registered by then. A root without "name" is named after the last
    // segment of nameForErrors ("items/2308" -> "2308"); other nodes default to "GameObject".
    [[nodiscard]] static Result<std::shared_ptr<const Template>> Parse(std::string_view text,
                                                                       std::string_view nameForErrors);
    ~Template();
    Template(const Template&) = delete;
    Template& operator=(const Template&) = delete;

    const std::string& Path() const { return path_; }  // The nameForErrors it was parsed with.
    const std::string& Name() const;                   // The root's name; instances take it unchanged.
    const nlohmann::json& Source() const { return *source_; }  // The parsed text, for readers of data.

private:
    friend class TemplateBuilder;
    struct Node;
    Template();

    std::string path_;
    std::unique_ptr<const nlohmann::json> source_;
    std::unique_ptr<const Node> root_;
};

// Loads "path" through Resources::LoadText and parses it once; later calls share the result until
// UnloadTemplate. Failures are not cached, so a fixed file loads on the next call.
[[nodiscard]] Result<std::shared_ptr<const Template>> LoadTemplate(std::string_view path);
void UnloadTemplate(std::string_view path);  // Instances and other holders keep their copy alive.
void UnloadAllTemplates();

// Builds the template's tree under parent (the active scene's root when null), keeping the local
// pose the template gives. All objects exist and every component has loaded its fields before any
// Awake; Awake/OnEnable then run over the tree (unless it or its parent is inactive), Start on the
// next Update. If a component's Load fails, nothing is woken, the partly built tree is destroyed at
// the end of the frame and the error names the template, the component's pointer and type.
// Called while another World batch is open (from a component's Load), the tree wakes only when
// that batch's root covers it, so give it a parent inside that tree.
[[nodiscard]] Result<GameObject*> Instantiate(const Template& tmpl, Transform* parent = nullptr);
// As above, then places the root at a world position and rotation.
[[nodiscard]] Result<GameObject*> Instantiate(const Template& tmpl, Vec3 position, Quat rotation,
                                              Transform* parent = nullptr);
// Builds the root's children, not the root, as siblings under parent (scenes use this). All of them
// are built before any of them wakes. On failure none survives.
[[nodiscard]] Result<std::vector<GameObject*>> InstantiateChildren(const Template& tmpl,
                                                                   Transform* parent = nullptr);

}  // namespace eng
