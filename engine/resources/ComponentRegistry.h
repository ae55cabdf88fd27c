// ComponentRegistry: makes components by the type names that templates use ("Rigidbody", "Toy").
// Registration is explicit, never done by static initialisers (the linker drops unreferenced objects
// of a static library, and their registrations with them): the engine's types are registered by
// RegisterEngineComponents(), and the game calls its own registration function at start-up, before
// it loads the first template. Game thread only.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeindex>

#include "engine/core/Component.h"

namespace eng {

class ComponentRegistry {
public:
    using Factory = std::function<std::unique_ptr<Component>()>;

    // Makes T (default-constructed) available under typeName. Registering the same T under the same
    // name again does nothing; another type under a taken name is a programmer error (asserts).
    template <typename T>
    static void Register(std::string typeName) {
        static_assert(std::is_base_of_v<Component, T> && std::is_default_constructible_v<T>,
                      "ComponentRegistry::Register<T>: T must be a default-constructible Component");
        RegisterFactory(std::move(typeName), typeid(T), [] { return std::make_unique<T>(); });
    }

    // A new, unattached component of that type, or null for a name nobody registered.
    static std::unique_ptr<Component> Create(std::string_view typeName);
    static bool IsRegistered(std::string_view typeName);

    // Forgets a name (tests that register throwaway types). Unknown names are ignored.
    static void Unregister(std::string_view typeName);

private:
    static void RegisterFactory(std::string typeName, std::type_index type, Factory factory);
};

// Registers every component type the engine defines. Safe to call more than once.
void RegisterEngineComponents();

}  // namespace eng
