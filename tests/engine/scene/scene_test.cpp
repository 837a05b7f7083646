/*
 * Writes small scene and prefab files to a scratch folder, loads them into a World through
 * SceneSystem, and checks the resulting objects or the errors. The fixture registers Probe, then
 * writes a build list and a Soldier prefab; each test adds its scenes before loading. Loading is
 * tried as an immediate call, as a request served by a later Frame, and as an asynchronous
 * operation polled between frames. Refused scenes must leave the world as it was, and the content
 * check must report problems without a scene being loaded.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "engine/core/component.hpp"
#include "engine/core/module.hpp"
#include "engine/scene/scene_manager.hpp"
#include "tests/support/test_support.hpp"

namespace fs = std::filesystem;
using namespace eng;

namespace {

// Has a field for each kind of value the scenes set: numbers, text, object and component
// references, a list and an event. The defaults differ from the values in the files, so a field
// that was not read shows up in the checks.
class Probe : public Behaviour {
  SL_COMPONENT(Probe)
 public:
  int hp = 10;
  float speed = 1.5f;
  std::string label = "none";
  Ref<GameObject> buddy;
  Ref<Probe> other;
  std::vector<int> list;
  Event onHit;
  // Not reflected, so a scene cannot set it; it changes through Hit alone.
  int hits = 0;
  void Hit(int n) { hits += n; }
  static void Reflect(Reflector<Probe>& r) {
    // The strings are the keys used in the JSON. Method makes Hit available to an event entry's
    // "method" key.
    r.Field("hp", &Probe::hp)
        .Field("speed", &Probe::speed)
        .Field("label", &Probe::label)
        .Field("buddy", &Probe::buddy)
        .Field("other", &Probe::other)
        .Field("list", &Probe::list)
        .Field("onHit", &Probe::onHit)
        .Method("Hit", &Probe::Hit);
  }
};

// The member order matters: dir is initialised from scratch, so scratch has to be declared first.
struct Content {
  test::ScratchDir scratch;
  fs::path dir = scratch.path();
  Content() {
    fs::create_directories(dir / "scenes");
    fs::create_directories(dir / "prefabs");
  }
  // The temporary stream closes at the end of the statement, so the text is on disk before a load
  // reads it. Writing the same name again replaces the old text.
  void Write(const std::string& rel, const std::string& text) { std::ofstream(dir / rel) << text; }
};

// A fragment without braces and with a trailing comma; Scene adds the braces and the objects key
// after it.
const char* kHeader = R"("format": "strikeline-scene", "version": 1, )";

std::string Scene(const std::string& objects) {
  return std::string("{") + kHeader + "\"objects\": " + objects + "}";
}

}  // namespace

class SceneLoad : public ::testing::Test {
 protected:
  void SetUp() override {
    Register<Probe>();
    // The order gives the build indices used below: A is 0 and B is 1.
    c.Write("build.json", R"({"scenes": ["A", "B"]})");
    c.Write("prefabs/Soldier.prefab.json", R"({"format": "strikeline-prefab", "version": 1, "root":
      {"name": "Soldier", "tag": "Flesh", "layer": 13,
       "components": [{"type": "Probe", "hp": 100, "buddy": {"ref": "Soldier/Head"}}],
       "children": [{"name": "Head", "components": [{"type": "Probe", "label": "head"}]}]}})");
  }
  Content c;
};

TEST_F(SceneLoad, BuildsObjectsFieldsReferencesAndPrefabInstances) {
  // Root refers to Other and Other/Kid, which come later in the array, so references cannot be
  // resolved while Root is being read. In the overrides, "Probe" names a component on the
  // instance's root, while "Head" names a child that has its own component entries.
  c.Write("scenes/A.scene.json", Scene(R"([
    {"name": "Root", "position": [1, 2, 3], "components": [
      {"type": "Probe", "hp": 7, "speed": 2, "label": "x", "list": [1, 2, 3],
       "buddy": {"ref": "Other/Kid"}, "other": {"ref": "Other"},
       "onHit": [{"target": {"ref": "Other"}, "method": "Hit", "arg": 4}]}]},
    {"name": "Other", "components": [{"type": "Probe"}], "children": [{"name": "Kid"}]},
    {"prefab": "Soldier", "name": "Enemy", "overrides": {"Probe": {"hp": 55}, "Head": {"Probe": {"label": "helmet"}}}}
  ])"));
  World w;
  // The world takes over the system; the returned raw pointer is for use while the world lives.
  SceneSystem* sys = w.AddSystem(std::make_unique<SceneSystem>(w, c.dir.string()));
  std::string err;
  ASSERT_TRUE(sys->library().LoadBuildList(err)) << err;
  std::vector<std::string> errors;
  ASSERT_TRUE(w.LoadSceneNow("A", 0, &errors)) << (errors.empty() ? "" : errors[0]);
  GameObject* root = w.Find("Root");
  // Stops the test here on null, since the next lines dereference the pointer.
  ASSERT_TRUE(root);
  EXPECT_EQ(root->transform().position(), vec3(1, 2, 3));
  Probe* p = root->GetComponent<Probe>();
  EXPECT_EQ(p->hp, 7);
  EXPECT_FLOAT_EQ(p->speed, 2);
  EXPECT_EQ(p->list, (std::vector<int>{1, 2, 3}));
  EXPECT_EQ(p->buddy.get(), w.Find("Other/Kid"));
  // The file names just the object; because the field is a Ref<Probe>, it resolves to the Probe on
  // that object.
  EXPECT_EQ(p->other.get(), w.Find("Other")->GetComponent<Probe>());
  // Invoke passes no argument, so the 4 comes from "arg" in the scene: hits goes from 0 to 4.
  p->onHit.Invoke();
  EXPECT_EQ(w.Find("Other")->GetComponent<Probe>()->hits, 4);

  GameObject* enemy = w.Find("Enemy");
  ASSERT_TRUE(enemy);
  // The instance overrides neither tag nor layer, so both come from the prefab.
  EXPECT_EQ(enemy->tag, "Flesh");
  EXPECT_EQ(enemy->layer, 13);
  Probe* ep = enemy->GetComponent<Probe>();
  // The override wins over the prefab, which wins over the class default: 10, then 100, then 55.
  EXPECT_EQ(ep->hp, 55);
  // The prefab's internal reference points into this instance, not the template.
  EXPECT_EQ(ep->buddy.get(), w.Find("Enemy/Head"));
  EXPECT_EQ(w.Find("Enemy/Head")->GetComponent<Probe>()->label, "helmet");
  EXPECT_EQ(w.activeSceneName(), "A");
}

TEST_F(SceneLoad, RefusesBadDataNamingFileObjectAndField) {
  struct Case {
    const char* what;
    // A std::string, because Scene returns a temporary that a plain pointer would outlive.
    std::string text;
    const char* expect;  // substring of the one error
  };
  const Case cases[] = {
      {"syntax", "{\"format\": ", "syntax error"},
      {"unknown component", Scene(R"([{"name": "R", "components": [{"type": "Nope"}]}])"),
       "unknown component \"Nope\""},
      {"unknown field", Scene(R"([{"name": "R", "components": [{"type": "Probe", "hpp": 1}]}])"),
       "object \"R\": field \"Probe.hpp\": unknown field"},
      {"wrong type",
       Scene(
           R"([{"name": "R", "children": [{"name": "K", "components": [{"type": "Probe", "hp": "ten"}]}]}])"),
       "object \"R/K\": field \"Probe.hp\": expected an integer"},
      {"dangling",
       Scene(R"([{"name": "R", "components": [{"type": "Probe", "buddy": {"ref": "Ghost"}}]}])"),
       "field \"Probe.buddy\": dangling reference \"Ghost\""},
      {"bad method",
       Scene(
           R"([{"name": "R", "components": [{"type": "Probe", "onHit": [{"target": {"ref": "R"}, "method": "Nope"}]}]}])"),
       "no bindable method \"Nope\""},
      {"layer range", Scene(R"([{"name": "R", "layer": 40}])"),
       "field \"layer\": expected an integer from 0 to 31"},
      {"newer version", R"({"format": "strikeline-scene", "version": 9, "objects": []})",
       "version 9 is not supported"},
      {"unknown prefab", Scene(R"([{"prefab": "Ghost"}])"), "Ghost"},
  };
  for (const Case& k : cases) {
    // Each pass overwrites B and uses a new World, so no case sees the objects of another.
    c.Write("scenes/B.scene.json", k.text);
    World w;
    w.AddSystem(std::make_unique<SceneSystem>(w, c.dir.string()));
    std::vector<std::string> errors;
    EXPECT_FALSE(w.LoadSceneNow("B", 1, &errors)) << k.what;
    // The checks below index errors[0], which is undefined on an empty vector.
    ASSERT_FALSE(errors.empty()) << k.what;
    EXPECT_NE(errors[0].find("B.scene.json"), std::string::npos) << k.what << ": " << errors[0];
    EXPECT_NE(errors[0].find(k.expect), std::string::npos) << k.what << ": " << errors[0];
    // In the wrong type case R itself is valid and the fault is in its child K, so a root left
    // behind by a partial build would be counted here.
    EXPECT_EQ(w.roots().size(), 0u) << k.what << ": nothing half-built";
  }
}

TEST_F(SceneLoad, RefusedSceneKeepsTheCurrentOne) {
  c.Write("scenes/A.scene.json", Scene(R"([{"name": "Keep", "components": [{"type": "Probe"}]}])"));
  c.Write("scenes/B.scene.json", Scene(R"([{"name": "R", "components": [{"type": "Nope"}]}])"));
  World w;
  w.AddSystem(std::make_unique<SceneSystem>(w, c.dir.string()));
  ASSERT_TRUE(w.LoadSceneNow("A", 0));
  // The request takes no error list, so the refusal is judged after the frame by A still being
  // active with its object in place.
  w.RequestScene("B", 1);
  w.Frame(0.016f);
  EXPECT_EQ(w.activeSceneName(), "A");
  EXPECT_TRUE(w.Find("Keep"));
}

TEST_F(SceneLoad, AsyncLoadReportsProgressAndSwitches) {
  c.Write("scenes/A.scene.json", Scene(R"([{"name": "First"}])"));
  c.Write("scenes/B.scene.json", Scene(R"([{"name": "Second"}])"));
  World w;
  SceneSystem* sys = w.AddSystem(std::make_unique<SceneSystem>(w, c.dir.string()));
  std::string err;
  // LoadSceneAsync is given an index, so the build list is read first to tie 1 to B.
  ASSERT_TRUE(sys->library().LoadBuildList(err));
  ASSERT_TRUE(w.LoadSceneNow("A", 0));
  AsyncOperation op = SceneManager::LoadSceneAsync(1);
  ASSERT_TRUE(op.valid());
  std::vector<float> seen;
  // The cap of ten frames makes a stalled load fail the isDone check instead of hanging the test.
  for (int i = 0; i < 10 && !op.isDone(); ++i) {
    seen.push_back(op.progress());
    w.Frame(0.016f);
  }
  EXPECT_TRUE(op.isDone());
  EXPECT_FLOAT_EQ(op.progress(), 1.0f);
  EXPECT_EQ(w.activeSceneName(), "B");
  EXPECT_EQ(w.activeSceneIndex(), 1);
  EXPECT_TRUE(w.Find("Second"));
  EXPECT_FALSE(w.Find("First"));
  // Progress may stay level between frames but must not drop. With fewer than two samples there is
  // nothing to compare.
  for (size_t i = 1; i < seen.size(); ++i) EXPECT_GE(seen[i], seen[i - 1]);
  // Out of the build list: refused, nothing happens.
  EXPECT_FALSE(SceneManager::LoadSceneAsync(7).valid());
}

TEST_F(SceneLoad, ContentCheckListsEveryProblem) {
  // Three separate faults are set up: 1.5 for an int field, a prefab with an unknown key that no
  // scene uses, and scene B, which is in the build list but is never written.
  c.Write("scenes/A.scene.json",
          Scene(R"([{"name": "R", "components": [{"type": "Probe", "hp": 1.5}]}])"));
  c.Write("prefabs/Broken.prefab.json",
          R"({"format": "strikeline-prefab", "version": 1, "root": {"name": "X", "bogus": 1}})");
  World w;
  SceneLibrary lib(w, c.dir);
  std::vector<std::string> problems = lib.CheckAll();
  // Looks for the text in any of the problems, so the checks do not depend on their order or
  // number.
  auto has = [&](const std::string& s) {
    for (auto& p : problems)
      if (p.find(s) != std::string::npos) return true;
    return false;
  };
  EXPECT_TRUE(has("scene \"B\" has no file"));
  EXPECT_TRUE(has("A.scene.json: object \"R\": field \"Probe.hp\": expected an integer"));
  EXPECT_TRUE(has("Broken.prefab.json: object \"X\": field \"bogus\": unknown key"));
}
