// A canvas on a headless frame loop, and builders for the small UI trees the toolkit tests use.
#pragma once

#include <string>

#include <gtest/gtest.h>

#include "engine/app/Headless.h"
#include "engine/core/GameObject.h"
#include "engine/ui/Canvas.h"

namespace eng::testui {

class UiFixture : public ::testing::Test {
protected:
    // The Headless starts from a fresh process: no press, no typed text, no objects.
    explicit UiFixture(HeadlessDef def = {}) : app(def) {
        canvas = GameObject::Create("Canvas")->AddComponent<Canvas>();
    }
    ~UiFixture() override { Button::SetClickSoundHook(nullptr); }

    // A child with a RectTransform: anchors at a point (or a span), a pivot, position and size.
    RectTransform* Node(const std::string& name, Transform* parent, Vec2 pos, Vec2 size,
                        Vec2 anchorMin = {0.5f, 0.5f}, Vec2 anchorMax = {0.5f, 0.5f}) {
        // A null parent means the fixture's canvas. The pivot keeps its default, so callers that
        // need another set it on the returned transform.
        GameObject* obj = GameObject::Create(name, parent != nullptr ? parent : canvas->GetTransform());
        auto* rt = obj->AddComponent<RectTransform>();
        rt->anchorMin = anchorMin;
        rt->anchorMax = anchorMax;
        rt->anchoredPosition = pos;
        rt->sizeDelta = size;
        return rt;
    }
    Image* Panel(const std::string& name, Vec2 pos, Vec2 size, Transform* parent = nullptr) {
        return Node(name, parent, pos, size)->GetGameObject()->AddComponent<Image>();
    }
    Button* MakeButton(const std::string& name, Vec2 pos, Vec2 size, Transform* parent = nullptr) {
        Image* img = Panel(name, pos, size, parent);
        return img->GetGameObject()->AddComponent<Button>();
    }
    // Gives the centre on screen, the space that the pointer calls of app take. The component's
    // object must have a RectTransform, as no null check is made.
    static Vec2 Center(const Component* c) {
        return c->GetGameObject()->GetComponent<RectTransform>()->ScreenCenter();
    }
    // Returns the first record with that name from the last frame drawn, or null. The pointer
    // leads into that frame's records, so look it up again after each step. Records whose object
    // is gone are skipped.
    static const UiDrawRecord* Drawn(const std::string& name) {
        for (const UiDrawRecord& r : UiSystem::LastFrame()) {
            if (r.gameObject && r.gameObject->Name() == name) {
                return &r;
            }
        }
        return nullptr;
    }

    Headless app;
    Canvas* canvas = nullptr;
};

}  // namespace eng::testui
