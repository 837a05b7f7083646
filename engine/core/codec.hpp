// How each field type reads from and writes to scene data, and copies with remapping.
#pragma once

#include <string>
#include <type_traits>
#include <vector>

#include "engine/core/object.hpp"
#include "engine/core/reflect.hpp"

namespace eng {

namespace detail {
void ReadValue(Value& v, const Json& j, LoadContext& ctx);
Json WriteValue(const Value& v);
void ResolveObjectRef(Ref<GameObject>& out, const Json& j, LoadContext& ctx);
Json WriteObjectRef(const GameObject* go);
// Picks the first component on `go` for which `accept` is true.
Component* FirstComponent(GameObject* go, const std::function<bool(Component*)>& accept);
void ValidateBinding(const Binding& b, LoadContext& ctx);
template <class T>
struct IsVector : std::false_type {};
template <class T>
struct IsVector<std::vector<T>> : std::true_type {};
template <class T, class = void>
struct HasReflect : std::false_type {};
template <class T>
struct HasReflect<T, std::void_t<decltype(&T::Reflect)>> : std::true_type {};
}  // namespace detail

template <class V>
struct FieldCodec<V, std::enable_if_t<std::is_arithmetic_v<V> || std::is_enum_v<V>>> {
  static void Read(V& v, const Json& j, LoadContext& ctx) {
    if constexpr (std::is_same_v<V, bool>) {
      if (j.is_boolean())
        v = j.get<bool>();
      else if (j.is_number_integer())
        v = j.get<int>() != 0;
      else
        ctx.Error("expected true or false");
    } else if constexpr (std::is_enum_v<V>) {
      if (j.is_number_integer())
        v = static_cast<V>(j.get<int>());
      else
        ctx.Error("expected an integer");
    } else if constexpr (std::is_integral_v<V>) {
      if (j.is_number_integer())
        v = j.get<V>();
      else if (j.is_number_float() &&
               j.get<double>() == static_cast<double>(static_cast<V>(j.get<double>())))
        v = static_cast<V>(j.get<double>());
      else
        ctx.Error("expected an integer");
    } else {
      if (j.is_number())
        v = j.get<V>();
      else
        ctx.Error("expected a number");
    }
  }
  static Json Write(const V& v) {
    if constexpr (std::is_enum_v<V>)
      return static_cast<int>(v);
    else
      return v;
  }
  static void Copy(V& d, const V& s, CopyContext&) { d = s; }
};

template <>
struct FieldCodec<std::string> {
  static void Read(std::string& v, const Json& j, LoadContext& ctx) {
    if (j.is_string())
      v = j.get<std::string>();
    else
      ctx.Error("expected a string");
  }
  static Json Write(const std::string& v) { return v; }
  static void Copy(std::string& d, const std::string& s, CopyContext&) { d = s; }
};

template <int N, class V>
struct VecCodec {
  static void Read(V& v, const Json& j, LoadContext& ctx) {
    if (!j.is_array() || j.size() != N) {
      ctx.Error("expected an array of " + std::to_string(N) + " numbers");
      return;
    }
    for (int i = 0; i < N; ++i) {
      if (!j[i].is_number()) {
        ctx.Error("expected an array of " + std::to_string(N) + " numbers");
        return;
      }
      v[i] = j[i].get<float>();
    }
  }
  static Json Write(const V& v) {
    Json a = Json::array();
    for (int i = 0; i < N; ++i) a.push_back(v[i]);
    return a;
  }
  static void Copy(V& d, const V& s, CopyContext&) { d = s; }
};
template <>
struct FieldCodec<vec2> : VecCodec<2, vec2> {};
template <>
struct FieldCodec<vec3> : VecCodec<3, vec3> {};
template <>
struct FieldCodec<vec4> : VecCodec<4, vec4> {};

template <>
struct FieldCodec<quat> {
  // Euler degrees [x, y, z] in data.
  static void Read(quat& q, const Json& j, LoadContext& ctx) {
    vec3 e{0, 0, 0};
    VecCodec<3, vec3>::Read(e, j, ctx);
    q = math::Euler(e);
  }
  static Json Write(const quat& q) { return VecCodec<3, vec3>::Write(math::EulerAngles(q)); }
  static void Copy(quat& d, const quat& s, CopyContext&) { d = s; }
};

template <>
struct FieldCodec<Color> {
  // [r, g, b] or [r, g, b, a] in 0..1, or "#rrggbb" / "#rrggbbaa".
  static void Read(Color& c, const Json& j, LoadContext& ctx);
  static Json Write(const Color& c);
  static void Copy(Color& d, const Color& s, CopyContext&) { d = s; }
};

template <>
struct FieldCodec<Value> {
  static void Read(Value& v, const Json& j, LoadContext& ctx) { detail::ReadValue(v, j, ctx); }
  static Json Write(const Value& v) { return detail::WriteValue(v); }
  static void Copy(Value& d, const Value& s, CopyContext& c) {
    d = s;
    if (auto* r = std::get_if<Ref<GameObject>>(&d)) *r = Ref<GameObject>(c.Map(r->get()));
  }
};

template <>
struct FieldCodec<Ref<GameObject>> {
  // null, {"ref": "Root/Child"} or {"prefab": "Name"}.
  static void Read(Ref<GameObject>& r, const Json& j, LoadContext& ctx) {
    detail::ResolveObjectRef(r, j, ctx);
  }
  static Json Write(const Ref<GameObject>& r) { return detail::WriteObjectRef(r.get()); }
  static void Copy(Ref<GameObject>& d, const Ref<GameObject>& s, CopyContext& c) {
    d = Ref<GameObject>(c.Map(s.get()));
  }
};

template <class T>
struct FieldCodec<Ref<T>, std::enable_if_t<std::is_base_of_v<Component, T>>> {
  // The same forms as an object reference; the first component of type T on it.
  static void Read(Ref<T>& r, const Json& j, LoadContext& ctx) {
    auto holder = std::make_shared<Ref<GameObject>>();
    Ref<T>* target = &r;
    std::string where = ctx.objectPath, field = ctx.field;
    detail::ResolveObjectRef(*holder, j, ctx);
    ctx.fixups.push_back([holder, target, where, field, &ctx] {
      if (!holder->wasSet()) return;
      GameObject* go = holder->get();
      if (!go) return;
      Component* c =
          detail::FirstComponent(go, [](Component* x) { return dynamic_cast<T*>(x) != nullptr; });
      if (!c) {
        std::string saveP = ctx.objectPath, saveF = ctx.field;
        ctx.objectPath = where;
        ctx.field = field;
        ctx.Error("object \"" + PathOf(go) + "\" has no " + TypeOf<T>().name);
        ctx.objectPath = saveP;
        ctx.field = saveF;
        return;
      }
      *target = Ref<T>(static_cast<T*>(c));
    });
  }
  static Json Write(const Ref<T>& r) {
    return detail::WriteObjectRef(r ? r->gameObject() : nullptr);
  }
  // The copier maps components by their Component* address.
  static void Copy(Ref<T>& d, const Ref<T>& s, CopyContext& c) {
    d = Ref<T>(static_cast<T*>(c.Map(static_cast<Component*>(s.get()))));
  }
};

template <>
struct FieldCodec<Event> {
  // [{"target": {"ref": ...}, "component": "Class", "method": "Name", "arg": 3}, ...]
  static void Read(Event& e, const Json& j, LoadContext& ctx);
  static Json Write(const Event& e);
  static void Copy(Event& d, const Event& s, CopyContext& c);
};

template <class E>
struct FieldCodec<std::vector<E>> {
  static void Read(std::vector<E>& v, const Json& j, LoadContext& ctx) {
    if (!j.is_array()) {
      ctx.Error("expected an array");
      return;
    }
    v.clear();
    v.resize(j.size());  // sized once: deferred fix-ups keep pointers into it
    std::string field = ctx.field;
    for (size_t i = 0; i < j.size(); ++i) {
      ctx.field = field + "[" + std::to_string(i) + "]";
      FieldCodec<E>::Read(v[i], j[i], ctx);
    }
    ctx.field = field;
  }
  static Json Write(const std::vector<E>& v) {
    Json a = Json::array();
    for (const auto& e : v) a.push_back(FieldCodec<E>::Write(e));
    return a;
  }
  static void Copy(std::vector<E>& d, const std::vector<E>& s, CopyContext& c) {
    d.clear();
    d.resize(s.size());
    for (size_t i = 0; i < s.size(); ++i) FieldCodec<E>::Copy(d[i], s[i], c);
  }
};

// Plain structs with a static Reflect read as objects of their fields.
template <class S>
struct FieldCodec<S, std::enable_if_t<std::is_class_v<S> && detail::HasReflect<S>::value &&
                                      !std::is_base_of_v<Component, S>>> {
  static void Read(S& s, const Json& j, LoadContext& ctx) {
    if (!j.is_object()) {
      ctx.Error("expected an object");
      return;
    }
    const TypeInfo& t = StructInfo<S>();
    std::string field = ctx.field;
    for (auto it = j.begin(); it != j.end(); ++it) {
      ctx.field = field + "." + it.key();
      const FieldInfo* f = t.FindField(it.key());
      if (!f)
        ctx.Error("unknown field");
      else
        f->read(&s, it.value(), ctx);
    }
    ctx.field = field;
  }
  static Json Write(const S& s) {
    Json o = Json::object();
    for (const auto& f : StructInfo<S>().fields) o[f.name] = f.write(&s);
    return o;
  }
  static void Copy(S& d, const S& s, CopyContext& c) {
    for (const auto& f : StructInfo<S>().fields) f.copy(&d, &s, c);
  }
};

}  // namespace eng
