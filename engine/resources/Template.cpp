// Template parsing, the template cache and Instantiate.
//
// Parsing checks everything that can be checked without building (member types, layer names,
// registered component types), so the only failure left for Instantiate is a component refusing its
// fields. Instantiate builds inside one World batch: a half-built tree is never woken, only destroyed.
#include "engine/resources/Template.h"

#include <array>
#include <exception>
#include <map>
#include <optional>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "engine/core/Layers.h"
#include "engine/core/ObjRef.h"
#include "engine/core/World.h"
#include "engine/resources/ComponentRegistry.h"
#include "engine/resources/Resources.h"

namespace eng {

using nlohmann::json;

// The checked form of one JSON object, filled by Parser and read by BuildNode. The initial values
// are what an object gets for members its JSON leaves out, except that Parse names the root after
// the path.
struct Template::Node {
    struct ComponentDef {
        std::string type;
        bool enabled = true;
        json fields;          // The component's object without "type" and "enabled".
        std::string pointer;  // "/children/0/components/1", for Load errors.
    };
    std::string name = "GameObject";
    std::string tag = "Untagged";
    bool active = true;
    int layer = 0;
    Vec3 position;
    Quat rotation;
    Vec3 scale = Vec3::One();
    std::vector<ComponentDef> components;
    // A vector of the type still being defined, which std::vector allows since C++17.
    std::vector<Node> children;
};

// Parser and builder in one place, as the only code that sees Template::Node.
class TemplateBuilder {
public:
    using Node = Template::Node;

