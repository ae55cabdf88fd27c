// The menus' gold counters beside CoinCounter, counting as it does (CountGold) but over 2 s:
//   CoinPresenter  shows PlayerData's coins in `num` when shown; on EventCenter::AddGold counts
//                  to the new amount and floats a CoinTips with the change under `tipsRoot`.
//   CoinTips       "+5" / "-5" ("+0" for none), rising to local Y 30 over 1 s, gone after 1 s.
//   GoldPresenter  counts on its own label; sets no starting value.
// Each listens only while shown (enabled). Game thread only.
#pragma once

#include <cstdint>
#include <memory>

#include "engine/core/Component.h"
#include "engine/core/ObjRef.h"
#include "engine/core/Transform.h"
#include "engine/core/Tween.h"
#include "engine/resources/Template.h"
#include "engine/ui/Text.h"

namespace game {

class CoinTips final : public eng::Component {
public:
    static constexpr float kRiseY = 30.0f;
    static constexpr float kLifeSec = 1.0f;
    void Init(int amt);
};

class CoinPresenter final : public eng::Component {
public:
    static constexpr float kCountSec = 2.0f;
    eng::ObjRef<eng::Text> num;            // Child "num" when not set.
    eng::ObjRef<eng::Transform> tipsRoot;  // Child "tipsRoot" when not set; else the presenter itself.
    // The floating tip's template (a Text with CoinTips); none: a plain text tip is made.
    std::shared_ptr<const eng::Template> tipTemplate;

protected:
    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;

private:
    void Show(int value);
    void Tip(int amt);
    uint64_t token_ = 0;
    eng::TweenRef count_;
};

class GoldPresenter final : public eng::Component {
public:
    static constexpr float kCountSec = 2.0f;
    eng::ObjRef<eng::Text> goldText;  // The label it sits on.

protected:
    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;

private:
    uint64_t token_ = 0;
    eng::TweenRef count_;
};

}  // namespace game
