// Small reads and writes on a window's template parts that may be missing: a template from an older
// generator, or one a test trimmed, leaves a part out, and the window must then go on without it.
#pragma once

#include <string>
#include <string_view>

#include "engine/core/GameObject.h"
#include "engine/core/ObjRef.h"
#include "engine/core/Transform.h"
#include "engine/ui/Button.h"
#include "engine/ui/Text.h"
#include "game/gamedata/Utils.h"

namespace game::parts {

inline void SetText(const eng::ObjRef<eng::Text>& t, const std::string& s) {
    if (eng::Text* text = t.Get()) {
        text->text = s;
    }
}

inline void SetActive(const eng::ObjRef<eng::GameObject>& go, bool on) {
    if (eng::GameObject* g = go.Get()) {
        g->SetActive(on);
    }
}

inline void SetActive(const eng::ObjRef<eng::Button>& b, bool on) {
    if (eng::Button* button = b.Get()) {
        button->GetGameObject()->SetActive(on);
    }
}

// The descendant called `name` at any depth, or an empty ref.
inline eng::ObjRef<eng::GameObject> FindObject(eng::Transform* root, std::string_view name) {
    eng::Transform* t = root == nullptr ? nullptr : mFindChildRecursive(root, name);
    return t == nullptr ? eng::ObjRef<eng::GameObject>() : eng::ObjRef<eng::GameObject>(t->GetGameObject());
}

// The component T on the descendant called `name` at any depth, or an empty ref.
template <typename T>
eng::ObjRef<T> FindIn(eng::Transform* root, std::string_view name) {
    eng::Transform* t = root == nullptr ? nullptr : mFindChildRecursive(root, name);
    return t == nullptr ? eng::ObjRef<T>() : eng::ObjRef<T>(t->GetGameObject()->GetComponent<T>());
}

}  // namespace game::parts
