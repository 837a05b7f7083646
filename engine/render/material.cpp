/*
 * Turns material JSON into Material objects and back, and keeps named ones in a shared map. A
 * scene value enters through the codec at the end: a string goes to FindMaterial, which asks the
 * cache and then LoadMaterialFile, while an inline object goes straight to ReadMaterial and stays
 * out of the cache. LoadMaterialFile checks the header before it lets ReadMaterial fill the
 * fields. Set the content root before looking names up, because changing it empties the cache.
 */
#include "engine/render/material.hpp"

#include <spdlog/spdlog.h>

#include <atomic>
#include <filesystem>
#include <nlohmann/json.hpp>

#include "engine/platform/content.hpp"
#include "engine/platform/paths.hpp"

namespace eng::render {

namespace {
std::atomic<uint64_t> g_nextId{1};
std::string g_root = "content";
std::map<std::string, MaterialPtr> g_cache;
}  // namespace

const char* ShaderName(Shader s) {
  switch (s) {
    case Shader::Lit:
      return "Lit";
    case Shader::Unlit:
      return "Unlit";
    case Shader::Transparent:
      return "Transparent";
    case Shader::Additive:
      return "Additive";
    case Shader::AlphaBlended:
      return "AlphaBlended";
  }
  return "Lit";
}

// Matches against ShaderName, case-sensitively, so reading and writing share one spelling; a new
// shader must also join this list. `out` is left alone when nothing matches.
bool ShaderByName(const std::string& n, Shader& out) {
  for (Shader s :
       {Shader::Lit, Shader::Unlit, Shader::Transparent, Shader::Additive, Shader::AlphaBlended}) {
    if (n == ShaderName(s)) {
      out = s;
      return true;
    }
  }
  return false;
}

Material::Material() : id_(g_nextId++) {}

void Material::SetColor(const std::string& property, const Color& c) {
  if (property == "_Color")
    color = c;
  else if (property == "_EmissionColor")
    emission = c;
  else
    colors_[property] = c;
}

Color Material::GetColor(const std::string& property) const {
  if (property == "_Color") return color;
  if (property == "_EmissionColor") return emission;
  auto it = colors_.find(property);
  if (it != colors_.end()) return it->second;
  // White leaves a product unchanged, so an unset tint has no effect; HasColor tells a fallback
  // from a stored value.
  return property == "_TintColor" ? Color::white() : Color::clear();
}

bool Material::HasColor(const std::string& property) const {
  return property == "_Color" || property == "_EmissionColor" || colors_.count(property) != 0;
}

void Material::SetMainTexture(TexturePtr t) {
  texture.clear();
  texture_ = std::move(t);
  loadedTexture_.clear();
}

TexturePtr Material::mainTexture() const {
  if (texture.empty()) return texture_;
  // `texture` is a public field that can change without a setter, so the path last loaded is
  // compared with it: going from a.png to b.png triggers a new lookup here. A null result is
  // looked up again on the next call.
  if (!texture_ || loadedTexture_ != texture) {
    texture_ = FindTexture(texture);
    loadedTexture_ = texture;
  }
  return texture_;
}

void Material::SetBumpTexture(TexturePtr t) {
  bumpMap.clear();
  bump_ = std::move(t);
  loadedBump_.clear();
}

TexturePtr Material::bumpTexture() const {
  if (bumpMap.empty()) return bump_;
  if (!bump_ || loadedBump_ != bumpMap) {
    bump_ = FindTexture(bumpMap);
    loadedBump_ = bumpMap;
  }
  return bump_;
}

std::shared_ptr<Material> Material::Clone() const {
  auto m = std::make_shared<Material>();
  // The assignment copies the source's id too: a clone built as 9 from material 5 would become 5,
  // so its own id is saved and put back.
  uint64_t id = m->id_;
  *m = *this;
  m->id_ = id;
  // An empty name makes the codec write the clone's fields inline instead of a reference to the
  // shared file.
  m->name.clear();
  return m;
}

void ReadMaterial(Material& m, const Json& j, LoadContext& ctx, bool file) {
  if (!j.is_object()) {
    ctx.Error("expected a material name or object");
    return;
  }
  std::string field = ctx.field;
  for (auto it = j.begin(); it != j.end(); ++it) {
    const std::string& k = it.key();
    const Json& v = it.value();
    // Errors carry the nested path: key "color" under "material" reports as "material.color". The
    // caller's path is put back after the loop.
    ctx.field = field.empty() ? k : field + "." + k;
    if (k == "shader") {
      if (!v.is_string() || !ShaderByName(v.get<std::string>(), m.shader))
        ctx.Error("expected Lit, Unlit, Transparent, Additive or AlphaBlended");
    } else if (k == "color") {
      FieldCodec<Color>::Read(m.color, v, ctx);
    } else if (k == "emission") {
      FieldCodec<Color>::Read(m.emission, v, ctx);
    } else if (k == "texture") {
      FieldCodec<std::string>::Read(m.texture, v, ctx);
    } else if (k == "bumpMap") {
      FieldCodec<std::string>::Read(m.bumpMap, v, ctx);
    } else if (k == "tiling") {
      FieldCodec<float>::Read(m.tiling, v, ctx);
      if (m.tiling < 0) ctx.Error("expected metres per repeat, 0 or more");
    } else if (k == "colors") {
      if (!v.is_object()) {
        ctx.Error("expected an object of named colours");
        continue;
      }
      for (auto c = v.begin(); c != v.end(); ++c) {
        Color col;
        FieldCodec<Color>::Read(col, c.value(), ctx);
        // Going through SetColor means "_Color" in here sets the same field as the "color" key,
        // and whichever is read later wins.
        m.SetColor(c.key(), col);
      }
    } else if (file && (k == "format" || k == "version" || k == "comment")) {
      continue;
    } else {
      ctx.Error("unknown material entry");
    }
  }
  ctx.field = field;
}

Json WriteMaterial(const Material& m) {
  Json o = {{"shader", ShaderName(m.shader)}};
  FieldCodec<Color>::Write(m.color, o["color"]);
  if (!m.texture.empty()) o["texture"] = m.texture;
  if (!m.bumpMap.empty()) o["bumpMap"] = m.bumpMap;
  if (m.tiling > 0) o["tiling"] = m.tiling;
  if (m.emission.r != 0 || m.emission.g != 0 || m.emission.b != 0)
    FieldCodec<Color>::Write(m.emission, o["emission"]);
  return o;
}

void SetMaterialContentRoot(const std::string& contentDir) {
  g_root = contentDir;
  // Materials already handed out live on with their holders; the next lookup of the name builds a
  // separate object.
  g_cache.clear();
}
void ClearMaterialCache() {
  g_cache.clear();
}

MaterialPtr DefaultMaterial() {
  static MaterialPtr m = [] {
    auto d = std::make_shared<Material>();
    d->name = "Default";
    d->color = Color(0.8f, 0.8f, 0.8f, 1);
    return d;
  }();
  return m;
}

bool LoadMaterialFile(const std::string& contentDir, const std::string& name, Material& out,
                      std::string& error) {
  const std::string rel = "materials/" + name + ".material.json";
  // Any ".." refuses the name, even "a..b", and it ends in the same error as a missing file.
  auto path = name.empty() || name.find("..") != std::string::npos
                  ? std::nullopt
                  : ResolveContentPath(contentDir, rel);
  const auto text = path ? ReadContent(*path) : std::nullopt;
  if (!text) {
    error = "material \"" + name + "\" has no file " + rel + " inside the content folder";
    return false;
  }
  Json j = Json::parse(*text, nullptr, false);
  if (j.is_discarded()) {
    error = path->string() + ": not valid JSON";
    return false;
  }
  LoadContext ctx;
  ctx.file = path->string();
  const Json* format = data::Find(j, "format");
  const Json* version = data::Find(j, "version");
  int v = 0;
  if (!format || *format != "strikeline-material")
    ctx.Error("expected \"format\": \"strikeline-material\"");
  else if (!version || !version->is_number_integer() || !data::ToInteger(*version, v) || v != 1)
    ctx.Error("expected \"version\": 1");
  else
    ReadMaterial(out, j, ctx, true);
  if (!ctx.errors.empty()) {
    // `out` may already be partly filled here, so a caller must drop it on false, as FindMaterial
    // does.
    error = ctx.errors.front();
    return false;
  }
  out.name = name;
  return true;
}

MaterialPtr FindMaterial(const std::string& name) {
  if (auto it = g_cache.find(name); it != g_cache.end()) return it->second;
  auto m = std::make_shared<Material>();
  std::string why;
  if (!LoadMaterialFile(g_root, name, *m, why)) {
    spdlog::error("render: {}; drawing it magenta", why);
    *m = Material();
    m->shader = Shader::Unlit;
    m->color = Color(1, 0, 1, 1);
  }
  m->name = name;
  // Failures are cached too, so a bad name is read and logged once until the cache is cleared.
  g_cache[name] = m;
  return m;
}

}  // namespace eng::render

namespace eng {

void FieldCodec<render::MaterialPtr>::Read(render::MaterialPtr& m, const Json& j,
                                           LoadContext& ctx) {
  if (j.is_null()) {
    m = nullptr;
  } else if (j.is_string()) {
    m = render::FindMaterial(j.get<std::string>());
  } else if (j.is_object()) {
    // Two inline entries with equal content still get separate objects, so changing one leaves the
    // other alone.
    auto own = std::make_shared<render::Material>();
    render::ReadMaterial(*own, j, ctx, false);
    m = own;
  } else {
    ctx.Error("expected a material name or object");
  }
}

void FieldCodec<render::MaterialPtr>::Write(const render::MaterialPtr& m, Json& out) {
  if (!m)
    out = nullptr;
  else if (!m->name.empty())
    out = m->name;
  else
    out = render::WriteMaterial(*m);
}

}  // namespace eng
