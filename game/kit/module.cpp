/*
 * Registers the kit's component types with the engine, then fills the context's summary with named
 * callbacks that return JSON. The callbacks capture nothing: each one looks up the player, the
 * soldiers or static counters when it is called, so its values are those of that moment and no
 * pointer into a scene is held between calls. Entries that need the player give JSON null when
 * there is none, which keeps "no player" apart from a true zero or false.
 */
#include "game/kit/module.hpp"

#include <nlohmann/json.hpp>

#include "engine/core/world.hpp"
#include "engine/prefs/pref_store.hpp"
#include "engine/scene/scene_library.hpp"
#include "engine/ui/ui.hpp"
#include "game/kit/camera_rig.hpp"
#include "game/kit/damage.hpp"
#include "game/kit/damage_indicator.hpp"
#include "game/kit/effects.hpp"
#include "game/kit/fps_player.hpp"
#include "game/kit/movement_pieces.hpp"
#include "game/kit/npc.hpp"
#include "game/kit/object_pool.hpp"
#include "game/kit/player_weapons.hpp"
#include "game/kit/ui_glue.hpp"
#include "game/kit/walker.hpp"
#include "game/match/game_stat.hpp"
#include "game/mission/mission_hud.hpp"
#include "game/state/game_configuration.hpp"
#include "game/weapons/rocket_launcher.hpp"

