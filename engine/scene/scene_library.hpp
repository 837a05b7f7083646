// Scenes and prefabs as data, and the build list.
//
// Files (all UTF-8 JSON, see docs/scene-format.md):
//   <content>/build.json                {"scenes": ["Boot", "Splash", ...]}  index = position
//   <content>/scenes/<Name>.scene.json  {"format": "strikeline-scene", "version": 1, "objects":
//   [...]} <content>/prefabs/<Name>.prefab.json {"format": "strikeline-prefab", "version": 1,
//   "root": {...}}
//
// A file with a syntax error, an unknown component or field, a value of the wrong type
// or a dangling reference is refused as a whole; every problem is reported as
// "file: object \"Path\": field \"name\": message". Nothing is half-built.
// [limit: children nest 64 levels below a root object; deeper is refused, one error a file]
#pragma once

#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "engine/core/reflect.hpp"
#include "engine/core/world.hpp"

namespace eng {

inline constexpr int kSceneFormatVersion = 1;

class SceneLibrary : public SceneLoader {
 public:
  SceneLibrary(World& world, std::filesystem::path contentDir);
  ~SceneLibrary() override;

  const std::filesystem::path& contentDir() const { return contentDir_; }
  // Reads build.json; false with `error` when it is missing or malformed.
  bool LoadBuildList(std::string& error);
  const std::vector<std::string>& buildList() const { return buildList_; }
  int IndexOf(const std::string& sceneName) const;  // -1 when not in the build list
  std::string NameAt(int index) const;              // "" when out of range
  bool SceneExists(const std::string& sceneName) const;

  // A prefab's template root (built once, kept for the world's lifetime); nullptr and
  // errors when it cannot be built.
  GameObject* Prefab(const std::string& name, std::vector<std::string>* errors = nullptr);

  // SceneLoader: builds a scene's objects without callbacks.
  bool Build(World& world, const std::string& sceneName, std::vector<GameObject*>& roots,
             std::vector<std::string>& errors) override;
  // Builds ahead of time (for asynchronous loads); the next Build of that scene takes these.
  bool Prebuild(const std::string& sceneName, std::vector<std::string>& errors);
  void DropPrebuilt();

  // Validates build.json, every scene and prefab file, and every registered extra check.
  std::vector<std::string> CheckAll();
  // Extra checks over the content folder (animator controllers, input maps, ...).
  static void AddContentCheck(
      std::function<std::vector<std::string>(const std::filesystem::path&)> fn);

  std::filesystem::path ScenePath(const std::string& name) const;
  std::filesystem::path PrefabPath(const std::string& name) const;

 private:
  bool ParseFile(const std::filesystem::path& path, const char* format, Json& out,
                 std::vector<std::string>& errors);
  GameObject* BuildObject(const Json& j, Transform* parent, LoadContext& ctx, int depth);
  void ApplyComponentFields(Component* c, const Json& j, LoadContext& ctx, bool isOverride);
  void ApplyObjectHeader(GameObject* go, const Json& j, LoadContext& ctx, bool isPrefabInstance);
  bool Finish(LoadContext& ctx, const std::vector<GameObject*>& roots);
  void Discard(const std::vector<GameObject*>& roots);

  World& world_;
  std::filesystem::path contentDir_;
  std::vector<std::string> buildList_;
  std::map<std::string, GameObject*> prefabs_;
  std::vector<std::string> prefabStack_;  // cycle guard
  std::string prebuiltName_;
  std::vector<GameObject*> prebuilt_;
};

}  // namespace eng
