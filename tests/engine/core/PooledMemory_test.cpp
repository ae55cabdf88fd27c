// Tests that the object pool does not hide a stale pointer from AddressSanitizer: a component read
// through a raw pointer after its object was destroyed is reported, even once new objects of the
// same size have been made (without the quarantine they would take its block).
#include <gtest/gtest.h>

#include "engine/app/Headless.h"
#include "engine/core/GameObject.h"
#include "engine/core/ObjRef.h"
#include "engine/core/detail/BlockPool.h"

namespace eng {
namespace {

class Counter final : public Component {
public:
    int taps = 0;
};

// Volatile, so the compiler cannot drop a read whose value nobody uses.
int ReadTaps(const Counter* counter) {
    return static_cast<const volatile int&>(counter->taps);
}

TEST(PooledMemory, AComponentReadAfterItsObjectIsDestroyedIsReported) {
    if (!detail::kAddressSanitizer) {
        GTEST_SKIP() << "only an AddressSanitizer build can see a stale pointer";
    }
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    Headless app;
    GameObject* toy = GameObject::Create("toy");
    Counter* stale = toy->AddComponent<Counter>();
    ObjRef<Counter> ref = stale;
    stale->taps = 3;
    EXPECT_EQ(ReadTaps(stale), 3);

    Object::Destroy(toy);
    app.StepFrames(1);
    ASSERT_EQ(ref.Get(), nullptr);
    EXPECT_DEATH(ReadTaps(stale), "AddressSanitizer: use-after-poison");

    for (int i = 0; i < 8; ++i) {
        Counter* fresh = GameObject::Create("next")->AddComponent<Counter>();
        ASSERT_NE(fresh, stale) << "a destroyed component's block was handed out again at once";
    }
    EXPECT_DEATH(ReadTaps(stale), "AddressSanitizer: use-after-poison");
}

}  // namespace
}  // namespace eng
