// Arbitrary bytes as a scene file or a prefab file (the first byte picks which), loaded with
// every game and engine component class registered.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "app/modules.hpp"
#include "engine/core/module.hpp"
#include "engine/platform/log.hpp"
#include "engine/scene/scene_library.hpp"

namespace fs = std::filesystem;

namespace {

fs::path g_content;

void Write(const fs::path& p, const uint8_t* data, size_t size) {
  std::ofstream out(p, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  eng::InitLogging({}, "off", false);
  g_content = fs::temp_directory_path() / ("strikeline-fuzz-scene-" + std::to_string(::getpid()));
  fs::create_directories(g_content / "scenes");
  fs::create_directories(g_content / "prefabs");
  std::ofstream(g_content / "build.json") << R"({"scenes": ["Fuzz"]})";
  // Installing once fills the class registry; each input then gets a world of its own so
  // prefab templates from one input never outlive it.
  static eng::World installWorld;
  static eng::EngineOptions options;
  options.contentDir = g_content.string();
  options.dataDir = (g_content / "data").string();
  static eng::EngineContext ctx{installWorld, options, {}, nullptr};
  app::InstallModules(ctx);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const bool asPrefab = data[0] & 1;
  Write(g_content / (asPrefab ? "prefabs/Fuzz.prefab.json" : "scenes/Fuzz.scene.json"), data + 1,
        size - 1);
  eng::World world;
  eng::SceneLibrary lib(world, g_content);
  std::vector<std::string> errors;
  if (asPrefab) {
    lib.Prefab("Fuzz", &errors);
  } else {
    std::vector<eng::GameObject*> roots;
    if (lib.Build(world, "Fuzz", roots, errors))
      for (eng::GameObject* r : roots) world.DiscardDetached(r);
  }
  return 0;
}
