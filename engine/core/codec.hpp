// How each field type reads from and writes to scene data, and copies with remapping.
//
// A type of your own plugs in with a specialisation; the data:: accessors below let it
// live in a header without the JSON library:
//
//   template <>
//   struct eng::FieldCodec<Tier> {  // "gold" or 2 in data
//     static void Read(Tier& v, const Json& j, LoadContext& ctx) {
//       if (data::IsString(j)) v = TierFromName(data::GetString(j));
//       else if (data::IsInteger(j)) v = Tier(data::GetInt(j));
//       else ctx.Error("expected a tier");
//     }
//     static void Write(const Tier& v, Json& out) { data::SetString(out, TierName(v)); }
//     static void Copy(Tier& d, const Tier& s, CopyContext&) { d = s; }
//   };
//
// A codec defined in a .cpp may include <nlohmann/json.hpp> and use Json directly.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <type_traits>
#include <vector>

#include "engine/core/object.hpp"
#include "engine/core/reflect.hpp"

namespace eng {

// Opaque access to a Json value, for codecs compiled without the JSON library.
namespace data {
bool IsNull(const Json& j);
bool IsBool(const Json& j);
bool IsInteger(const Json& j);  // written without a fraction or exponent: 3, not 3.0
bool IsNumber(const Json& j);   // integer or not
bool IsString(const Json& j);
bool IsArray(const Json& j);
bool IsObject(const Json& j);
bool GetBool(const Json& j);
int64_t GetInt(const Json& j);
double GetNumber(const Json& j);
const std::string& GetString(const Json& j);
// The checked conversions every number read goes through: false when `j` is not a number
// or does not fit V (4294967297 is not an int; 3.5 and 1e39 are not, and 1e39 is no float).
template <class V>
bool ToInteger(const Json& j, V& out);  // any integral type; 3.0 counts as 3
bool ToFloat(const Json& j, float& out);
size_t Size(const Json& j);                                    // elements or members
const Json& At(const Json& array, size_t i);                   // i < Size
const Json* Find(const Json& object, const std::string& key);  // nullptr when absent
// Every member, in key order.
void ForEachMember(const Json& object,
                   const std::function<void(const std::string&, const Json&)>& fn);

void SetNull(Json& out);
void SetBool(Json& out, bool v);
void SetInt(Json& out, int64_t v);
void SetUnsigned(Json& out, uint64_t v);
void SetNumber(Json& out, double v);
void SetString(Json& out, const std::string& v);
void SetArray(Json& out);                            // empty
void SetObject(Json& out);                           // empty
Json& Append(Json& array);                           // a new null element
Json& Member(Json& object, const std::string& key);  // null when it was absent
}  // namespace data

namespace detail {
void ReadValue(Value& v, const Json& j, LoadContext& ctx);
void WriteValue(const Value& v, Json& out);
void ResolveObjectRef(Ref<GameObject>& out, const Json& j, LoadContext& ctx);
void WriteObjectRef(const GameObject* go, Json& out);
// Picks the first component on `go` for which `accept` is true.
Component* FirstComponent(GameObject* go, const std::function<bool(Component*)>& accept);
void ValidateBinding(const Binding& b, LoadContext& ctx);
// Defined in codec.cpp for every arithmetic type.
template <class V>
void ReadArithmetic(V& v, const Json& j, LoadContext& ctx);
template <class V>
void WriteArithmetic(const V& v, Json& out);
void ReadFloats(float* v, int n, const Json& j, LoadContext& ctx);
void WriteFloats(const float* v, int n, Json& out);
// A reflected plain struct as an object of its fields.
void ReadStruct(const TypeInfo& t, void* s, const Json& j, LoadContext& ctx);
void WriteStruct(const TypeInfo& t, const void* s, Json& out);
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
    if constexpr (std::is_enum_v<V>) {
      std::underlying_type_t<V> u{};
      if (data::IsInteger(j) && data::ToInteger(j, u))
        v = static_cast<V>(u);
      else
        ctx.Error(data::IsInteger(j) ? "integer out of range" : "expected an integer");
    } else {
      detail::ReadArithmetic(v, j, ctx);
    }
  }
  static void Write(const V& v, Json& out) {
    if constexpr (std::is_enum_v<V>)
      data::SetInt(out, static_cast<int>(v));
    else
      detail::WriteArithmetic(v, out);
  }
  static void Copy(V& d, const V& s, CopyContext&) { d = s; }
};

template <>
struct FieldCodec<std::string> {
  static void Read(std::string& v, const Json& j, LoadContext& ctx) {
    if (data::IsString(j))
      v = data::GetString(j);
    else
      ctx.Error("expected a string");
  }
  static void Write(const std::string& v, Json& out) { data::SetString(out, v); }
  static void Copy(std::string& d, const std::string& s, CopyContext&) { d = s; }
};

template <int N, class V>
struct VecCodec {
  static void Read(V& v, const Json& j, LoadContext& ctx) { detail::ReadFloats(&v[0], N, j, ctx); }
  static void Write(const V& v, Json& out) { detail::WriteFloats(&v[0], N, out); }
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
  static void Write(const quat& q, Json& out) {
    VecCodec<3, vec3>::Write(math::EulerAngles(q), out);
  }
  static void Copy(quat& d, const quat& s, CopyContext&) { d = s; }
};

template <>
struct FieldCodec<Color> {
  // [r, g, b] or [r, g, b, a] in 0..1, or "#rrggbb" / "#rrggbbaa".
  static void Read(Color& c, const Json& j, LoadContext& ctx);
  static void Write(const Color& c, Json& out);
  static void Copy(Color& d, const Color& s, CopyContext&) { d = s; }
};

template <>
struct FieldCodec<Value> {
  static void Read(Value& v, const Json& j, LoadContext& ctx) { detail::ReadValue(v, j, ctx); }
  static void Write(const Value& v, Json& out) { detail::WriteValue(v, out); }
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
  static void Write(const Ref<GameObject>& r, Json& out) { detail::WriteObjectRef(r.get(), out); }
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
  static void Write(const Ref<T>& r, Json& out) {
    detail::WriteObjectRef(r ? r->gameObject() : nullptr, out);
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
  static void Write(const Event& e, Json& out);
  static void Copy(Event& d, const Event& s, CopyContext& c);
};

template <class E>
struct FieldCodec<std::vector<E>> {
  static void Read(std::vector<E>& v, const Json& j, LoadContext& ctx) {
    if (!data::IsArray(j)) {
      ctx.Error("expected an array");
      return;
    }
    const size_t n = data::Size(j);
    v.clear();
    v.resize(n);  // sized once: deferred fix-ups keep pointers into it
    std::string field = ctx.field;
    for (size_t i = 0; i < n; ++i) {
      ctx.field = field + "[" + std::to_string(i) + "]";
      FieldCodec<E>::Read(v[i], data::At(j, i), ctx);
    }
    ctx.field = field;
  }
  static void Write(const std::vector<E>& v, Json& out) {
    data::SetArray(out);
    for (const auto& e : v) FieldCodec<E>::Write(e, data::Append(out));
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
    detail::ReadStruct(StructInfo<S>(), &s, j, ctx);
  }
  static void Write(const S& s, Json& out) { detail::WriteStruct(StructInfo<S>(), &s, out); }
  static void Copy(S& d, const S& s, CopyContext& c) {
    for (const auto& f : StructInfo<S>().fields) f.copy(&d, &s, c);
  }
};

}  // namespace eng
