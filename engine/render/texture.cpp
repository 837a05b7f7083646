/*
 * Turns content paths into shared RGBA textures and makes a few pictures in code. A lookup goes
 * from the cache to path resolution, then decoding, and ends in a placeholder if a step fails.
 * Loaded, placeholder and generated pictures alike are built by MakeTexture, which gives each a
 * new id.
 */
#include "engine/render/texture.hpp"

#include <spdlog/spdlog.h>
#include <stb_image.h>

#include <atomic>
#include <climits>
#include <cmath>
#include <filesystem>
#include <map>

#include "engine/platform/content.hpp"
#include "engine/platform/paths.hpp"

namespace eng::render {

namespace {
std::atomic<uint64_t> g_nextId{1};
std::string g_root = "content";
std::map<std::string, TexturePtr> g_cache;

TexturePtr Placeholder(const std::string& path) {
  std::vector<uint8_t> px(8 * 8 * 4);
  for (int y = 0; y < 8; ++y) {
    for (int x = 0; x < 8; ++x) {
      // Integer division groups pixels into 2x2 cells that alternate magenta and black: x=2, y=0
      // sums to 1 and is black, while x=2, y=2 sums to 2 and is magenta.
      bool on = ((x / 2) + (y / 2)) % 2 == 0;
      uint8_t* p = &px[(y * 8 + x) * 4];
      p[0] = on ? 255 : 0;
      p[1] = 0;
      p[2] = on ? 255 : 0;
      p[3] = 255;
    }
  }
  TexturePtr t = MakeTexture(path, 8, 8, std::move(px));
  t->placeholder = true;
  return t;
}
}  // namespace

void SetTextureContentRoot(const std::string& contentDir) {
  g_root = contentDir;
  // Cached entries are keyed by path alone, so those found under the old root would otherwise be
  // returned for the new one. Textures still held elsewhere stay alive.
  g_cache.clear();
}
const std::string& TextureContentRoot() {
  return g_root;
}
void ClearTextureCache() {
  g_cache.clear();
}

TexturePtr MakeTexture(const std::string& name, int width, int height, std::vector<uint8_t> rgba) {
  auto t = std::make_shared<Texture>();
  t->path = name;
  t->width = width;
  t->height = height;
  t->rgba = std::move(rgba);
  t->id = g_nextId++;
  return t;
}

TexturePtr FindTexture(const std::string& path) {
  if (path.empty()) return nullptr;
  if (auto it = g_cache.find(path); it != g_cache.end()) return it->second;
  std::string why;
  TexturePtr result;
  std::optional<std::filesystem::path> file;
  // The path is tried as written first, then with each extension added, so "wood" can find
  // "wood.png" ahead of "wood.jpg".
  for (const char* ext : {"", ".png", ".jpg"}) {
    auto p = ResolveContentPath(g_root, path + ext);
    if (!p) {
      why = "\"" + path + "\" is not a path inside the content folder";
      break;
    }
    if (ContentExists(*p)) {
      file = p;
      break;
    }
    why = "picture \"" + path + "\" is not in " + g_root;
  }
  if (file) {
    int w = 0, h = 0, n = 0;
    const auto bytes = ReadContent(*file);
    // The decoder takes its length as an int, so larger files are refused before the cast. The
    // final 4 forces four channels whatever the file holds, which the size of the copy below
    // depends on.
    unsigned char* data =
        bytes && bytes->size() <= size_t(INT_MAX)
            ? stbi_load_from_memory(reinterpret_cast<const stbi_uc*>(bytes->data()),
                                    int(bytes->size()), &w, &h, &n, 4)
            : nullptr;
    if (data && w > 0 && h > 0) {
      result = MakeTexture(path, w, h, std::vector<uint8_t>(data, data + size_t(w) * h * 4));
    } else {
      why = "picture " + file->string() + " cannot be decoded (" +
            (stbi_failure_reason() ? stbi_failure_reason() : "unknown format") + ")";
    }
    // Pixels were copied into the texture, so the decoder's buffer is released here; freeing null
    // is harmless.
    stbi_image_free(data);
  }
  if (!result) {
    spdlog::error("render: {}; showing a placeholder", why);
    result = Placeholder(path);
  }
  // Placeholders are cached too, so a bad path is logged once and not retried until the cache is
  // cleared.
  g_cache[path] = result;
  return result;
}

TexturePtr SoftDiscTexture() {
  static TexturePtr t = [] {
    const int n = 64;
    std::vector<uint8_t> px(n * n * 4);
    for (int y = 0; y < n; ++y) {
      for (int x = 0; x < n; ++x) {
        // Samples pixel centres and maps them to -1..1, which keeps the disc symmetric: with n =
        // 64, the first column is at -0.984 and the last at 0.984.
        float dx = (x + 0.5f) / n * 2 - 1, dy = (y + 0.5f) / n * 2 - 1;
        float d = std::sqrt(dx * dx + dy * dy);
        float a = std::clamp(1.0f - d, 0.0f, 1.0f);
        uint8_t* p = &px[(y * n + x) * 4];
        p[0] = p[1] = p[2] = 255;
        // Squaring softens the edge: halfway out, a = 0.5 gives an alpha of 64. Corners lie beyond
        // distance 1 and were clamped to 0.
        p[3] = static_cast<uint8_t>(std::lround(255 * a * a));
      }
    }
    return MakeTexture("(soft disc)", n, n, std::move(px));
  }();
  return t;
}

TexturePtr WhiteTexture() {
  // Built on first use and held by the static, so clearing the cache does not affect it.
  static TexturePtr t = MakeTexture("(white)", 1, 1, {255, 255, 255, 255});
  return t;
}

}  // namespace eng::render
