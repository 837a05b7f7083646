#include "engine/core/codec.hpp"

#include <cstdio>

namespace eng {

namespace {
// Reports an error at a location captured earlier (fix-ups run after the reader moved on).
void ErrorAt(LoadContext& ctx, const std::string& where, const std::string& field,
             const std::string& msg) {
  std::string p = ctx.objectPath, f = ctx.field;
  ctx.objectPath = where;
  ctx.field = field;
  ctx.Error(msg);
  ctx.objectPath = p;
  ctx.field = f;
}
}  // namespace

namespace detail {

void ResolveObjectRef(Ref<GameObject>& out, const Json& j, LoadContext& ctx) {
  out.reset();
  if (j.is_null()) return;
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

Json WriteObjectRef(const GameObject* go) {
  if (!go) return nullptr;
  return Json{{"ref", PathOf(go)}};
}

Component* FirstComponent(GameObject* go, const std::function<bool(Component*)>& accept) {
  for (auto& c : go->components())
    if (accept(c.get())) return c.get();
  return nullptr;
}

void ReadValue(Value& v, const Json& j, LoadContext& ctx) {
  if (j.is_null())
    v = std::monostate{};
  else if (j.is_boolean())
    v = j.get<bool>();
  else if (j.is_number_integer())
    v = j.get<int>();
  else if (j.is_number())
    v = j.get<float>();
  else if (j.is_string())
    v = j.get<std::string>();
  else if (j.is_object()) {
    Ref<GameObject> r;
    v = r;
    ResolveObjectRef(std::get<Ref<GameObject>>(v), j, ctx);
  } else {
    ctx.Error("expected a number, bool, string or object reference");
  }
}

Json WriteValue(const Value& v) {
  return std::visit(
      [](const auto& x) -> Json {
        using X = std::decay_t<decltype(x)>;
        if constexpr (std::is_same_v<X, std::monostate>)
          return nullptr;
        else if constexpr (std::is_same_v<X, Ref<GameObject>>)
          return WriteObjectRef(x.get());
        else
          return x;
      },
      v);
}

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
    float v[4] = {1, 1, 1, 1};
    for (size_t i = 0; i < j.size(); ++i) {
      if (!j[i].is_number()) {
        ctx.Error("expected a colour \"#rrggbb\", \"#rrggbbaa\" or [r, g, b(, a)]");
        return;
      }
      v[i] = j[i].get<float>();
    }
    c = Color(v[0], v[1], v[2], v[3]);
    return;
  }
  ctx.Error("expected a colour \"#rrggbb\", \"#rrggbbaa\" or [r, g, b(, a)]");
}

Json FieldCodec<Color>::Write(const Color& c) {
  return Json::array({c.r, c.g, c.b, c.a});
}

void FieldCodec<Event>::Read(Event& e, const Json& j, LoadContext& ctx) {
  if (!j.is_array()) {
    ctx.Error("expected an array of bindings");
    return;
  }
  e.bindings.clear();
  e.bindings.resize(j.size());
  std::string field = ctx.field;
  for (size_t i = 0; i < j.size(); ++i) {
    ctx.field = field + "[" + std::to_string(i) + "]";
    const Json& b = j[i];
    Binding& out = e.bindings[i];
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
      out.hasArg = true;
      detail::ReadValue(out.arg, b["arg"], ctx);
    }
    Binding* bp = &out;
    std::string where = ctx.objectPath, f = ctx.field;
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

Json FieldCodec<Event>::Write(const Event& e) {
  Json a = Json::array();
  for (const Binding& b : e.bindings) {
    Json o{{"target", detail::WriteObjectRef(b.target.get())}, {"method", b.method}};
    if (!b.component.empty()) o["component"] = b.component;
    if (b.hasArg) o["arg"] = detail::WriteValue(b.arg);
    a.push_back(std::move(o));
  }
  return a;
}

void FieldCodec<Event>::Copy(Event& d, const Event& s, CopyContext& c) {
  d.bindings = s.bindings;
  for (Binding& b : d.bindings) {
    b.target = Ref<GameObject>(c.Map(b.target.get()));
    if (auto* r = std::get_if<Ref<GameObject>>(&b.arg)) *r = Ref<GameObject>(c.Map(r->get()));
  }
}

}  // namespace eng
