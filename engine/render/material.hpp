// Materials: how a surface is shaded. Scene data names a shared material file
// ("material": "Crate" reads content/materials/Crate.material.json once and every renderer
// naming it shares it, so changing it changes them all) or gives an own one inline
// ("material": {"shader": "Unlit", "color": [1, 0, 0]}).
//
// File: {"format": "strikeline-material", "version": 1, "shader": "Lit", "color": [1, 1, 1],
//        "texture": "textures/crate.png", "bumpMap": "textures/crate_n.png", "tiling": 2,
//        "emission": [0, 0, 0], "colors": {"_TintColor": [1, 1, 1]}}
// "bumpMap" ("_BumpMap") is a tangent-space normal map sampled where the texture is. "tiling"
// maps the textures by world position instead of the mesh's UVs, one repeat every that many
// metres, so a scaled box keeps its bricks the same size whatever its scale.
// Shaders: "Lit" (lights, fog), "Unlit", "Transparent" (lit, alpha blended), "Additive"
// and "AlphaBlended" (unlit, for particles, tracers and decals).
#pragma once

#include <map>
#include <memory>
#include <string>

#include "engine/core/codec.hpp"
#include "engine/core/math.hpp"
#include "engine/render/texture.hpp"

namespace eng::render {

enum class Shader { Lit = 0, Unlit = 1, Transparent = 2, Additive = 3, AlphaBlended = 4 };
const char* ShaderName(Shader s);
bool ShaderByName(const std::string& n, Shader& out);

class Material {
 public:
  Material();
  std::string name;  // the shared file's name; empty for own materials
  Shader shader = Shader::Lit;
  Color color = Color::white();  // "_Color"
  Color emission{0, 0, 0, 1};    // "_EmissionColor"
  std::string texture;           // picture path in the content folder; empty for none
  std::string bumpMap;           // "_BumpMap": normal map path; empty for none
  float tiling = 0;              // metres per repeat, mapped by world position; 0: mesh UVs

  // Named colour properties. "_Color" and "_EmissionColor" are the two above; "_TintColor"
  // multiplies the colour (white when unset); others are kept for game code.
  void SetColor(const std::string& property, const Color& c);
  Color GetColor(const std::string& property) const;
  bool HasColor(const std::string& property) const;

  TexturePtr mainTexture() const;  // nullptr when there is none
  TexturePtr bumpTexture() const;  // nullptr when there is none
  // A picture made in code instead of a file (clears `texture`, or `bumpMap`).
  void SetMainTexture(TexturePtr t);
  void SetBumpTexture(TexturePtr t);
  bool blended() const { return shader != Shader::Lit && shader != Shader::Unlit; }
  uint64_t id() const { return id_; }
  std::shared_ptr<Material> Clone() const;

 private:
  std::map<std::string, Color> colors_;
  mutable TexturePtr texture_;
  mutable std::string loadedTexture_;
  mutable TexturePtr bump_;
  mutable std::string loadedBump_;
  uint64_t id_;
};
using MaterialPtr = std::shared_ptr<Material>;

// Reads a material's fields from JSON (a file or an inline entry); errors go to ctx.
void ReadMaterial(Material& m, const Json& j, LoadContext& ctx, bool file);
Json WriteMaterial(const Material& m);
// Reads <contentDir>/materials/<name>.material.json into `out`; false with a one-line
// error naming the file and field when it is missing, outside the folder or refused.
bool LoadMaterialFile(const std::string& contentDir, const std::string& name, Material& out,
                      std::string& error);
// The shared material of that name; missing or refused files give a magenta one (logged).
MaterialPtr FindMaterial(const std::string& name);
MaterialPtr DefaultMaterial();
void SetMaterialContentRoot(const std::string& contentDir);
void ClearMaterialCache();

}  // namespace eng::render

namespace eng {
template <>
struct FieldCodec<render::MaterialPtr> {
  static void Read(render::MaterialPtr& m, const Json& j, LoadContext& ctx);
  static void Write(const render::MaterialPtr& m, Json& out);
  static void Copy(render::MaterialPtr& d, const render::MaterialPtr& s, CopyContext&) { d = s; }
};
}  // namespace eng
