// Pictures: decoded on the CPU (PNG, JPEG, ... through stb_image), uploaded by the renderer
// the first time they are drawn. Rows run from the top of the picture down.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace eng::render {

struct Texture {
  std::string path;
  int width = 0, height = 0;
  std::vector<uint8_t> rgba;  // width * height * 4
  bool placeholder = false;   // the file was missing or unreadable
  uint64_t id = 0;            // the renderer keeps its uploaded copy under this
};
using TexturePtr = std::shared_ptr<Texture>;

// A picture by its path inside the content folder (".png" may be left out). Loaded once and
// shared. A missing or refused picture gives a magenta checker placeholder and one log line.
TexturePtr FindTexture(const std::string& path);
TexturePtr MakeTexture(const std::string& name, int width, int height, std::vector<uint8_t> rgba);
// White disc with a soft edge, for particles.
TexturePtr SoftDiscTexture();
TexturePtr WhiteTexture();
void SetTextureContentRoot(const std::string& contentDir);
const std::string& TextureContentRoot();
void ClearTextureCache();

}  // namespace eng::render
