// The weapons' content as the game loads it: each model's parts and points, the animator
// controller it names, and the player's set of weapons and hands.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "app/modules.hpp"
#include "engine/anim/animator.hpp"
#include "engine/anim/controller.hpp"
#include "engine/core/module.hpp"
#include "engine/prefs/pref_store.hpp"
#include "engine/render/mesh.hpp"
#include "engine/render/renderers.hpp"
#include "engine/scene/scene_library.hpp"
#include "game/kit/player_weapons.hpp"
#include "game/weapons/anim_hooks.hpp"
#include "game/weapons/weapon_behavior.hpp"
#include "tests/support/test_support.hpp"

namespace {

const std::filesystem::path kContent =
    std::filesystem::path(STRIKELINE_SOURCE_DIR_PATH) / "content";

TEST(WeaponModels, EachKindHasItsPartsPointsAndAControllerWithItsStates) {
  auto store = eng::PrefStore::InMemory();
  // The store is owned by this function and lent to the global setting, so it has to outlive the
  // world. The inner block sees to that: world and library are destroyed at its closing brace,
  // while the store is still current.
  eng::Prefs::SetCurrent(store.get());
  {
    eng::World world;
    eng::EngineOptions options;
    eng::EngineContext ctx{world, options, {}, nullptr};
    app::InstallModules(ctx);
    eng::SceneLibrary library(world, kContent);
    // FindMesh below gets a mesh name and no directory, so the root it looks under is set
    // separately from the library's.
    eng::render::SetMeshContentRoot(kContent.string());

    struct Kind {
      const char* name;
      bool muzzle, shell, twoHanded;
      std::vector<std::string> states;  // besides the kit's switch and sprint states
    };
    const std::vector<std::string> firearm = {"Fire", "Reload", "Ready", "Neutral", "Melee"};
    // The flags stand in the order muzzle, shell, twoHanded. The shotgun has its own list because
    // it needs Pump and is not held to the Ready and Melee states of the other firearms.
    const Kind kinds[] = {
        {"Rifle", true, true, true, firearm},
        {"Pistol", true, true, false, firearm},
        {"PickupGun", true, true, true, firearm},
        {"Shotgun", true, true, true, {"Fire", "Reload", "Neutral", "Pump"}},
        {"Sniper", true, true, true, firearm},
        {"SMG", true, true, true, firearm},
        {"Bow", true, false, true, {"Pull", "Fire", "Ready"}},
        {"Knife", false, false, false, {"MeleeSwingLeft", "MeleeSwingRight", "Ready"}},
        {"Grenade", false, false, false, {"Pull", "Fire", "Ready"}},
        {"Injector", false, false, false, {"Injection", "Ready"}},
    };
    for (const Kind& k : kinds) {
      std::string kind = k.name;
      SCOPED_TRACE(kind);
      std::vector<std::string> errors;
      eng::GameObject* tmpl = library.Prefab("WeaponModel" + kind, &errors);
      ASSERT_NE(tmpl, nullptr) << (errors.empty() ? "" : errors[0]);
      eng::GameObject* model = world.Instantiate(tmpl);
      EXPECT_EQ(model->name, "Model");
      eng::Transform& t = model->transform();
      // A model of several parts, not a box or two: parts per material and some detail.
      size_t triangles = 0;
      auto renderers = model->GetComponentsInChildren<eng::MeshRenderer>(true);
      EXPECT_GE(renderers.size(), 2u);
      for (eng::MeshRenderer* r : renderers)
        triangles += eng::render::FindMesh(r->gameObject()->GetComponent<eng::MeshFilter>()->mesh)
                         ->triangleCount();
      // The sum runs over all renderers of the model. A plain box has 12 triangles, so eight boxes
      // (96) fall short and nine (108) pass.
      EXPECT_GE(triangles, 100u);
      // Comparing the two booleans checks both directions: a rifle without a muzzle fails, and so
      // does a knife that has one.
      EXPECT_EQ(t.Find("Muzzle") != nullptr, k.muzzle);
      EXPECT_EQ(t.Find("ShellEject") != nullptr, k.shell);
      EXPECT_NE(t.Find("GripRight"), nullptr);
      EXPECT_EQ(t.Find("GripLeft") != nullptr, k.twoHanded);
      // The muzzle is the front end of the barrel: nothing of the model reaches past it.
      if (eng::Transform* muzzle = t.Find("Muzzle")) {
        for (eng::MeshRenderer* r : model->GetComponentsInChildren<eng::MeshRenderer>(true)) {
          eng::Transform& part = r->transform();
          const std::string& mesh = r->gameObject()->GetComponent<eng::MeshFilter>()->mesh;
          // A box of unit size reaches half its scale from its centre: at z 0.3 with scale 0.4 it
          // ends at 0.5. Part and muzzle are both measured by local position, so they must hang
          // under the same parent for the comparison to hold.
          float front = part.localPosition().z + 0.5f * std::abs(part.localScale().z);
          // A cylinder is taken to lie along the barrel. Its length runs along its own y and is
          // two units, so the y scale counts in full: at z 0.3 with scale 0.2 it ends at 0.5.
          if (mesh == "Cylinder") {
            // A mesh that is no primitive has no fixed size, so its own bounds give the front. The
            // variable p only receives the primitive's kind and is not used further.
            front = part.localPosition().z + std::abs(part.localScale().y);
          } else if (eng::render::PrimitiveType p; !eng::render::PrimitiveByName(mesh, p)) {
            front = part.localPosition().z +
                    eng::render::FindMesh(mesh)->boundsMax.z * std::abs(part.localScale().z);
          }
          EXPECT_LE(front, muzzle->localPosition().z + 0.02f) << r->gameObject()->name;
        }
      }

      auto* animator = model->GetComponent<eng::Animator>();
      ASSERT_NE(animator, nullptr);
      EXPECT_EQ(animator->controller, "Weapon" + kind);
      eng::anim::ControllerDef def;
      std::vector<std::string> problems;
      // Loading has to succeed and also report no problems; the two are checked separately, since
      // the layers and clips read below come from def.
      ASSERT_TRUE(eng::anim::LoadNamedController(kContent, animator->controller, def, problems));
      EXPECT_TRUE(problems.empty()) << problems.front();
      std::vector<std::string> want = k.states;
      for (const char* s : {"Holster", "SprintBack", "Switch", "SwitchReverse", "IdleForward",
                            "Sprinting", "SprintingReverse"})
        want.emplace_back(s);
      const eng::anim::LayerDef& base = def.layers.at(0);
      for (const std::string& s : want) {
        int i = base.FindState(s);
        // FindState gives a negative index for an unknown name. Stopping here also covers the
        // later lookups of "Sprinting" and of the kind's own states, which cast the index to an
        // unsigned type.
        ASSERT_GE(i, 0) << s;
        // Every state but the held ones is reached by its own trigger from anywhere.
        bool reachable =
            std::any_of(base.anyState.begin(), base.anyState.end(),
                        [&](const eng::anim::TransitionDef& tr) { return tr.to == i; });
        EXPECT_TRUE(reachable) << s;
      }
      // Sprinting holds a looping pose that lowers the model (its bob stays low too). The
      // injector is out only for an injection, never in a run.
      const eng::anim::StateDef& sprint =
          base.states.at(static_cast<size_t>(base.FindState("Sprinting")));
      if (kind != "Injector") {
        // Without a clip the index is negative, and the lookup in def.clips below could not be
        // made.
        ASSERT_GE(sprint.clip, 0) << "no sprint pose";
        EXPECT_TRUE(sprint.loop);
        bool lowered = false;
        for (const eng::anim::Curve& c : def.clips.at(static_cast<size_t>(sprint.clip)).curves) {
          // An empty path means the animated model itself. Curves of its parts are passed over,
          // since moving a part does not lower the weapon.
          if (c.path != "" || c.property != eng::anim::CurveProperty::Position) continue;
          lowered = true;
          // One key that is not below -0.02 is enough to fail: heights of -0.05 and -0.03 pass,
          // while -0.05 followed by 0 does not, because the model would rise back in the middle of
          // the loop.
          for (const eng::anim::Keyframe& key : c.keys) lowered = lowered && key.value.y < -0.02f;
        }
        EXPECT_TRUE(lowered) << "the sprint pose does not lower the model";
      }
      auto hooks = [&](const char* state) {
        return base.states.at(static_cast<size_t>(base.FindState(state))).behaviours;
      };
      if (kind == "Grenade") {
        // The whole list is compared, so a second hook on the state fails as much as a missing
        // one.
        EXPECT_EQ(hooks("Fire"), std::vector<std::string>{"GrenadeStateExit"});
      }
      if (kind == "Injector") {
        EXPECT_EQ(hooks("Injection"), std::vector<std::string>{"InjectionStateExit"});
        EXPECT_GE(def.FindParam("Inject"), 0);
      }
    }
  }
  // Comes after the block, when the world that could read the settings is gone, and before the
  // store itself is destroyed on return. Later tests then find no dangling pointer.
  eng::Prefs::SetCurrent(nullptr);
}

// The player's weapons as the game loads them: each number draws its kind's model, whose
// own animator runs the kind's controller, while the weapon object keeps the sprint
// animator (the model's controller there would reset the object's pose every frame); the
// arms are the inventory's hands.
TEST(PlayerWeaponSet, EachNumberCarriesItsModelAnimatorsAndTheArms) {
  auto store = eng::PrefStore::InMemory();
  eng::Prefs::SetCurrent(store.get());
  {
    eng::World world;
    eng::EngineOptions options;
    eng::EngineContext ctx{world, options, {}, nullptr};
    app::InstallModules(ctx);
    eng::SceneLibrary library(world, kContent);
    std::vector<std::string> errors;
    eng::GameObject* tmpl = library.Prefab("Player", &errors);
    ASSERT_NE(tmpl, nullptr) << (errors.empty() ? "" : errors[0]);
    eng::GameObject* rig = world.Instantiate(tmpl);
    auto* inv = rig->GetComponentInChildren<game::PlayerWeapons>(true);
    ASSERT_NE(inv, nullptr);
    // Numbers 8 and 10 are not in the list, so nothing is checked for them here.
    const std::pair<int, const char*> kinds[] = {
        {1, "Rifle"}, {2, "Pistol"}, {3, "PickupGun"}, {4, "Shotgun"},  {5, "Sniper"},
        {6, "SMG"},   {7, "Bow"},    {9, "Knife"},     {11, "Grenade"}, {12, "Injector"},
    };
    for (const auto& [number, kind] : kinds) {
      SCOPED_TRACE(kind);
      game::WeaponBehavior* w = inv->WeaponAt(number);
      ASSERT_NE(w, nullptr);
      auto* own = w->GetComponent<eng::Animator>();
      ASSERT_NE(own, nullptr);
      EXPECT_EQ(own->controller, "WeaponSprint");
      ASSERT_NE(w->weaponMesh.get(), nullptr);
      auto* modelAnim = w->weaponMesh->GetComponent<eng::Animator>();
      ASSERT_NE(modelAnim, nullptr);
      EXPECT_EQ(modelAnim->controller, std::string("Weapon") + kind);
      // Compares identity, not just the controller's name: of the two animators the weapon must
      // drive the one on its model, not the sprint animator on its own object.
      EXPECT_EQ(w->WeaponAnimatorComponent.get(), modelAnim);
      EXPECT_NE(w->weaponMesh->transform().Find("GripRight"), nullptr);
    }
    // The bow and the grenade draw on different pool entries, and neither uses 0, the index with
    // which a weapon fires rays and needs no pool.
    EXPECT_EQ(inv->WeaponAt(7)->projectilePoolIndex, 1);
    // The grenade is looked up through the inventory's own field, so this also fails if
    // grenadeWeapon points at a slot that holds another weapon.
    EXPECT_EQ(inv->WeaponAt(inv->grenadeWeapon)->projectilePoolIndex, 2);
    game::AnimatorIK* hands = inv->handsIK;
    ASSERT_NE(hands, nullptr);
    auto* arms = hands->GetComponent<eng::Animator>();
    ASSERT_NE(arms, nullptr);
    EXPECT_EQ(arms->controller, "WeaponArms");
    // The bone paths are read from the animator and resolved from its own transform, so renaming a
    // bone in the model without the field, or the reverse, fails here.
    EXPECT_NE(arms->transform().Find(arms->leftHandBone), nullptr);
    EXPECT_NE(arms->transform().Find(arms->rightHandBone), nullptr);
  }
  eng::Prefs::SetCurrent(nullptr);
}

}  // namespace