namespace game::kit {

void Install(eng::EngineContext& ctx) {
  eng::Register<FPSPlayer>();
  eng::Register<FPSRigidBodyWalker>();
  eng::Register<PlayerWeapons>();
  eng::Register<Ironsights>();
  eng::Register<CameraControl>();
  eng::Register<CamAndWeapAnims>();
  eng::Register<WeaponPivot>();
  eng::Register<GunSway>();
  eng::Register<PlayerCharacter>();
  eng::Register<WeaponEffects>();
  eng::Register<CharacterDamage>();
  eng::Register<LocationDamage>();
  eng::Register<AI>();
  eng::Register<NPCAttack>();
  eng::Register<NPCRegistry>();
  eng::Register<WaypointGroup>();
  eng::Register<LeanColliderDamage>();
  eng::Register<DamageIndicator>();
  eng::Register<OrvObjectPool>();
  eng::Register<TempAudioTimer>();
  eng::Register<ArrowObject>();
  eng::Register<GrenadeObject>();
  eng::Register<ShellEjection>();
  eng::Register<ImpactBurst>();
  eng::Register<FadeOutDecals>();
  eng::Register<TracerStreak>();
  eng::Register<RocketLauncher>();
  eng::Register<MissileAddForce>();
  // The check is handed over as a function and not called here; SceneLibrary decides when it runs.
  eng::SceneLibrary::AddContentCheck(CheckEffectsContent);
  eng::Register<BreakableObject>();
  eng::Register<ExplosiveObject>();
  eng::Register<MineExplosion>();
  eng::Register<AppleFall>();
  eng::Register<WeaponPickup>();
  eng::Register<AmmoText>();
  eng::Register<Footsteps>();
  eng::Register<MovingPlatform>();
  eng::Register<MovingElevator>();
  eng::Register<WaterZone>();
  eng::Register<Ladder>();

  // The player's own tally of the run, for the headless summary line.
  ctx.summary["kills"] = [] { return nlohmann::json(GameStat::playerPoints); };
  // Without a live EnemyCounter this reads 0, not null.
  ctx.summary["head_shots"] = [] {
    return nlohmann::json(EnemyCounter::instance ? EnemyCounter::instance->HeadSHotCOunter : 0);
  };
  ctx.summary["cash"] = [] { return nlohmann::json(GameConfiguration::getTotalCash()); };
  ctx.summary["crosshair"] = [] {
    FPSPlayer* p = FPSPlayer::Find();
    return p ? nlohmann::json(kit::GetSprite(p->crosshairUiImage)) : nlohmann::json(nullptr);
  };
  // Null means there is no player or no crosshair image. False is kept for an image that exists
  // but is disabled or sits on an inactive object.
  ctx.summary["crosshair_shown"] = [] {
    FPSPlayer* p = FPSPlayer::Find();
    eng::ui::Image* img = p ? p->crosshairUiImage.get() : nullptr;
    return img ? nlohmann::json(img->isActiveAndEnabled()) : nlohmann::json(nullptr);
  };
  // The walker is looked up on the player's own object and not through FPSWalkerComponent, so the
  // entry does not depend on that link being filled in.
  ctx.summary["walker"] = [] {
    FPSPlayer* p = FPSPlayer::Find();
    FPSRigidBodyWalker* w = p ? p->GetComponent<FPSRigidBodyWalker>() : nullptr;
    if (!w) return nlohmann::json(nullptr);
    // Made an object from the start: a default json value is null, and a run without strides or
    // without a Footsteps component should still print {}.
    nlohmann::json footsteps = nlohmann::json::object();
    if (Footsteps* f = eng::World::get().FindObjectOfType<Footsteps>())
      for (const auto& [tag, n] : f->stepsByTag) footsteps[tag] = n;
    return nlohmann::json{{"stance", w->Stance()},
                          {"grounded", w->grounded},
                          {"steps_climbed", w->stepsClimbed},
                          {"jumps", w->jumps},
                          {"landings", w->landings},
                          {"fall_damage", w->fallDamageDealt},
                          {"swim_seconds", w->swimSeconds},
                          {"rode_platform", w->rodePlatform},
                          {"footsteps", footsteps}};
  };
  // The soldiers: how many live, idle off the mesh or fight now, and their shots so far.
  ctx.summary["npcs"] = [] {
    // These three are counted afresh on each call, from the soldiers in the scene now.
    int alive = 0, offMesh = 0, attacking = 0;
    for (AI* ai : eng::World::get().FindObjectsOfType<AI>()) {
      // A soldier with no CharacterDamage link cannot be seen as dead here, so he counts as alive.
      if (ai->CharacterDamageComponent && ai->CharacterDamageComponent->isDead) continue;
      ++alive;
      // Both tallies come after the dead check and so cover the living only. The two tests are
      // separate, and nothing here stops one soldier from adding to both.
      offMesh += ai->offMesh();
      attacking += ai->attacking();
    }
    // The last three figures are static totals of NPCAttack. Unlike the counts above, they are not
    // tied to the soldiers found by this loop.
    return nlohmann::json{{"alive", alive},
                          {"off_mesh", offMesh},
                          {"attacking", attacking},
                          {"shots", NPCAttack::totalShots},
                          {"hits_on_player", NPCAttack::hitsOnPlayer},
                          {"damage_on_player", NPCAttack::damageOnPlayer}};
  };
  // Scene objects alive now: flat under sustained fire once the pools are warm.
  ctx.summary["objects"] = [] { return nlohmann::json(eng::World::get().objectCount()); };
  // Goes through the player's link and does not search the scene, so null also covers a player
  // whose WeaponEffects link is not set.
  ctx.summary["effects"] = [] {
    FPSPlayer* p = FPSPlayer::Find();
    WeaponEffects* fx = p ? p->WeaponEffectsComponent.get() : nullptr;
    if (!fx) return nlohmann::json(nullptr);
    return nlohmann::json{{"impacts", fx->impactsMade},
                          {"marks", fx->marksMade},
                          {"tracers", fx->tracersMade},
                          {"last_surface", fx->lastSurface}};
  };
  // These are static counters, so the entry needs no player and is never null.
  ctx.summary["rockets"] = [] {
    return nlohmann::json{{"launched", RocketLauncher::launched},
                          {"exploded", MissileAddForce::exploded},
                          {"spent", RocketLauncher::spent}};
  };
  // The value goes out unrounded. IsDeadAt draws the line at 1, so a reading of 0.4 is a dead
  // player although it is above zero.
  ctx.summary["player_hit_points"] = [] {
    FPSPlayer* p = FPSPlayer::Find();
    return p ? nlohmann::json(p->hitPoints) : nlohmann::json(nullptr);
  };
}

}  // namespace game::kit
