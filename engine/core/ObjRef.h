// ObjRef<T>: a weak reference to a GameObject or Component that tests false once its object is
// destroyed. Hold these across frames, never raw pointers. Get() lasts for the current call only
// and never survives a co_await.
#pragma once

#include <type_traits>

#include "engine/core/Object.h"

namespace eng {

template <typename T>
class ObjRef {
public:
    ObjRef() = default;
    ObjRef(T* obj) : id_(obj != nullptr ? obj->Id() : ObjectId{}) {}  // Implicit, like a pointer.
    template <typename U, typename = std::enable_if_t<std::is_base_of_v<T, U>>>
    ObjRef(const ObjRef<U>& other) : id_(other.Id()) {}

    // The object, or null once destroyed. A ref made from a T* always names a T, so static_cast holds.
    T* Get() const { return static_cast<T*>(Object::Resolve(id_)); }
    T* operator->() const { return Get(); }
    explicit operator bool() const { return Get() != nullptr; }
    ObjectId Id() const { return id_; }
    void Reset() { id_ = {}; }
    bool operator==(const ObjRef& o) const { return id_ == o.id_; }
    bool operator==(const T* obj) const { return Get() == obj; }

private:
    ObjectId id_;
};

}  // namespace eng
