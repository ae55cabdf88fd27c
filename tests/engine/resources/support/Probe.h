// Probe: a small component for the template and scene tests. It reads a few fields in Load, records
// its lifecycle calls in order, and notes what it could see when it woke.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "engine/core/GameObject.h"
#include "engine/core/Result.h"
#include "engine/core/Transform.h"
#include "engine/resources/ComponentRegistry.h"

namespace eng::restest {

// Every Probe's calls, in order: "<label>.Awake". Cleared by the fixtures.
inline std::vector<std::string> gProbeCalls;

class Probe : public Component {
public:
    explicit Probe(std::string label_ = "probe") : label(std::move(label_)) {}

    // Fields: "label" (string), "speed" (number, refused otherwise), "count" (read with get<int>,
    // so a wrong type throws, as careless component code would).
    Result<void> Load(const nlohmann::json& fields) override {
        label = fields.value("label", label);
        if (auto it = fields.find("speed"); it != fields.end()) {
            if (!it->is_number()) {
                return Fail(fmt::format("speed: expected a number, got {}", it->type_name()));
            }
            speed = it->get<float>();
        }
        if (fields.contains("count")) {
            count = fields["count"].get<int>();
        }
        gProbeCalls.push_back(label + ".Load");
        return {};
    }

    std::string label;
    float speed = 0.0f;
    int count = 0;
    float speedAtAwake = -1.0f;
    int probesInTreeAtAwake = -1;

protected:
    void Awake() override {
        speedAtAwake = speed;
        probesInTreeAtAwake = static_cast<int>(
            GetTransform()->Root()->GetGameObject()->GetComponentsInChildren<Probe>(true).size());
        gProbeCalls.push_back(label + ".Awake");
    }
    void OnEnable() override { gProbeCalls.push_back(label + ".OnEnable"); }
    void Start() override { gProbeCalls.push_back(label + ".Start"); }
    void OnDisable() override { gProbeCalls.push_back(label + ".OnDisable"); }
    void OnDestroy() override { gProbeCalls.push_back(label + ".OnDestroy"); }
};

inline void RegisterProbe() {
    ComponentRegistry::Register<Probe>("Probe");
}

}  // namespace eng::restest
