// The per-class registry: one declaration per component lists its fields (with the
// construction defaults the class itself gives them), its bindable methods and its
// named sequences. The scene loader, the copier and the content check all use it.
//
//   class Spinner : public eng::Behaviour {
//     SL_COMPONENT(Spinner)
//    public:
//     float speed = 90;
//     void Flip() { speed = -speed; }
//     static void Reflect(eng::Reflector<Spinner>& r) {
//       r.Field("speed", &Spinner::speed).Method("Flip", &Spinner::Flip);
//     }
//   };
//   eng::Register<Spinner>();   // once, from the library's registration function
//
// Field types: bool, int, float, double, std::string, vec2/3/4, quat (Euler degrees in
// data), Color, enums (as int), Ref<GameObject>, Ref<T> for components, Event,
// std::vector of any of these, and plain structs that have a static Reflect. Other types
// plug in with a FieldCodec (codec.hpp).
//
// Only the JSON library's forward declarations come through here, so a component's
// header stays cheap to parse; code that builds or inspects Json values itself includes
// <nlohmann/json.hpp>.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <nlohmann/json_fwd.hpp>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/core/math.hpp"
#include "engine/core/ref.hpp"
#include "engine/core/routine.hpp"
#include "engine/core/value.hpp"

namespace eng {

using Json = nlohmann::json;
class GameObject;
class Component;
class World;

// Collects errors and deferred reference fix-ups while data is read.
struct LoadContext {
  std::string file;
  std::string objectPath;
  std::string field;
  std::vector<std::string> errors;
  // Resolve "Canvas/Panel" (from the root of the file being read) and prefab names.
  std::function<GameObject*(const std::string&)> findPath;
  std::function<GameObject*(const std::string&)> findPrefab;
  std::vector<std::function<void()>> fixups;      // run once every object exists
  std::vector<std::function<void()>> validators;  // run after the fix-ups

  void Error(const std::string& message);
};

// Maps originals to copies while a hierarchy is copied.
struct CopyContext {
  std::unordered_map<const void*, void*> map;
  template <class T>
  T* Map(T* p) const {
    auto it = map.find(static_cast<const void*>(p));
    return it == map.end() ? p : static_cast<T*>(it->second);
  }
};

// Object path from its root, "Root/Child/Leaf"; used in errors and when writing refs.
std::string PathOf(const GameObject* go);

// Read(V&, const Json&, LoadContext&), Write(const V&, Json& out), Copy(V&, const V&,
// CopyContext&). Write fills `out` rather than returning a Json, so the component's own
// file never needs the complete type.
template <class V, class = void>
struct FieldCodec;

struct FieldInfo {
  std::string name;
  std::function<void(void*, const Json&, LoadContext&)> read;
  std::function<void(const void*, Json&)> write;
  std::function<void(void*, const void*, CopyContext&)> copy;
};

enum class ArgKind { None, Int, Float, Bool, String, Object };

struct MethodInfo {
  std::string name;
  ArgKind arg = ArgKind::None;
  std::function<void(Component&, const Value&)> call;
};

struct RoutineInfo {
  std::string name;
  ArgKind arg = ArgKind::None;
  std::function<Routine(Component&, const Value&)> make;
};

struct TypeInfo {
  std::string name;
  int executionOrder = 0;
  std::function<std::unique_ptr<Component>()> create;
  std::function<bool(const Component*)> isInstance;
  std::vector<FieldInfo> fields;
  std::map<std::string, MethodInfo> methods;
  std::map<std::string, RoutineInfo> routines;
  bool reflected = false;

  const FieldInfo* FindField(const std::string& n) const;
  const MethodInfo* FindMethod(const std::string& n) const;
  const RoutineInfo* FindRoutine(const std::string& n) const;
};

template <class T>
TypeInfo& TypeOf();

// Name -> class, for the loader and the content check.
class ClassRegistry {
 public:
  static ClassRegistry& Get();
  void Add(const TypeInfo& t);
  const TypeInfo* Find(const std::string& name) const;
  std::vector<const TypeInfo*> All() const;

