// The type-name table behind templates.
#include "engine/resources/ComponentRegistry.h"

#include <map>

#include "engine/core/Log.h"
#include "engine/physics/Physics.h"
#include "engine/render/RenderComponents.h"
#include "engine/ui/Canvas.h"

namespace eng {
namespace {

struct Entry {
    std::type_index type;
    ComponentRegistry::Factory factory;
};

std::map<std::string, Entry, std::less<>>& Table() {
    static std::map<std::string, Entry, std::less<>> table;
    return table;
}

}  // namespace

void ComponentRegistry::RegisterFactory(std::string typeName, std::type_index type, Factory factory) {
    auto& table = Table();
    if (auto it = table.find(typeName); it != table.end()) {
        // Two types under one name would make templates build whichever registered last.
        ENG_ASSERT(it->second.type == type,
                   "ComponentRegistry::Register('{}'): the name is taken by {}, not {}", typeName,
                   it->second.type.name(), type.name());
        return;
    }
    table.emplace(std::move(typeName), Entry{type, std::move(factory)});
}

std::unique_ptr<Component> ComponentRegistry::Create(std::string_view typeName) {
    const auto& table = Table();
    auto it = table.find(typeName);
    return it != table.end() ? it->second.factory() : nullptr;
}

bool ComponentRegistry::IsRegistered(std::string_view typeName) {
    return Table().contains(typeName);
}

void ComponentRegistry::Unregister(std::string_view typeName) {
    auto& table = Table();
    if (auto it = table.find(typeName); it != table.end()) {
        table.erase(it);
    }
}

void RegisterEngineComponents() {
    // Each engine module registers its own components; every Register is idempotent, so this is too.
    RegisterRenderComponents();
    RegisterPhysicsComponents();
    RegisterUiComponents();
}

}  // namespace eng
