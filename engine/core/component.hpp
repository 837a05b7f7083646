// What a component's header includes: the object model, the field registry and the
// SL_COMPONENT macro.
#pragma once

#include "engine/core/codec.hpp"
#include "engine/core/object.hpp"
#include "engine/core/reflect.hpp"
#include "engine/core/routine.hpp"

// Declares the class's registry entry. Put it first in the class body; the class then
// provides `static void Reflect(eng::Reflector<Class>&)`.
#define SL_COMPONENT(Class)                        \
 public:                                           \
  static constexpr const char* kTypeName = #Class; \
  const ::eng::TypeInfo& Type() const override {   \
    return ::eng::TypeOf<Class>();                 \
  }                                                \
                                                   \
 private:

namespace eng {

template <class T>
TypeInfo& TypeOf() {
  static TypeInfo info = [] {
    TypeInfo t;
    t.name = T::kTypeName;
    if constexpr (!std::is_abstract_v<T>) {
      t.create = [] { return std::unique_ptr<Component>(new T()); };
    }
    t.isInstance = [](const Component* c) { return dynamic_cast<const T*>(c) != nullptr; };
    Reflector<T> r(t);
    T::Reflect(r);
    t.reflected = true;
    return t;
  }();
  return info;
}

template <class T>
T* GameObject::AddComponent() {
  return static_cast<T*>(AddComponent(TypeOf<T>()));
}

}  // namespace eng