 private:
  std::map<std::string, const TypeInfo*> types_;
};

template <class T>
void Register() {
  ClassRegistry::Get().Add(TypeOf<T>());
}

namespace detail {
template <class A>
constexpr ArgKind ArgKindOf() {
  using D = std::decay_t<A>;
  if constexpr (std::is_same_v<D, int>)
    return ArgKind::Int;
  else if constexpr (std::is_same_v<D, float>)
    return ArgKind::Float;
  else if constexpr (std::is_same_v<D, bool>)
    return ArgKind::Bool;
  else if constexpr (std::is_same_v<D, std::string>)
    return ArgKind::String;
  else if constexpr (std::is_same_v<D, GameObject*>)
    return ArgKind::Object;
  else
    static_assert(sizeof(A) == 0, "bindable methods take int, float, bool, string or GameObject*");
}
template <class A>
bool Convert(const Value& v, std::decay_t<A>& out) {
  return ValueAs(v, out);
}
}  // namespace detail

template <class T>
class Reflector {
 public:
  explicit Reflector(TypeInfo& t) : t_(t) {}

  template <class V>
  Reflector& Field(const char* name, V T::*member) {
    FieldInfo f;
    f.name = name;
    f.read = [member](void* o, const Json& j, LoadContext& ctx) {
      FieldCodec<V>::Read(Self(o)->*member, j, ctx);
    };
    f.write = [member](const void* o, Json& out) { FieldCodec<V>::Write(Self(o)->*member, out); };
    f.copy = [member](void* d, const void* s, CopyContext& c) {
      FieldCodec<V>::Copy(Self(d)->*member, Self(s)->*member, c);
    };
    for (auto& existing : t_.fields) {
      if (existing.name == f.name) {
        existing = std::move(f);
        return *this;
      }
    }
    t_.fields.push_back(std::move(f));
    return *this;
  }

  Reflector& Method(const char* name, void (T::*fn)()) {
    t_.methods[name] = MethodInfo{name, ArgKind::None,
                                  [fn](Component& c, const Value&) { (static_cast<T&>(c).*fn)(); }};
    return *this;
  }
  template <class A>
  Reflector& Method(const char* name, void (T::*fn)(A)) {
    t_.methods[name] = MethodInfo{name, detail::ArgKindOf<A>(), [fn](Component& c, const Value& v) {
                                    std::decay_t<A> a{};
                                    detail::Convert<A>(v, a);
                                    (static_cast<T&>(c).*fn)(a);
                                  }};
    return *this;
  }
  Reflector& Coroutine(const char* name, eng::Routine (T::*fn)()) {
    t_.routines[name] = RoutineInfo{name, ArgKind::None, [fn](Component& c, const Value&) {
                                      return (static_cast<T&>(c).*fn)();
                                    }};
    return *this;
  }
  template <class A>
  Reflector& Coroutine(const char* name, eng::Routine (T::*fn)(A)) {
    t_.routines[name] =
        RoutineInfo{name, detail::ArgKindOf<A>(), [fn](Component& c, const Value& v) {
                      std::decay_t<A> a{};
                      detail::Convert<A>(v, a);
                      return (static_cast<T&>(c).*fn)(a);
                    }};
    return *this;
  }
  Reflector& Order(int executionOrder) {
    t_.executionOrder = executionOrder;
    return *this;
  }
  // Takes over the fields, methods and sequences of a reflected base class.
  template <class B>
  Reflector& Base() {
    static_assert(std::is_base_of_v<B, T>);
    const TypeInfo& b = TypeOf<B>();
    t_.executionOrder = b.executionOrder;
    // Both sides take the Component* (see Self), so the base's accessors work as they are.
    for (const auto& bf : b.fields) t_.fields.push_back(bf);
    for (const auto& [n, m] : b.methods) t_.methods[n] = m;
    for (const auto& [n, m] : b.routines) t_.routines[n] = m;
    return *this;
  }

 private:
  // Field accessors get a component as its Component* (its engine base may not be its
  // first base), and a plain struct as its own address.
  static T* Self(void* o) {
    if constexpr (std::is_base_of_v<Component, T>)
      return static_cast<T*>(static_cast<Component*>(o));
    else
      return static_cast<T*>(o);
  }
  static const T* Self(const void* o) {
    if constexpr (std::is_base_of_v<Component, T>)
      return static_cast<const T*>(static_cast<const Component*>(o));
    else
      return static_cast<const T*>(o);
  }
  TypeInfo& t_;
};

// Plain structs with a static Reflect(Reflector<S>&) read as JSON objects.
template <class S>
const TypeInfo& StructInfo() {
  static TypeInfo info = [] {
    TypeInfo t;
    Reflector<S> r(t);
    S::Reflect(r);
    t.reflected = true;
    return t;
  }();
  return info;
}

}  // namespace eng
