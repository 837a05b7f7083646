// Scene and prefab files that are valid JSON of the wrong shape, too big, or not inside the
// content folder: refused with an error naming the file, never a crash or an endless load.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <string>

#include "engine/core/component.hpp"
#include "engine/scene/scene_manager.hpp"
#include "tests/support/test_support.hpp"

namespace fs = std::filesystem;

namespace eng {
namespace {

// The one component type these scenes use; its single int field lets a number wider than int reach
// the field reader as Gauge.count.
class Gauge : public Behaviour {
  SL_COMPONENT(Gauge)
 public:
  int count = 0;
  static void Reflect(Reflector<Gauge>& r) { r.Field("count", &Gauge::count); }
};

// The objects text is spliced in as it stands, so a case can carry literals such as 1e400 that no
// double can hold.
std::string Scene(const std::string& objects) {
  return R"({"format": "strikeline-scene", "version": 1, "objects": )" + objects + "}";
}
std::string Prefab(const std::string& root) {
  return R"({"format": "strikeline-prefab", "version": 1, "root": )" + root + "}";
}

// A fresh content folder for one case. Its build list holds just S, which is why Load asks for S
// with index 0.
struct Folder {
  test::ScratchDir dir;
  Folder() {
    fs::create_directories(dir / "scenes");
    fs::create_directories(dir / "prefabs");
    test::WriteBytes(dir / "build.json", R"({"scenes": ["S"]})");
  }
  // Expects the load to fail and hands back the errors, which outlive the local world. EXPECT is
  // used because the ASSERT macros need a function returning void.
  std::vector<std::string> Load() {
    World w;
    w.AddSystem(std::make_unique<SceneSystem>(w, dir.path().string()));
    std::vector<std::string> errors;
    EXPECT_FALSE(w.LoadSceneNow("S", 0, &errors));
    return errors;
  }
};

// One string lets a single find search all the errors. An empty list gives an empty string, so the
// search for an expected text fails.
std::string Joined(const std::vector<std::string>& v) {
  std::string s;
  for (auto& e : v) s += e + "\n";
  return s;
}

// Gauge is registered first so that its case fails on the number and not on an unknown component
// type.
TEST(SceneBounds, WrongShapesAndPathsOutsideAreRefusedNamingTheFile) {
  Register<Gauge>();
  test::ScratchDir outside;
  // Both outside files are well formed, so their location is the one thing left to refuse. The
  // folder is declared before the loop because the links must still have a target while each case
  // loads.
  test::WriteBytes(outside / "S.scene.json", Scene("[]"));
  test::WriteBytes(outside / "P.prefab.json", Prefab(R"({"name": "P"})"));
  const struct {
    const char* what;
    std::function<void(const fs::path&)> write;
    const char* expect;
  } cases[] = {
      {"1e400 in a scene",
       [](const fs::path& d) {
         // 1e400 is beyond the largest double, about 1.8e308.
         test::WriteBytes(d / "scenes/S.scene.json",
                          Scene(R"([{"name": "A", "position": [1e400, 0, 0]}])"));
       },
       "S.scene.json: unreadable value"},
      {"1e400 in a prefab",
       [](const fs::path& d) {
         test::WriteBytes(d / "scenes/S.scene.json", Scene(R"([{"prefab": "P"}])"));
         test::WriteBytes(d / "prefabs/P.prefab.json", Prefab(R"({"name": "P", "layer": -1e400})"));
       },
       "P.prefab.json: unreadable value"},
      {"version 2^32 + 1",
       [](const fs::path& d) {
         // Cut to 32 bits, 4294967297 becomes 1, the supported version. The message must therefore
         // show the full number.
         test::WriteBytes(
             d / "scenes/S.scene.json",
             R"({"format": "strikeline-scene", "version": 4294967297, "objects": []})");
       },
       "format version 4294967297 is not supported"},
      {"layer 2^32 + 1",
       [](const fs::path& d) {
         // Narrowing before the range check would turn this into layer 1, which is inside 0 to 31.
         test::WriteBytes(d / "scenes/S.scene.json",
                          Scene(R"([{"name": "A", "layer": 4294967297}])"));
       },
       "object \"A\": field \"layer\": expected an integer from 0 to 31"},
      {"int field 2^32 + 1",
       [](const fs::path& d) {
         test::WriteBytes(
             d / "scenes/S.scene.json",
             Scene(R"([{"name": "A", "components": [{"type": "Gauge", "count": 4294967297}]}])"));
       },
       "field \"Gauge.count\": integer out of range"},
      {"scene linked to outside",
       [&](const fs::path& d) {
         // The link's own path lies inside the content folder, so the check has to look at where
         // it leads.
         fs::create_symlink(outside / "S.scene.json", d / "scenes/S.scene.json");
       },
       "S.scene.json: refused: the file is not inside the content folder"},
      {"prefab linked to outside",
       [&](const fs::path& d) {
         // The scene is an ordinary file here; the error has to name the prefab it pulls in.
         test::WriteBytes(d / "scenes/S.scene.json", Scene(R"([{"prefab": "P"}])"));
         fs::create_symlink(outside / "P.prefab.json", d / "prefabs/P.prefab.json");
       },
       "P.prefab.json: refused: the file is not inside the content folder"},
  };
  for (const auto& c : cases) {
    // A new folder for each case keeps earlier files out; create_symlink would also fail on a name
    // that already exists.
    Folder f;
    c.write(f.dir.path());
    auto errors = f.Load();
    EXPECT_NE(Joined(errors).find(c.expect), std::string::npos) << c.what << "\n" << Joined(errors);
  }
}

TEST(SceneBounds, BuildListThatIsAFolderIsRefused) {
  Folder f;
  // The constructor wrote build.json as a file, and a directory cannot be created over it.
  fs::remove(f.dir / "build.json");
  fs::create_directory(f.dir / "build.json");
  World w;
  SceneLibrary lib(w, f.dir.path());
  std::string error;
  EXPECT_FALSE(lib.LoadBuildList(error));
  EXPECT_NE(error.find("build.json: cannot read the build list"), std::string::npos) << error;
}

TEST(SceneBounds, SelfNestingAndFanOutAreRefusedQuickly) {
  // With 17 levels the chain runs from P0 to P17, 18 instances deep against a limit of 16. Four
  // ways over 11 levels is 12 deep, within that limit, but would build 5592405 objects, so the
  // object count has to stop it.
  const struct {
    const char* what;
    int levels, fanOut;
    const char* expect;
  } cases[] = {
      {"prefab holding itself", 0, 1, "prefab contains itself"},
      {"17 nested prefabs", 17, 1, "prefab instances nest more than 16 deep"},
      {"4 ways over 11 levels", 11, 4, "builds more than 50000 objects"},
  };
  for (const auto& c : cases) {
    Folder f;
    test::WriteBytes(f.dir / "scenes/S.scene.json", Scene(R"([{"prefab": "P0"}])"));
    // The bound is inclusive, giving levels + 1 files. The last one gets an empty child name and
    // so an empty children array, which ends the chain.
    for (int i = 0; i <= c.levels; ++i) {
      // P<i> holds fanOut instances of P<i+1>; with no levels, P0 holds itself.
      std::string child = c.levels == 0 ? "P0" : i < c.levels ? test::Numbered("P", i + 1) : "";
      std::string kids;
      for (int k = 0; !child.empty() && k < c.fanOut; ++k)
        kids += std::string(k ? ", " : "") + R"({"prefab": ")" + child + R"("})";
      test::WriteBytes(f.dir / ("prefabs/" + test::Numbered("P", i) + ".prefab.json"),
                       Prefab(R"({"name": "N", "children": [)" + kids + "]}"));
    }
    auto start = std::chrono::steady_clock::now();
    auto errors = f.Load();
    double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    EXPECT_NE(Joined(errors).find(c.expect), std::string::npos) << c.what << "\n" << Joined(errors);
    // A generous bound: it is there to catch a load that expands the whole tree, not to measure
    // speed.
    EXPECT_LT(seconds, 10.0) << c.what;
  }
}

}  // namespace
}  // namespace eng
