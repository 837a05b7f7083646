// The content check names file, object and field for each weapon that cannot work.
#include "game/weapons/weapon_check.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <functional>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "engine/core/reflect.hpp"
#include "engine/core/world.hpp"
#include "game/kit/object_pool.hpp"
#include "game/kit/player_weapons.hpp"
#include "game/weapons/weapon_behavior.hpp"
#include "tests/support/test_support.hpp"

namespace {

using nlohmann::json;

// Each case writes a small content tree with one weapon in it, runs the check over the tree and
// compares the number of problems and the wording of the first. A case sets just the fields it is
// about, so the rest of the weapon stands at its defaults.
TEST(WeaponContentCheck, NamesFileObjectAndFieldOfEachUnworkableWeapon) {
  eng::Register<game::WeaponBehavior>();
  eng::Register<game::PlayerWeapons>();
  struct Case {
    const char* name;
    json fields;
    int slot;              // where the inventory files it
    const char* expected;  // "" = no problem
  };
  // The two cases with an empty magazine belong together: 0 rounds per clip is a problem for a
  // weapon that reloads and none once doReload is false. The good case names the clip "shot",
  // which is written below, while "nope" has no file.
  const Case cases[] = {
      {"good", {{"fireRate", 0.1}, {"fireSnd", "shot"}}, 1, ""},
      {"no rate", {{"fireRate", 0}}, 1, "\"Holder/W\": WeaponBehavior.fireRate"},
      {"no magazine", {{"bulletsPerClip", 0}}, 1, "WeaponBehavior.bulletsPerClip"},
      {"no magazine needed", {{"bulletsPerClip", 0}, {"doReload", false}}, 1, ""},
      {"too many pellets", {{"projectileCount", 33}}, 1, "WeaponBehavior.projectileCount"},
      {"unknown clip", {{"reloadSnd", "nope"}}, 1, "WeaponBehavior.reloadSnd: no clip \"nope\""},
      {"wrong slot", json::object(), 2, "is number 1 but sits at 2"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    eng::test::ScratchDir dir;
    std::filesystem::create_directories(dir.path() / "prefabs");
    std::filesystem::create_directories(dir.path() / "audio");
    // One letter stands in the file instead of sound data. The good case still expects no problem,
    // so the check must go by the clip's presence and not by what it holds.
    std::ofstream(dir.path() / "audio/shot.wav") << "x";
    json weapon = {{"type", "WeaponBehavior"}, {"weaponNumber", 1}};
    // update overwrites keys already there and adds the others. The wrong-slot case passes an
    // empty object, so its weapon keeps number 1 and differs in its place alone.
    weapon.update(c.fields);
    json order = json::array();
    // Nulls fill the places before the weapon, so its index equals the slot: slot 1 gives [null,
    // W], and slot 2 gives [null, null, W], where number 1 sits at 2.
    for (int i = 0; i < c.slot; ++i) order.push_back(nullptr);
    order.push_back({{"ref", "Holder/W"}});
    json prefab = {{"format", "strikeline-prefab"},
                   {"version", 1},
                   {"root",
                    {{"name", "Holder"},
                     {"components", {{{"type", "PlayerWeapons"}, {"weaponOrder", order}}}},
                     {"children", {{{"name", "W"}, {"components", {weapon}}}}}}}};
    // The stream is a temporary, destroyed at the end of this statement. That closes the file, so
    // its text is on disk before the check reads it.
    std::ofstream(dir.path() / "prefabs/Gun.prefab.json") << prefab.dump();
    std::vector<std::string> problems = game::CheckWeaponContent(dir.path());
    if (!*c.expected) {
      EXPECT_TRUE(problems.empty()) << problems.front();
      continue;
    }
    // Exactly one problem: a single bad field must not draw follow-up reports. The assertion also
    // guards the problems[0] below, which would be out of range on an empty list.
    ASSERT_EQ(problems.size(), 1u);
    EXPECT_NE(problems[0].find("Gun.prefab.json"), std::string::npos) << problems[0];
    EXPECT_NE(problems[0].find(c.expected), std::string::npos) << problems[0];
  }
}

// A launcher needs a filled pool entry in the scene it plays in; the prefab alone has no
// pool to ask.
TEST(WeaponContentCheck, ALauncherNeedsItsPoolEntryInTheScene) {
  eng::Register<game::WeaponBehavior>();
  eng::Register<game::OrvObjectPool>();
  struct Case {
    const char* name;
    int poolIndex;
    json registry;  // null = the scene has no pool
    bool problem;
  };
  // The two entries name the same prefab and differ in poolSize alone, so the size is what makes
  // an entry count as empty.
  json filled = {{"prefab", {{"prefab", "Thing"}}}, {"poolSize", 2}};
  json empty = {{"prefab", {{"prefab", "Thing"}}}, {"poolSize", 0}};
  // Index 2 against two entries is the first index out of range, since the last valid one is 1.
  // Index 0 passes even without a pool.
  const Case cases[] = {
      {"filled entry", 1, json::array({filled, filled}), false},
      {"rays need no pool", 0, nullptr, false},
      {"past the entries", 2, json::array({filled, filled}), true},
      {"entry left empty", 1, json::array({filled, empty}), true},
      {"no pool", 1, nullptr, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    eng::test::ScratchDir dir;
    std::filesystem::create_directories(dir.path() / "prefabs");
    std::filesystem::create_directories(dir.path() / "scenes");
    json thing = {{"format", "strikeline-prefab"}, {"version", 1}, {"root", {{"name", "Thing"}}}};
    // The prefab the pool entries refer to exists on disk, which leaves the pool index as the one
    // thing a case can fail on.
    std::ofstream(dir.path() / "prefabs/Thing.prefab.json") << thing.dump();
    json weapon = {{"type", "WeaponBehavior"}, {"projectilePoolIndex", c.poolIndex}};
    // The single element is itself an object and not a key with its value, so the braces make an
    // array, and the pool can be appended to it below.
    json objects = {{{"name", "Bow"}, {"components", {weapon}}}};
    if (!c.registry.is_null())
      objects.push_back(
          {{"name", "Pool"},
           {"components", {{{"type", "OrvObjectPool"}, {"objRegistry", c.registry}}}}});
    json scene = {{"format", "strikeline-scene"}, {"version", 1}, {"objects", objects}};
    std::ofstream(dir.path() / "scenes/Range.scene.json") << scene.dump();
    std::vector<std::string> problems = game::CheckWeaponContent(dir.path());
    if (!c.problem) {
      EXPECT_TRUE(problems.empty()) << problems.front();
      continue;
    }
    ASSERT_EQ(problems.size(), 1u);
    EXPECT_NE(
        problems[0].find("Range.scene.json: object \"Bow\": WeaponBehavior.projectilePoolIndex"),
        std::string::npos)
        << problems[0];
  }
}

}  // namespace

namespace {

// The data sheet's construction defaults, as the registry reports them.
TEST(WeaponDataSheet, TheRegistryHoldsTheConstructionDefaults) {
  eng::Register<game::WeaponBehavior>();
  eng::World world;
  auto* w = world.CreateObject("W")->AddComponent<game::WeaponBehavior>();
  const eng::TypeInfo& type = eng::TypeOf<game::WeaponBehavior>();
  struct Case {
    const char* field;
    json value;
  };
  const Case cases[] = {
      {"ammo", 150},
      {"bulletsPerClip", 30},
      {"bulletsToReload", 50},
      {"maxAmmo", 999},
      {"damage", 10},
      {"force", 200},
      {"range", 100.0},
      {"fireRate", 0.097},
      {"projectileCount", 1},
      {"reloadTime", 1.75},
      {"readyTime", 0.6},
      {"offhandThrowReadyMod", 0.4},
      {"shootStartTime", -16},
      {"kickUp", 7},
      {"kickSide", 2},
      {"kickRoll", 15},
      {"kickRollAmt", 20},
      {"shotsBeforeRecoil", 4},
      {"schedulingTime", 0.1},
      {"fireVol", 0.9},
      {"maxHoldTime", 3},
      {"fuseTime", 2},
      {"minimumProjForce", 1.5},
      {"meleeAttackTime", 0.3},
      {"offhandMeleeRange", 1.5},
      {"zoomFOV", 55},
      {"reloadLastTime", 1.2},
      {"cycleSelect", true},
      {"doReload", true},
      {"useTracers", true},
      {"canShoot", true},
      {"muzzActive", true},
      {"sprintState", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.field);
    const eng::FieldInfo* f = type.FindField(c.field);
    // A field that was renamed or left out of the registry stops the test here, before the null
    // pointer is used.
    ASSERT_NE(f, nullptr);
    json out;
    f->write(w, out);
    // Numbers are compared as doubles with a small tolerance, because a float such as 0.097
    // widened to double is not the literal 0.097. A JSON boolean is not a number, so the switches
    // take the exact comparison.
    if (c.value.is_number())
      EXPECT_NEAR(out.get<double>(), c.value.get<double>(), 1e-6);
    else
      EXPECT_EQ(out, c.value);
  }
}

}  // namespace

namespace {

// With exceptions turned off, a missing or malformed file comes back as a discarded value. Its
// is_object() is false, which is what callers must test before they index into it.
json ReadContent(const std::string& relative) {
  std::ifstream in(std::filesystem::path(STRIKELINE_SOURCE_DIR_PATH) / "content" / relative);
  return json::parse(in, nullptr, false);
}

// Visits the object itself before its children, to any depth. An object without a "children" key
// ends its branch.
void Walk(const json& o, const std::function<void(const json&)>& visit) {
  visit(o);
  if (auto c = o.find("children"); c != o.end())
    for (const json& child : *c) Walk(child, visit);
}

// No trigger zone stops a bullet, and water stands in every gun's way (the second ray
// leaves it out by itself).
TEST(WeaponContent, TriggerZonesLeaveTheBulletLayersAndWaterIsInThem) {
  json player = ReadContent("prefabs/Player.prefab.json");
  json pickup = ReadContent("prefabs/KitWeaponPickup.prefab.json");
  ASSERT_TRUE(player.is_object());
  ASSERT_TRUE(pickup.is_object());
  int pickupLayer = pickup["root"].value("layer", 0);
  int guns = 0;
  Walk(player["root"], [&](const json& o) {
    for (const json& c : o.value("components", json::array())) {
      if (c.value("type", "") != "WeaponBehavior" || c.value("unarmed", false)) continue;
      SCOPED_TRACE(o.value("name", ""));
      // Inside the lambda a failed assertion returns from this one visit, not from the test: the
      // walk goes on with the next object.
      ASSERT_TRUE(c.contains("bulletMask"));
      std::vector<int> mask = c["bulletMask"].get<std::vector<int>>();
      EXPECT_EQ(std::count(mask.begin(), mask.end(), pickupLayer), 0);
      EXPECT_EQ(std::count(mask.begin(), mask.end(), game::WeaponBehavior::kWaterLayer), 1);
      ++guns;
    }
  });
  // Keeps the test from passing on nothing. If the walk found no weapons, the checks inside it
  // would never run.
  EXPECT_GE(guns, 9);
}

}  // namespace
