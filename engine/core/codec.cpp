/*
 * Converts field values between JSON and engine types, checks kinds and ranges, and reports bad
 * input through LoadContext. The data functions wrap the JSON library for code built without it.
 * References load in two steps: reading queues a fix-up that holds the destination's address, and
 * the fix-up later looks the object up and stores it there. Event bindings also queue a validator,
 * which needs the fix-ups done first. Destinations must therefore stay at the same address from
 * the read until both queues have run.
 */
#include "engine/core/codec.hpp"

#include <cmath>
#include <cstdio>
#include <limits>
#include <nlohmann/json.hpp>
#include <utility>

namespace eng {

namespace data {
bool IsNull(const Json& j) {
  return j.is_null();
}
bool IsBool(const Json& j) {
  return j.is_boolean();
}
bool IsInteger(const Json& j) {
  return j.is_number_integer();
}
bool IsNumber(const Json& j) {
  return j.is_number();
}
bool IsString(const Json& j) {
  return j.is_string();
}
bool IsArray(const Json& j) {
  return j.is_array();
}
bool IsObject(const Json& j) {
  return j.is_object();
}
bool GetBool(const Json& j) {
  return j.get<bool>();
}
int64_t GetInt(const Json& j) {
  return j.get<int64_t>();
}
double GetNumber(const Json& j) {
  return j.get<double>();
}
const std::string& GetString(const Json& j) {
  return j.get_ref<const std::string&>();
}
// Stores into out only on success, so a failed read keeps the old value. A bool goes through
// int64_t and takes only 0 or 1. Other types take an integer, or a float without a fraction, that
// fits V: for unsigned char, 255.0 gives 255, while 256 and 2.5 fail.
template <class V>
bool ToInteger(const Json& j, V& out) {
  static_assert(std::is_integral_v<V>);
  if constexpr (std::is_same_v<V, bool>) {
    int64_t b = 0;
    if (!ToInteger(j, b) || (b != 0 && b != 1)) return false;
    out = b != 0;
    return true;
  } else if constexpr (std::is_same_v<V, char>) {
    // std::in_range takes no plain char: go through its signed or unsigned twin.
    std::conditional_t<std::is_signed_v<char>, signed char, unsigned char> c{};
    if (!ToInteger(j, c)) return false;
    out = static_cast<char>(c);
    return true;
  } else {
    // Tested first because is_number_integer is also true for unsigned values, and
    // 18446744073709551615 read as int64_t would give -1.
    if (j.is_number_unsigned()) {
      const uint64_t u = j.get<uint64_t>();
      if (!std::in_range<V>(u)) return false;
      out = static_cast<V>(u);
      return true;
    }
    if (j.is_number_integer()) {
      const int64_t i = j.get<int64_t>();
      if (!std::in_range<V>(i)) return false;
      out = static_cast<V>(i);
      return true;
    }
    if (j.is_number_float()) {
      const double d = j.get<double>();
      // 2^63 is exact in a double; anything at or past it cannot be an int64_t.
      if (!(std::trunc(d) == d) || !(d >= -0x1p63 && d < 0x1p63)) return false;
      // An out-of-range cast would be undefined; NaN has failed the trunc comparison by now, and
      // infinity the range check.
      const auto i = static_cast<int64_t>(d);
      if (!std::in_range<V>(i)) return false;
      out = static_cast<V>(i);
      return true;
    }
    return false;
  }
}

bool ToFloat(const Json& j, float& out) {
  if (!j.is_number()) return false;
  const double d = j.get<double>();
  if (!std::isfinite(d) || std::fabs(d) > static_cast<double>(std::numeric_limits<float>::max()))
    return false;
  out = static_cast<float>(d);
  return true;
}

// The template's body is visible only here, so a type used elsewhere needs an instantiation to
// link.
#define SL_TO_INTEGER(V) template bool ToInteger<V>(const Json&, V&);
SL_TO_INTEGER(bool)
SL_TO_INTEGER(char)
SL_TO_INTEGER(signed char)
SL_TO_INTEGER(unsigned char)
SL_TO_INTEGER(short)
SL_TO_INTEGER(unsigned short)
SL_TO_INTEGER(int)
SL_TO_INTEGER(unsigned)
SL_TO_INTEGER(long)
SL_TO_INTEGER(unsigned long)
SL_TO_INTEGER(long long)
SL_TO_INTEGER(unsigned long long)
#undef SL_TO_INTEGER

size_t Size(const Json& j) {
  // The library gives 0 for null and 1 for a string or number, so check for an array or object
  // first.
  return j.size();
}
const Json& At(const Json& array, size_t i) {
  return array[i];
}
// The pointer leads into object, so don't keep it past a change there. A value that is not an
// object counts as having no members.
const Json* Find(const Json& object, const std::string& key) {
  if (!object.is_object()) return nullptr;
  auto it = object.find(key);
  return it == object.end() ? nullptr : &*it;
}
void ForEachMember(const Json& object,
                   const std::function<void(const std::string&, const Json&)>& fn) {
  if (!object.is_object()) return;
  for (auto it = object.begin(); it != object.end(); ++it) fn(it.key(), it.value());
}

void SetNull(Json& out) {
  out = nullptr;
}
void SetBool(Json& out, bool v) {
  out = v;
}
void SetInt(Json& out, int64_t v) {
  out = v;
}
// Separate from SetInt, where values above 9223372036854775807 would turn negative.
void SetUnsigned(Json& out, uint64_t v) {
  out = v;
}
void SetNumber(Json& out, double v) {
  out = v;
}
void SetString(Json& out, const std::string& v) {
  out = v;
}
void SetArray(Json& out) {
  out = Json::array();
}
void SetObject(Json& out) {
  out = Json::object();
}
// Appending again may move the elements, so finish with one returned reference before asking for
// the next.
Json& Append(Json& array) {
  array.push_back(nullptr);
  return array.back();
}
Json& Member(Json& object, const std::string& key) {
  return object[key];
}
}  // namespace data

namespace {
// Reports an error at a location captured earlier (fix-ups run after the reader moved on).
void ErrorAt(LoadContext& ctx, const std::string& where, const std::string& field,
             const std::string& msg) {
  // The location is swapped in and then put back, or later errors would name the wrong place.
  std::string p = ctx.objectPath, f = ctx.field;
  ctx.objectPath = where;
  ctx.field = field;
  ctx.Error(msg);
  ctx.objectPath = p;
  ctx.field = f;
}
}  // namespace

// to_string promotes the char types to int, so their limits print as numbers: signed char gives
// "integer out of range (-128 to 127)".
template <class V>
std::string IntegerRangeMessage() {
  std::string m = "integer out of range (";
  m += std::to_string(std::numeric_limits<V>::min());
  m += " to ";
  m += std::to_string(std::numeric_limits<V>::max());
  m += ")";
  return m;
}

namespace detail {

// Accepts null, or an object whose single key is "ref" or "prefab". The lookup waits for a fix-up,
// so the data may name an object that is read later. out is emptied first, so a malformed value or
// a failed lookup leaves it empty.
void ResolveObjectRef(Ref<GameObject>& out, const Json& j, LoadContext& ctx) {
  out.reset();
  if (j.is_null()) return;
  // Copied because ctx will describe another field by the time the fix-up runs.
  std::string where = ctx.objectPath, field = ctx.field;
  Ref<GameObject>* target = &out;
  if (j.is_object() && j.size() == 1 && j.contains("ref") && j["ref"].is_string()) {
    std::string path = j["ref"].get<std::string>();
    ctx.fixups.push_back([target, path, where, field, &ctx] {
      GameObject* g = ctx.findPath ? ctx.findPath(path) : nullptr;
      if (!g)
        ErrorAt(ctx, where, field, "dangling reference \"" + path + "\"");
      else
        *target = Ref<GameObject>(g);
    });
    return;
  }
  if (j.is_object() && j.size() == 1 && j.contains("prefab") && j["prefab"].is_string()) {
    std::string name = j["prefab"].get<std::string>();
    ctx.fixups.push_back([target, name, where, field, &ctx] {
      GameObject* g = ctx.findPrefab ? ctx.findPrefab(name) : nullptr;
      if (!g)
        ErrorAt(ctx, where, field, "unknown prefab \"" + name + "\"");
      else
        *target = Ref<GameObject>(g);
    });
    return;
  }
  ctx.Error("expected null, {\"ref\": \"path\"} or {\"prefab\": \"name\"}");
}

void WriteObjectRef(const GameObject* go, Json& out) {
  if (!go)
    out = nullptr;
  else
    out = Json{{"ref", PathOf(go)}};
}

Component* FirstComponent(GameObject* go, const std::function<bool(Component*)>& accept) {
  for (auto& c : go->components())
    if (accept(c.get())) return c.get();
  return nullptr;
}

// The JSON kind picks the alternative stored: 3 becomes an int, 3.0 a float, an object a
// reference. An array or a number that does not fit is an error and leaves v as it was.
void ReadValue(Value& v, const Json& j, LoadContext& ctx) {
  if (j.is_null())
    v = std::monostate{};
  else if (j.is_boolean())
    v = j.get<bool>();
  else if (j.is_number_integer()) {
    int i = 0;
    if (data::ToInteger(j, i))
      v = i;
    else
      ctx.Error("integer out of range");
  } else if (j.is_number()) {
    float f = 0;
    if (data::ToFloat(j, f))
      v = f;
    else
      ctx.Error("number out of range");
  } else if (j.is_string())
    v = j.get<std::string>();
  else if (j.is_object()) {
    Ref<GameObject> r;
    // The empty reference goes into v first so that the fix-up gets the address inside v, not that
    // of the local r. Giving v another alternative before the fix-up runs would invalidate that
    // address.
    v = r;
    ResolveObjectRef(std::get<Ref<GameObject>>(v), j, ctx);
  } else {
    ctx.Error("expected a number, bool, string or object reference");
  }
}

void WriteValue(const Value& v, Json& out) {
  std::visit(
      [&out](const auto& x) {
        using X = std::decay_t<decltype(x)>;
        if constexpr (std::is_same_v<X, std::monostate>)
          out = nullptr;
        else if constexpr (std::is_same_v<X, Ref<GameObject>>)
          WriteObjectRef(x.get(), out);
        else
          out = x;
      },
      v);
}

// A bool also takes an integer, with non-zero meaning true, so 2 is accepted here though ToInteger
// refuses it for a bool. On an error v keeps its value.
template <class V>
void ReadArithmetic(V& v, const Json& j, LoadContext& ctx) {
  if constexpr (std::is_same_v<V, bool>) {
    if (j.is_boolean())
      v = j.get<bool>();
    else if (j.is_number_integer())
      v = j.get<int64_t>() != 0;
    else
      ctx.Error("expected true or false");
  } else if constexpr (std::is_integral_v<V>) {
    // The two failures get different messages: for an int, 3.5 is not an integer, while 1e10 is
    // whole but too large, so the allowed range is shown.
    if (!j.is_number())
      ctx.Error("expected an integer");
    else if (!data::ToInteger(j, v))
      ctx.Error(j.is_number_float() && std::trunc(j.get<double>()) != j.get<double>()
                    ? std::string("expected an integer")
                    : IntegerRangeMessage<V>());
  } else {
    if (!j.is_number()) {
      ctx.Error("expected a number");
    } else if constexpr (std::is_same_v<V, float>) {
      if (!data::ToFloat(j, v)) ctx.Error("number out of range for a float");
    } else {
      v = j.get<V>();
    }
  }
}

template <class V>
void WriteArithmetic(const V& v, Json& out) {
  out = v;
}

// Every arithmetic type a field may have; a missing one shows up as a link error.
#define SL_ARITHMETIC_CODEC(V)                                    \
  template void ReadArithmetic<V>(V&, const Json&, LoadContext&); \
  template void WriteArithmetic<V>(const V&, Json&);
SL_ARITHMETIC_CODEC(bool)
SL_ARITHMETIC_CODEC(char)
SL_ARITHMETIC_CODEC(signed char)
SL_ARITHMETIC_CODEC(unsigned char)
SL_ARITHMETIC_CODEC(short)
SL_ARITHMETIC_CODEC(unsigned short)
SL_ARITHMETIC_CODEC(int)
SL_ARITHMETIC_CODEC(unsigned)
SL_ARITHMETIC_CODEC(long)
SL_ARITHMETIC_CODEC(unsigned long)
SL_ARITHMETIC_CODEC(long long)
SL_ARITHMETIC_CODEC(unsigned long long)
SL_ARITHMETIC_CODEC(float)
SL_ARITHMETIC_CODEC(double)
SL_ARITHMETIC_CODEC(long double)
#undef SL_ARITHMETIC_CODEC

void ReadFloats(float* v, int n, const Json& j, LoadContext& ctx) {
  const std::string expected = "expected an array of " + std::to_string(n) + " numbers";
  if (!j.is_array() || j.size() != static_cast<size_t>(n)) {
    ctx.Error(expected);
    return;
  }
  // Collected here first, so a bad last element leaves v untouched instead of half changed. Four
  // is the size of the largest vector codec.
  float tmp[4] = {0, 0, 0, 0};
  for (int i = 0; i < n && i < 4; ++i) {
    if (!j[i].is_number()) {
      ctx.Error(expected);
      return;
    }
    if (!data::ToFloat(j[i], tmp[i])) {
      ctx.Error("number out of range for a float");
      return;
    }
  }
  for (int i = 0; i < n && i < 4; ++i) v[i] = tmp[i];
}

void WriteFloats(const float* v, int n, Json& out) {
  out = Json::array();
  for (int i = 0; i < n; ++i) out.push_back(v[i]);
}

// Walks the keys in the data, not the struct's fields, so fields left out keep their values and a
// misspelt key is reported. An error in one member does not stop the rest.
void ReadStruct(const TypeInfo& t, void* s, const Json& j, LoadContext& ctx) {
  if (!j.is_object()) {
    ctx.Error("expected an object");
    return;
  }
  std::string field = ctx.field;
  for (auto it = j.begin(); it != j.end(); ++it) {
    // Built from the saved name so that keys don't pile up: key x inside items[2] is reported as
    // items[2].x.
    ctx.field = field + "." + it.key();
    const FieldInfo* f = t.FindField(it.key());
    if (!f)
      ctx.Error("unknown field");
    else
      f->read(s, it.value(), ctx);
  }
  ctx.field = field;
}

void WriteStruct(const TypeInfo& t, const void* s, Json& out) {
  out = Json::object();
  for (const auto& f : t.fields) f.write(s, out[f.name]);
}

// One matching component with the method is enough. An empty component name allows any component;
// otherwise it must equal Type().name exactly. Run this after the fix-ups: until then target is
// empty and nothing is checked.
void ValidateBinding(const Binding& b, LoadContext& ctx) {
  GameObject* go = b.target.get();
  if (!go) return;  // the dangling reference was reported already
  bool found = false;
  for (auto& c : go->components()) {
    if (!b.component.empty() && c->Type().name != b.component) continue;
    if (c->Type().FindMethod(b.method)) found = true;
  }
  if (!found) {
    // Appended piece by piece: g++ 12 at -O3 warns falsely (-Wrestrict) on "lit" + string.
    std::string msg = "\"";
    msg += PathOf(go);
    msg += "\": ";
    msg += b.component.empty() ? std::string("any component") : b.component;
    msg += " has no bindable method \"";
    msg += b.method;
    msg += "\"";
    ctx.Error(msg);
  }
}

}  // namespace detail

// Hex pairs are divided by 255, and alpha stays 255 unless eight digits are given: "#ff8000"
// becomes about (1, 0.502, 0, 1).
void FieldCodec<Color>::Read(Color& c, const Json& j, LoadContext& ctx) {
  if (j.is_string()) {
    std::string s = j.get<std::string>();
    unsigned r = 0, g = 0, b = 0, a = 255;
    bool ok = false;
    if (s.size() == 7 && s[0] == '#')
      ok = std::sscanf(s.c_str() + 1, "%02x%02x%02x", &r, &g, &b) == 3;
    if (s.size() == 9 && s[0] == '#')
      ok = std::sscanf(s.c_str() + 1, "%02x%02x%02x%02x", &r, &g, &b, &a) == 4;
    if (!ok) {
      ctx.Error("expected a colour \"#rrggbb\", \"#rrggbbaa\" or [r, g, b(, a)]");
      return;
    }
    c = Color(r / 255.0f, g / 255.0f, b / 255.0f, a / 255.0f);
    return;
  }
  if (j.is_array() && (j.size() == 3 || j.size() == 4)) {
    // Starting at 1 makes a three-element colour opaque. c is assigned only after the loop, so a
    // bad element leaves it unchanged.
    float v[4] = {1, 1, 1, 1};
    for (size_t i = 0; i < j.size(); ++i) {
      if (!j[i].is_number() || !data::ToFloat(j[i], v[i])) {
        ctx.Error("expected a colour \"#rrggbb\", \"#rrggbbaa\" or [r, g, b(, a)]");
        return;
      }
    }
    c = Color(v[0], v[1], v[2], v[3]);
    return;
  }
  ctx.Error("expected a colour \"#rrggbb\", \"#rrggbbaa\" or [r, g, b(, a)]");
}

void FieldCodec<Color>::Write(const Color& c, Json& out) {
  out = Json::array({c.r, c.g, c.b, c.a});
}

void FieldCodec<Event>::Read(Event& e, const Json& j, LoadContext& ctx) {
  if (!j.is_array()) {
    ctx.Error("expected an array of bindings");
    return;
  }
  e.bindings.clear();
  // Sized once, before the loop: fix-ups and validators keep pointers to the elements, and growing
  // the vector would invalidate them.
  e.bindings.resize(j.size());
  std::string field = ctx.field;
  for (size_t i = 0; i < j.size(); ++i) {
    ctx.field = field + "[" + std::to_string(i) + "]";
    const Json& b = j[i];
    Binding& out = e.bindings[i];
    // A malformed entry is reported and stays as an empty binding, so those after it keep their
    // index.
    if (!b.is_object() || !b.contains("target") || !b.contains("method") ||
        !b["method"].is_string()) {
      ctx.Error("a binding needs \"target\" and \"method\"");
      continue;
    }
    for (auto it = b.begin(); it != b.end(); ++it) {
      if (it.key() != "target" && it.key() != "method" && it.key() != "component" &&
          it.key() != "arg")
        ctx.Error("unknown binding key \"" + it.key() + "\"");
    }
    detail::ResolveObjectRef(out.target, b["target"], ctx);
    out.method = b["method"].get<std::string>();
    if (b.contains("component")) {
      if (b["component"].is_string())
        out.component = b["component"].get<std::string>();
      else
        ctx.Error("\"component\" must be a class name");
    }
    if (b.contains("arg")) {
      // Set even for a null arg, so Write can tell that from a binding without one.
      out.hasArg = true;
      detail::ReadValue(out.arg, b["arg"], ctx);
    }
    Binding* bp = &out;
    std::string where = ctx.objectPath, f = ctx.field;
    // The check is queued because target is filled only by its fix-up. The saved location is
    // swapped in around it, so a missing method is reported at this binding.
    ctx.validators.push_back([bp, where, f, &ctx] {
      std::string p = ctx.objectPath, ff = ctx.field;
      ctx.objectPath = where;
      ctx.field = f;
      detail::ValidateBinding(*bp, ctx);
      ctx.objectPath = p;
      ctx.field = ff;
    });
  }
  ctx.field = field;
}

void FieldCodec<Event>::Write(const Event& e, Json& out) {
  out = Json::array();
  for (const Binding& b : e.bindings) {
    Json o = Json::object();
    detail::WriteObjectRef(b.target.get(), o["target"]);
    o["method"] = b.method;
    if (!b.component.empty()) o["component"] = b.component;
    if (b.hasArg) detail::WriteValue(b.arg, o["arg"]);
    out.push_back(std::move(o));
  }
}

// The plain copy still refers to the source's objects, so target and a reference held in arg both
// go through c.Map. Without that, a copied event would keep calling the original's target.
void FieldCodec<Event>::Copy(Event& d, const Event& s, CopyContext& c) {
  d.bindings = s.bindings;
  for (Binding& b : d.bindings) {
    b.target = Ref<GameObject>(c.Map(b.target.get()));
    if (auto* r = std::get_if<Ref<GameObject>>(&b.arg)) *r = Ref<GameObject>(c.Map(r->get()));
  }
}

}  // namespace eng
