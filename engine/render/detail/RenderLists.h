// RenderLists: the enabled render components, which the renderer walks each frame instead of the
// whole object tree. Components join in OnEnable and leave in OnDisable (which also runs before
// OnDestroy), so every pointer here is live. Game thread only.
#pragma once

#include <cstddef>
#include <vector>

namespace eng {
class Camera;
class MeshRenderer;
class Light;
class LineRenderer;
class ParticleBurst;
}  // namespace eng

namespace eng::detail {

// Unordered; removal swaps the last entry into the hole, so each member keeps its own index.
template <typename T>
class RenderList {
public:
    void Add(T* item, int& slot) {
        if (slot >= 0) {
            return;
        }
        slot = static_cast<int>(items_.size());
        items_.push_back(item);
        slots_.push_back(&slot);
    }
    void Remove(int& slot) {
        if (slot < 0) {
            return;
        }
        auto i = static_cast<size_t>(slot);
        items_[i] = items_.back();
        slots_[i] = slots_.back();
        *slots_[i] = slot;
        items_.pop_back();
        slots_.pop_back();
        slot = -1;
    }
    const std::vector<T*>& Items() const { return items_; }

private:
    std::vector<T*> items_;
    std::vector<int*> slots_;  // Each member's own slot field, rewritten when it moves.
};

struct RenderLists {
    static RenderList<Camera>& Cameras();
    static RenderList<MeshRenderer>& MeshRenderers();
    static RenderList<Light>& Lights();
    static RenderList<LineRenderer>& Lines();
    static RenderList<ParticleBurst>& Particles();
};

}  // namespace eng::detail
