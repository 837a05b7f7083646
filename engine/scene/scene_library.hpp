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
// Every file is read through the content folder's path check: a scene or prefab that is a
// link to somewhere outside the folder is refused like a missing one.
// [limit: children nest 64 levels below a root object; deeper is refused, one error a file]
// [limit: prefab instances nest 16 deep (a prefab holding a prefab ...); deeper is refused]
// [limit: 50,000 objects per scene or prefab, counting everything its prefabs add; a file
// that would build more is refused, one error a file]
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
inline constexpr int kMaxObjectNesting = 64;
inline constexpr int kMaxPrefabNesting = 16;
inline constexpr size_t kMaxObjectsPerFile = 50000;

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
  // For content checks that need the built objects: builds every prefab and scene file of
  // `contentDir` in a scratch world (no callbacks run), in path order, and hands each tree
  // to `visit` with its file and whether it is a scene. Files that fail to load are
  // skipped: the loader's own check reports them.
  using TreeVisitor = std::function<void(const std::filesystem::path& file,
                                         const std::vector<GameObject*>& roots, bool scene)>;
  static void ForEachContentTree(const std::filesystem::path& contentDir, const TreeVisitor& visit);
  // Called by CheckAll for every component field a scene or prefab file gives (overrides
  // included), with ctx naming the file, object and field: asset names are checked here.
  using FieldCheck = std::function<void(const std::string& component, const std::string& field,
                                        const Json& value, LoadContext& ctx)>;
  static void AddFieldCheck(FieldCheck fn);

  // Where the files are named in messages; reading goes through ResolveContentPath.
  std::filesystem::path ScenePath(const std::string& name) const;
  std::filesystem::path PrefabPath(const std::string& name) const;

 private:
  struct BuildContext : LoadContext {
    size_t objects = 0;  // built so far, prefab copies included
  };
  // `relative` is inside the content folder; `shown` names it in messages.
  bool ParseFile(const std::string& relative, const std::filesystem::path& shown,
                 const char* format, Json& out, std::vector<std::string>& errors);
  GameObject* BuildObject(const Json& j, Transform* parent, BuildContext& ctx, int depth);
  bool CountObjects(BuildContext& ctx, size_t n);
  void ApplyComponentFields(Component* c, const Json& j, LoadContext& ctx, bool isOverride);
  void ApplyObjectHeader(GameObject* go, const Json& j, LoadContext& ctx, bool isPrefabInstance);
  bool Finish(LoadContext& ctx, const std::vector<GameObject*>& roots);
  void Discard(const std::vector<GameObject*>& roots);

  World& world_;
  std::filesystem::path contentDir_;
  std::vector<std::string> buildList_;
  std::map<std::string, GameObject*> prefabs_;
  std::map<std::string, size_t> prefabSizes_;                      // objects in each template
  std::map<std::string, std::vector<std::string>> failedPrefabs_;  // refused once, with why
  std::vector<std::string> prefabStack_;                           // cycle and nesting guard
  // Set when prefabs nest too deep: the outermost build gives up at once rather than every
  // level retrying its children.
  bool nestingExceeded_ = false;
  bool checking_ = false;  // inside CheckAll: field checks run
  std::string prebuiltName_;
  std::vector<GameObject*> prebuilt_;
};

}  // namespace eng
