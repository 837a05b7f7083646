// Aiming down the sights as the player's rig holds each weapon: the sight line of the model
// runs through the middle of the view, so the crosshair, the sights and the shot agree.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "app/modules.hpp"
#include "engine/core/module.hpp"
#include "engine/prefs/pref_store.hpp"
#include "engine/render/camera.hpp"
#include "engine/scene/scene_library.hpp"
#include "game/kit/player_weapons.hpp"
#include "game/weapons/weapon_behavior.hpp"
#include "tests/support/test_support.hpp"

namespace {

const std::filesystem::path kContent =
    std::filesystem::path(STRIKELINE_SOURCE_DIR_PATH) / "content";

// Pixels from the middle of a 720-pixel-high view at the weapon's aiming field of view.
eng::vec2 OffCentre(const eng::Transform& cam, eng::vec3 world, float fovDegrees) {
  eng::vec3 c = cam.InverseTransformPoint(world);
  float scale = 360.0f / std::tan(glm::radians(fovDegrees) * 0.5f);
  return {c.x / c.z * scale, c.y / c.z * scale};
}

TEST(Sights, AimingPutsEachSightLineOnTheCrosshair) {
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
    auto* cam = rig->GetComponentInChildren<eng::Camera>(true);
    ASSERT_NE(inv, nullptr);
    ASSERT_NE(cam, nullptr);
    // Two points on each model's line of sight (model space, from its generator): the rear
    // sight and the front one, or the scope's eyepiece and objective.
    const struct {
      int number;
      const char* kind;
      eng::vec3 rear, front;
    } cases[] = {
        {1, "rifle", {0, 0.07f, -0.06f}, {0, 0.07f, 0.385f}},
        {2, "pistol", {0, 0.046f, -0.025f}, {0, 0.044f, 0.125f}},
        {3, "pickup gun", {0, 0.07f, 0.1f}, {0, 0.07f, 0.55f}},
        {5, "sniper scope", {0, 0.075f, -0.1f}, {0, 0.075f, 0.27f}},
        {6, "smg", {0, 0.058f, -0.06f}, {0, 0.058f, 0.15f}},
    };
    for (const auto& c : cases) {
      SCOPED_TRACE(c.kind);
      game::WeaponBehavior* w = inv->WeaponAt(c.number);
      ASSERT_NE(w, nullptr);
      ASSERT_NE(w->weaponMesh.get(), nullptr);
      // Fully raised, the weapon object sits at its aiming position under the pivot.
      w->transform().setLocalPosition({w->zoomXPosition, w->zoomYPosition, w->zoomZPosition});
      const eng::Transform& model = w->weaponMesh->transform();
      for (eng::vec3 p : {c.rear, c.front}) {
        eng::vec2 off = OffCentre(cam->transform(), model.TransformPoint(p), w->zoomFOV);
        EXPECT_LT(std::abs(off.x), 3.0f) << "sight point at z " << p.z;
        EXPECT_LT(std::abs(off.y), 3.0f) << "sight point at z " << p.z;
      }
    }
  }
  eng::Prefs::SetCurrent(nullptr);
}

}  // namespace