    static Result<std::shared_ptr<const Template>> Parse(std::string_view text, std::string_view path);
    // Builds every node in the list under parent, or none: one error destroys what was already
    // made. The nodes must belong to tmpl. The position and rotation, where given, go to the first
    // root only.
    static Result<std::vector<GameObject*>> Build(const Template& tmpl, const std::vector<const Node*>& nodes,
                                                  Transform* parent, const std::optional<Vec3>& position,
                                                  const std::optional<Quat>& rotation);
    static const Node& Root(const Template& tmpl) { return *tmpl.root_; }

private:
    // Recursive descent over the parsed document. Each method returns the first error it meets,
    // located by a JSON pointer that grows with the depth. path is a view, so a Parser must not
    // outlive the Parse call that makes it.
    struct Parser {
        std::string_view path;
        Error At(const std::string& pointer, std::string what) const {
            // Gives messages such as "items/2308: /children/0/tag: expected a string, got number".
            // The empty pointer stands for the whole document and is shown as "(root)".
            return Fail(fmt::format("{}: {}: {}", path, pointer.empty() ? "(root)" : pointer, what));
        }
        Result<void> ParseNode(const json& j, const std::string& pointer, Node& out) const;
        Result<void> ParseTransform(const json& j, const std::string& pointer, Node& out) const;
        Result<Vec3> ParseVec3(const json& j, const std::string& pointer) const;
        Result<void> ParseComponent(const json& j, const std::string& pointer, Node& out) const;
    };
    // Creates one object with its components and then its subtree. built is set before anything
    // can fail, so the caller can destroy a half-built tree.
    static std::optional<Error> BuildNode(const Template& tmpl, const Node& node, Transform* parent,
                                          GameObject*& built);
};

namespace {

// JSON pointer escaping (RFC 6901), for member names we did not choose.
std::string EscapePointer(std::string_view key) {
    std::string out;
    // Both characters have a meaning in a pointer, so a member named "a/b~c" is shown as "a~1b~0c"
    // and cannot be taken for two levels.
    for (char c : key) {
        if (c == '~') {
            out += "~0";
        } else if (c == '/') {
            out += "~1";
        } else {
            out += c;
        }
    }
    return out;
}

std::string Got(const json& j) {
    return fmt::format("got {}", j.type_name());
}

std::string LastSegment(std::string_view path) {
    // For "items/2308" the slash is at index 5 and the result is "2308". A path without a slash is
    // returned whole.
    size_t slash = path.rfind('/');
    return std::string(slash == std::string_view::npos ? path : path.substr(slash + 1));
}

}  // namespace

// Fills out as it goes, so after an error out is only partly set; Parse then throws the whole tree
// away. nlohmann's default object sorts its keys, so with several mistakes the one reported first
// follows key order, not file order.
Result<void> TemplateBuilder::Parser::ParseNode(const json& j, const std::string& pointer, Node& out) const {
    if (!j.is_object()) {
        return At(pointer, fmt::format("expected an object, {}", Got(j)));
    }
    for (const auto& [key, value] : j.items()) {
        const std::string at = pointer + "/" + EscapePointer(key);
        if (key == "name") {
            if (!value.is_string()) {
                return At(at, fmt::format("expected a string, {}", Got(value)));
            }
            out.name = value.get<std::string>();
        } else if (key == "tag") {
            if (!value.is_string()) {
                return At(at, fmt::format("expected a string, {}", Got(value)));
            }
            out.tag = value.get<std::string>();
        } else if (key == "active") {
            if (!value.is_boolean()) {
                return At(at, fmt::format("expected true or false, {}", Got(value)));
            }
            out.active = value.get<bool>();
        } else if (key == "layer") {
            if (value.is_string()) {
                // The name is turned into its number here, once, and the template keeps the
                // number. NameToLayer gives a negative value for a name it does not know.
                out.layer = Layers::NameToLayer(value.get<std::string>());
                if (out.layer < 0) {
                    return At(at, fmt::format("unknown layer '{}'", value.get<std::string>()));
                }
            } else if (value.is_number_integer() && value.get<int64_t>() >= 0 &&
                       value.get<int64_t>() < Layers::kCount) {
                // The range was tested as int64_t before this narrowing. A value like 4294967296
                // is therefore refused instead of wrapping to layer 0, and an unsigned value too
                // large for int64_t turns negative and is refused too.
                out.layer = value.get<int>();
            } else {
                // A number is shown by its value, since its type would not explain the refusal:
                // 2.5 gives "got 2.5", while true gives "got boolean".
                return At(at,
                          fmt::format("expected a layer name or an integer 0..{}, got {}", Layers::kCount - 1,
                                      value.is_number() ? value.dump() : value.type_name()));
            }
        } else if (key == "transform") {
            if (Result<void> ok = ParseTransform(value, at, out); !ok) {
                return ok;
            }
        } else if (key == "components") {
            if (!value.is_array()) {
                return At(at, fmt::format("expected an array, {}", Got(value)));
            }
            for (size_t i = 0; i < value.size(); ++i) {
                // Components are appended in array order, and BuildNode attaches and loads them in
                // that order, so a component may rely on those listed before it.
                if (Result<void> ok = ParseComponent(value[i], fmt::format("{}/{}", at, i), out); !ok) {
                    return ok;
                }
            }
        } else if (key == "children") {
            if (!value.is_array()) {
                return At(at, fmt::format("expected an array, {}", Got(value)));
            }
            // Sized once before the recursion. Each child is parsed in place, and deeper levels
            // resize only their own vectors, so the reference to out.children[i] stays valid.
            out.children.resize(value.size());
            for (size_t i = 0; i < value.size(); ++i) {
                if (Result<void> ok = ParseNode(value[i], fmt::format("{}/{}", at, i), out.children[i]);
                    !ok) {
                    return ok;
                }
            }
        } else {
            // A misspelt member would otherwise be dropped without a word and the object built wrong.
            return At(at,
                      "unknown member (expected name, active, layer, tag, transform, components, children)");
        }
    }
    return {};
}

Result<void> TemplateBuilder::Parser::ParseTransform(const json& j, const std::string& pointer,
                                                     Node& out) const {
    if (!j.is_object()) {
        return At(pointer, fmt::format("expected an object, {}", Got(j)));
    }
    // Members that are absent keep the defaults in Node, so a transform may give just one of the
    // three.
    for (const auto& [key, value] : j.items()) {
        const std::string at = pointer + "/" + EscapePointer(key);
        if (key != "position" && key != "rotation" && key != "scale") {
            return At(at, "unknown member (expected position, rotation, scale)");
        }
        Result<Vec3> v = ParseVec3(value, at);
        if (!v) {
            return v.error();
        }
        if (key == "position") {
            out.position = *v;
        } else if (key == "rotation") {
            // The file holds three Euler angles, converted here once. A quaternion written as four
            // numbers does not get this far: ParseVec3 refuses it with "got 4 numbers".
            out.rotation = Quat::Euler(*v);
        } else {
            out.scale = *v;
        }
    }
    return {};
}

Result<Vec3> TemplateBuilder::Parser::ParseVec3(const json& j, const std::string& pointer) const {
    if (!j.is_array()) {
        return At(pointer, fmt::format("expected [x, y, z], {}", Got(j)));
    }
    // Checked before the loop, which indexes exactly three elements.
    if (j.size() != 3) {
        return At(pointer, fmt::format("expected [x, y, z], got {} numbers", j.size()));
    }
    std::array<float, 3> v{};
    for (size_t i = 0; i < 3; ++i) {
        if (!j[i].is_number()) {
            return At(fmt::format("{}/{}", pointer, i), fmt::format("expected a number, {}", Got(j[i])));
        }
        v[i] = j[i].get<float>();
    }
    return Vec3{v[0], v[1], v[2]};
}

Result<void> TemplateBuilder::Parser::ParseComponent(const json& j, const std::string& pointer,
                                                     Node& out) const {
    if (!j.is_object()) {
        return At(pointer, fmt::format("expected an object, {}", Got(j)));
    }
    auto type = j.find("type");
    if (type == j.end()) {
        return At(pointer, "missing \"type\"");
    }
    if (!type->is_string()) {
        return At(pointer + "/type", fmt::format("expected a string, {}", Got(*type)));
    }
    Node::ComponentDef def;
    def.type = type->get<std::string>();
    def.pointer = pointer;
    // Tested before the registry, so the author is told about the "transform" member whether or
    // not a type of that name is registered.
    if (def.type == "Transform") {
        return At(pointer, "a Transform comes with every object; set it with the node's \"transform\"");
    }
    // Types must be registered before a template that uses them is parsed. BuildNode still checks
    // the result of Create, because a name can be unregistered after parsing.
    if (!ComponentRegistry::IsRegistered(def.type)) {
        return At(pointer, fmt::format("unknown component type '{}'", def.type));
    }
    if (auto enabled = j.find("enabled"); enabled != j.end()) {
        if (!enabled->is_boolean()) {
            return At(pointer + "/enabled", fmt::format("expected true or false, {}", Got(*enabled)));
        }
        def.enabled = enabled->get<bool>();
    }
    // A copy, so the source document keeps its members. "type" and "enabled" are reserved: Load
    // never sees them. The other members are not checked here; judging them is left to the
    // component's Load.
    def.fields = j;
    def.fields.erase("type");
    def.fields.erase("enabled");
    out.components.push_back(std::move(def));
    return {};
}

Result<std::shared_ptr<const Template>> TemplateBuilder::Parse(std::string_view text, std::string_view path) {
    json doc;
    try {
        // Only syntax errors are turned into a Result here; the shape of the document is checked
        // by ParseNode below.
        doc = json::parse(text);
    } catch (const json::parse_error& e) {
        // what() starts with "[json.exception.parse_error.101] "; the rest names line and column.
        std::string_view why = e.what();
        // Cuts through the first "] ", so the message starts at "parse error at line ...". Without
        // that marker the text is kept whole.
        if (size_t close = why.find("] "); close != std::string_view::npos) {
            why.remove_prefix(close + 2);
        }
        return Fail(fmt::format("{}: malformed JSON: {}", path, why));
    }
    auto root = std::make_unique<Node>();
    // Set before ParseNode so that a "name" member overrides it: "items/2308" without one gives an
    // object called "2308".
    root->name = LastSegment(path);
    Parser parser{path};
    if (Result<void> ok = parser.ParseNode(doc, "", *root); !ok) {
        return ok.error();
    }
    std::shared_ptr<Template> tmpl(new Template());
    tmpl->path_ = std::string(path);
    // Moved only after ParseNode has finished. The nodes hold copies of what they need, so nothing
    // in them refers to doc.
    tmpl->source_ = std::make_unique<const json>(std::move(doc));
    tmpl->root_ = std::move(root);
    return std::shared_ptr<const Template>(std::move(tmpl));
}

// Works in a fixed order: the object's own settings, its components, then its children. A
// component's Load therefore runs before any child from the template exists. Must be called inside
// the batch that Build opens, or objects could wake half-built.
std::optional<Error> TemplateBuilder::BuildNode(const Template& tmpl, const Node& node, Transform* parent,
                                                GameObject*& built) {
    GameObject* obj = GameObject::Create(node.name, parent);
    built = obj;
    obj->SetTag(node.tag);
    obj->SetLayer(node.layer);  // Before any component exists, so nobody hears OnLayerChanged unawake.
    obj->SetActive(node.active);
    Transform* transform = obj->GetTransform();
    transform->SetLocalPosition(node.position);
    transform->SetLocalRotation(node.rotation);
    transform->SetLocalScale(node.scale);

    for (const Node::ComponentDef& def : node.components) {
        auto fail = [&](std::string_view why) {
            return Fail(fmt::format("{}: {}: {}: {}", tmpl.Path(), def.pointer, def.type, why));
        };
        std::unique_ptr<Component> created = ComponentRegistry::Create(def.type);
        if (created == nullptr) {
            return fail("no longer registered");
        }
        created->SetEnabled(def.enabled);  // Unattached, so this only sets the flag Awake/OnEnable read.
        // Attached before Load so that Load may look at its object and the siblings loaded before it.
        Component* component = obj->AttachComponent(std::move(created));
        try {
            if (Result<void> loaded = component->Load(def.fields); !loaded) {
                return fail(loaded.error().message);
            }
        } catch (const std::exception& e) {
            // A Load that reads fields with json::get throws on a wrong type; that is bad data, not a bug.
            return fail(fmt::format("Load threw: {}", e.what()));
        }
    }
    for (const Node& child : node.children) {
        // Only roots are handed back to Build. A child hangs under its parent, so it is destroyed
        // or woken with the tree it belongs to.
        GameObject* ignored = nullptr;
        if (std::optional<Error> error = BuildNode(tmpl, child, transform, ignored)) {
            return error;
        }
    }
    return std::nullopt;
}

Result<std::vector<GameObject*>> TemplateBuilder::Build(const Template& tmpl,
                                                        const std::vector<const Node*>& nodes,
                                                        Transform* parent,
                                                        const std::optional<Vec3>& position,
                                                        const std::optional<Quat>& rotation) {
    World& world = World::Get();
    // Each BeginBatch is paired with one EndBatch on every return below: the one on error, the one
    // for an empty list, or one for each root in the waking loop.
    world.BeginBatch();
    std::vector<ObjRef<GameObject>> roots;
    std::optional<Error> error;
    for (const Node* node : nodes) {
        GameObject* built = nullptr;
        error = BuildNode(tmpl, *node, parent, built);
        // Recorded before the error is looked at, so that the tree that failed halfway is
        // destroyed along with the finished ones.
        roots.emplace_back(built);
        if (error) {
            break;
        }
    }
    if (error) {
        // Marked now, so EndBatch wakes none of it and the end of the frame deletes it all.
        for (ObjRef<GameObject>& root : roots) {
            Object::Destroy(root.Get());
        }
        // With null there is no tree to wake; the call just closes the batch.
        world.EndBatch(nullptr);
        return *error;
    }
    // Placed while the batch is still open, so the first Awake already sees the final position and
    // rotation. A value that was not given leaves the template's own in place.
    if (!roots.empty()) {
        Transform* t = roots.front()->GetTransform();
        if (position) {
            t->SetPosition(*position);
        }
        if (rotation) {
            t->SetRotation(*rotation);
        }
    }
    // EndBatch wakes one tree. Siblings are all built by now, so waking them one after another
    // still runs no Awake on a half-built scene. Refs, because an Awake may destroy a later sibling.
    std::vector<GameObject*> out;
    // The batch opened at the top serves the first root and the others open their own. Three roots
    // give end, begin, end, begin, end, which with the first begin makes three pairs.
    for (size_t i = 0; i < roots.size(); ++i) {
        if (i > 0) {
            world.BeginBatch();
        }
        world.EndBatch(roots[i].Get());
    }
    if (roots.empty()) {
        // The loop did not run, so the opening batch is still waiting to be closed.
        world.EndBatch(nullptr);
    }
    // The refs are resolved again after waking, so a root that no longer resolves is left out and
    // the result can be shorter than nodes.
    for (ObjRef<GameObject>& root : roots) {
        if (GameObject* obj = root.Get()) {
            out.push_back(obj);
        }
    }
    return out;
}

// Constructor and destructor are defined here, where Node is complete: destroying the unique_ptr
// that holds the root needs the full type.
Template::Template() = default;
Template::~Template() = default;

const std::string& Template::Name() const {
    return root_->name;
}

Result<std::shared_ptr<const Template>> Template::Parse(std::string_view text,
                                                        std::string_view nameForErrors) {
    return TemplateBuilder::Parse(text, nameForErrors);
}

namespace {

// Keyed by the path exactly as given, so two spellings of one path are two entries. The map shares
// ownership with its callers, so a template already handed out survives being unloaded.
std::map<std::string, std::shared_ptr<const Template>, std::less<>>& Cache() {
    static std::map<std::string, std::shared_ptr<const Template>, std::less<>> cache;
    return cache;
}

}  // namespace

Result<std::shared_ptr<const Template>> LoadTemplate(std::string_view path) {
    if (auto it = Cache().find(path); it != Cache().end()) {
        // A hit does not look at Resources again. After SetRoot or RegisterText changes the text
        // behind a path, unload the template to see the new version.
        return it->second;
    }
    Result<std::string> text = Resources::LoadText(path);
    if (!text) {
        return text.error();
    }
    Result<std::shared_ptr<const Template>> parsed = Template::Parse(*text, path);
    if (parsed) {
        // Only successes are stored, so a path that failed is read and parsed afresh on the next
        // call.
        Cache().emplace(std::string(path), *parsed);
    }
    return parsed;
}

void UnloadTemplate(std::string_view path) {
    if (auto it = Cache().find(path); it != Cache().end()) {
        Cache().erase(it);
    }
}

void UnloadAllTemplates() {
    Cache().clear();
}

Result<GameObject*> Instantiate(const Template& tmpl, Transform* parent) {
    Result<std::vector<GameObject*>> built =
        TemplateBuilder::Build(tmpl, {&TemplateBuilder::Root(tmpl)}, parent, std::nullopt, std::nullopt);
    if (!built) {
        // On failure nothing is left for the caller to destroy; Build has already marked the
        // partial tree.
        return built.error();
    }
    // An Awake may have destroyed the root; the pointer still lasts until the end of the frame.
    return built->empty() ? nullptr : built->front();
}

Result<GameObject*> Instantiate(const Template& tmpl, Vec3 position, Quat rotation, Transform* parent) {
    Result<std::vector<GameObject*>> built =
        TemplateBuilder::Build(tmpl, {&TemplateBuilder::Root(tmpl)}, parent, position, rotation);
    if (!built) {
        return built.error();
    }
    // Success can still carry null, when the root no longer resolved after waking, so check the
    // pointer as well as the Result.
    return built->empty() ? nullptr : built->front();
}

Result<std::vector<GameObject*>> InstantiateChildren(const Template& tmpl, Transform* parent) {
    std::vector<const TemplateBuilder::Node*> nodes;
    for (const auto& child : TemplateBuilder::Root(tmpl).children) {
        // Pointers into tmpl's own tree, which Build reads only during the call. The root itself
        // is skipped, with its components and transform, which is why scene loading refuses such
        // members on a root. No children gives an empty list, not an error.
        nodes.push_back(&child);
    }
    return TemplateBuilder::Build(tmpl, nodes, parent, std::nullopt, std::nullopt);
}

}  // namespace eng
