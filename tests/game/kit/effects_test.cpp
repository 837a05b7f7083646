// Shot effects: the flash fading, barrel smoke, impacts by surface, marks, tracers and cases
// taken in turn from the pool.
#include <cmath>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "engine/physics/collider.hpp"
#include "engine/physics/rigidbody.hpp"
#include "engine/render/light.hpp"
#include "engine/render/particles.hpp"
#include "engine/render/renderers.hpp"
#include "game/weapons/anim_hooks.hpp"
#include "game/weapons/rocket_launcher.hpp"
#include "tests/game/weapons/weapon_fixture.hpp"
#include "tests/support/test_support.hpp"

namespace weapons_test {
namespace {

// Pool entries the effects use, filled in code the way the pool fills them from templates.
enum : int { kCases = 1, kStone, kFlesh, kDirt, kMetal, kMarks, kScratches, kTracers, kEntries };

// Adds a filled object pool and the effects component to the weapon world. The pointers stay null
// until BuildEffects has run, so each test calls it first. Most tests then fire the rifle or call
// the effects directly, and read the result from the pool: which entry moved on, and what became
// of the object it handed out.
class EffectsWorld : public WeaponWorld {
 protected:
  game::OrvObjectPool* pool = nullptr;
  game::WeaponEffects* fx = nullptr;
  eng::Renderer* flash = nullptr;
  eng::Light* light = nullptr;
  eng::ParticleSystem* smoke = nullptr;

  void BuildEffects() {
    Build(false);
    pool = game::OrvObjectPool::instance;
    // The enum starts at 1, so kEntries is 9 and entry 0 exists without being filled here. Fill
    // indexes the registry without a check, so the resize has to come before it.
    pool->objRegistry.resize(kEntries);
    // The sizes given to Fill are repeated in the tests as the point where an entry wraps round: 6
    // for cases, 4 for each burst and 10 for each kind of mark. Change them together. The index
    // stored in a pooled component must be the entry it is filled into.
    Fill(kCases, 6, [&](GameObject* go) {
      go->AddComponent<eng::BoxCollider>()->size = {0.02f, 0.04f, 0.02f};
      go->AddComponent<eng::Rigidbody>()->mass = 0.02f;
      go->AddComponent<game::ShellEjection>()->RBPoolIndex = kCases;
    });
    for (int i : {kStone, kFlesh, kDirt, kMetal})
      Fill(i, 4, [&](GameObject* go) {
        go->AddComponent<eng::ParticleSystem>()->Stop(true);
        go->AddComponent<game::ImpactBurst>()->poolIndex = i;
      });
    for (int i : {kMarks, kScratches})
      Fill(i, 10, [&](GameObject* go) {
        go->AddComponent<eng::Decal>();
        go->AddComponent<game::FadeOutDecals>()->poolIndex = i;
      });
    Fill(kTracers, 5, [&](GameObject* go) {
      go->AddComponent<eng::LineRenderer>();
      go->AddComponent<game::TracerStreak>()->poolIndex = kTracers;
    });
    fx = weapons->gameObject()->AddComponent<game::WeaponEffects>();
    // Wood is left out on purpose of the case table in the surface test, which uses it as a tag
    // with no entry of its own.
    fx->surfaces = {{"Stone", kStone, "impact_stone"},
                    {"Flesh", kFlesh, "impact_flesh"},
                    {"Dirt", kDirt, "impact_dirt"},
                    {"Metal", kMetal, "impact_metal"}};
    fx->bulletMarkPoolIndex = kMarks;
    fx->meleeMarkPoolIndex = kScratches;
    fx->tracerPoolIndex = kTracers;
    rifle->WeaponEffectsComponent = fx;
    rifle->spawnShell = true;
    rifle->shellRBPoolIndex = kCases;
    rifle->tracerDist = 40;

    GameObject* muzzle = world.CreateObject("Muzzle", &rifle->transform());
    GameObject* quad = world.CreateObject("Flash", &muzzle->transform());
    flash = quad->AddComponent<eng::MeshRenderer>();
    flash->material().SetColor("_TintColor", eng::Color(1, 1, 1, 0));
    flash->SetEnabled(false);
    light = world.CreateObject("Light", &muzzle->transform())->AddComponent<eng::Light>();
    light->SetEnabled(false);
    smoke = world.CreateObject("Smoke", &muzzle->transform())->AddComponent<eng::ParticleSystem>();
    smoke->Stop(true);  // added live, so it woke playing
    // The flash test counts on this number: it expects exactly 6 particles after one shot.
    smoke->emissionRate = 6;
    smoke->material().SetColor("_TintColor", eng::Color(1, 1, 1, 0));
    rifle->muzzleFlash = quad;
    rifle->FPmuzzleRenderer = flash;
    rifle->muzzleLightComponent = light;
    rifle->muzzleSmokeParticles = smoke->gameObject();
    rifle->muzzleSmokeComponent = smoke;
    // Comes last, once the rifle has all its effect parts, so that no test starts on a half-wired
    // weapon.
    Settle();
  }

  // Puts size objects into one pool entry, each built by make and parented to the pool. The index
  // must lie inside the resized registry.
  template <class Make>
  void Fill(int index, int size, Make make) {
    game::PoolEntry& e = pool->objRegistry[static_cast<size_t>(index)];
    for (int i = 0; i < size; ++i) {
      GameObject* go = world.CreateObject("Pooled", &pool->transform());
      make(go);
      // Switched off only after make has run, so components are added to a live object. That is
      // why the burst's maker stops its particle system itself: it would otherwise have started
      // playing.
      go->SetActive(false);
      e.pooledObjs.emplace_back(go);
    }
    e.poolSize = size;
  }

  // The box is 1 deep and centred on z = 12 by default, so its near face is at 11.5, well inside
  // the tracer distance of 40. The position is set after creation, so physics is synced by hand
  // for a shot to meet the wall where it now stands.
  GameObject* Wall(const std::string& tag, vec3 at = {0, 0.9f, 12}) {
    GameObject* wall = world.CreateObject("Wall");
    wall->transform().setPosition(at);
    wall->tag = tag;
    wall->AddComponent<eng::BoxCollider>()->size = {30, 30, 1};
    phys->SyncTransforms();
    return wall;
  }

  // The index the entry will hand out next. The object just taken is therefore at Next - 1, as
  // long as the entry has not wrapped back to 0.
  int Next(int index) const { return pool->objRegistry[static_cast<size_t>(index)].nextActive; }

  // Holds the trigger for a single frame. The release gets no frame of its own, so a test sees the
  // state straight after the shot.
  void Shoot() {
    Hold(true);
    Run(1);
    Hold(false);
  }
};

TEST_F(EffectsWorld, TheFlashFadesOutAndTheLightGoesOutAfterItsDelay) {
  BuildEffects();
  // 0.45 at 6.5 a second lasts 0.069 s: still on at 0.06, gone by 0.07.
  struct Case {
    float seconds;
    bool on;
  };
  for (const Case& c : {Case{0.06f, true}, Case{0.07f, false}}) {
    SCOPED_TRACE(c.seconds);
    rifle->muzzleRendererComponent = flash;
    rifle->muzzleFlashReduction = 6.5f;
    rifle->muzzleFlashColor.a = 0.45f;
    flash->SetEnabled(true);
    // The step count is rounded because the float quotient may fall just under a whole number, and
    // a plain cast would then lose a step. Six steps leave 0.45 - 0.39 = 0.06 of alpha, so the
    // flash is on; the seventh would take it to -0.005, so it is held at 0 and switched off.
    for (int i = 0; i < static_cast<int>(std::lround(c.seconds / 0.01f)); ++i)
      rifle->FadeFlash(0.01f);
    EXPECT_EQ(flash->enabled(), c.on);
    EXPECT_NEAR(flash->material().GetColor("_TintColor").a,
                std::max(0.0f, 0.45f - 6.5f * c.seconds), 1e-4f);
  }

  // A real shot: intensity 8, held for the delay, then 100 a second takes 0.08 s more.
  Shoot();
  ASSERT_TRUE(light->enabled());
  EXPECT_FLOAT_EQ(light->intensity, 8);
  EXPECT_TRUE(flash->enabled());
  // All six are there after one frame, so they come as a burst: a steady flow of 6 a second would
  // not have made one yet.
  EXPECT_EQ(smoke->particleCount(), 6);
  // Halfway through the fade the light still has 8 - 100 * 0.04 = 4. The second run covers the
  // other 0.04 s, with two frames to spare for time passing in whole frames.
  RunSeconds(rifle->muzzleLightDelay + 0.04f);
  EXPECT_TRUE(light->enabled());
  RunSeconds(0.04f + 2.0f / 60);
  EXPECT_FALSE(light->enabled());
}

TEST_F(EffectsWorld, UnderWaterTheFlashTakesTheWaterColourWithoutLightOrSmoke) {
  BuildEffects();
  weapons->waterMuzzleFlashColor = eng::Color(0.1f, 0.4f, 0.7f, 1);
  walker->holdingBreath = true;
  rifle->muzzleRendererComponent = flash;
  // Started directly instead of through a shot. The checks follow without a frame between, so they
  // see what the coroutine does before its first wait.
  rifle->StartCoroutine(rifle->MuzzFlash(), "MuzzFlash");
  eng::Color c = flash->material().GetColor("_TintColor");
  EXPECT_FLOAT_EQ(c.r, 0.1f);
  EXPECT_FLOAT_EQ(c.g, 0.4f);
  EXPECT_FLOAT_EQ(c.b, 0.7f);
  // The alpha does not come from the water colour, which has 1 here; it has to fall in the flash's
  // own range of 0.4 to 0.5.
  EXPECT_GE(c.a, 0.4f);
  EXPECT_LE(c.a, 0.5f);
  EXPECT_FALSE(light->enabled());
  EXPECT_EQ(smoke->particleCount(), 0);
}

TEST_F(EffectsWorld, BarrelSmokeStartsWithTheFifthShotAndNotAgainWhileItRuns) {
  BuildEffects();
  auto* barrel = world.CreateObject("Barrel Smoke")->AddComponent<eng::ParticleSystem>();
  barrel->Stop(true);
  rifle->barrelSmokeParticles = barrel->gameObject();
  rifle->barrelSmokeShots = 5;
  rifle->barrelSmokeDuration = 2;
  Hold(true);
  int startedAt = 0;
  float startTime = 0;
  // The limit of 120 frames makes a rifle that stops firing fail the checks below instead of
  // hanging the test. Going on to shot 9 gives a restart the chance to show.
  for (int frame = 0; frame < 120 && rifle->shotsFired < 9; ++frame) {
    Run(1);
    // Only the first frame with smoke is recorded, so startTime can be compared with the value
    // after the later shots.
    if (rifle->barrelSmokeActive && startedAt == 0) {
      startedAt = rifle->shotsFired;
      startTime = rifle->barrelSmokeTime;
    }
  }
  Hold(false);
  EXPECT_EQ(startedAt, 5);
  EXPECT_EQ(rifle->barrelSmokeTime, startTime);  // shots 6 to 9 left it alone
  RunSeconds(0.6f);
  EXPECT_GT(barrel->particleCount(), 0);  // it smokes once the firing stops
  // With the 0.6 s already run this makes 2.6 s since the trigger was released, more than the
  // smoke's duration of 2.
  RunSeconds(2);
  EXPECT_FALSE(rifle->barrelSmokeActive);
}

TEST_F(EffectsWorld, SustainedFireReusesThePoolsAndCreatesNothing) {
  BuildEffects();
  Wall("Stone");
  // More rounds than the 1000 fired, so no reload breaks up the burst.
  rifle->bulletsPerClip = 2000;
  rifle->bulletsLeft = 2000;
  size_t after100 = 0;
  Hold(true);
  while (rifle->shotsFired < 1000) {
    Run(1);
    // The baseline is taken after 100 shots, when the 6 cases and 10 marks have each been round
    // several times. Anything created from then on would be a leak that grows with firing.
    if (rifle->shotsFired == 100 && after100 == 0) after100 = world.objectCount();
    // Seven shares no factor with 6 or 10, so the samples land on changing slots: shots 7, 14 and
    // 21 expect cases 1, 2 and 3, and marks 7, 4 and 1.
    if (rifle->shotsFired % 7 == 0) {
      // Cases and marks are handed out in turn.
      EXPECT_EQ(Next(kCases), rifle->shotsFired % 6) << rifle->shotsFired;
      EXPECT_EQ(Next(kMarks), fx->marksMade % 10);
    }
  }
  Hold(false);
  Run(1);
  EXPECT_EQ(world.objectCount(), after100);
  EXPECT_EQ(fx->marksMade, 1000);
  EXPECT_EQ(fx->tracersMade, 1000);
  EXPECT_EQ(fx->impactsMade, 1000);
  EXPECT_EQ(fx->lastSurface, "Stone");
}

TEST_F(EffectsWorld, TheSurfaceComesFromTheMaterialTypeThenTheTagThenDust) {
  BuildEffects();
  using M = game::MaterialType::MaterialTypeEnum;
  struct Case {
    const char* tag;
    // When false, no MaterialType is added and the material in that row is not used.
    bool hasMaterial;
    M material;
    const char* surface;
    int burstEntry;  // -1: none of ours
  };
  const Case cases[] = {
      {"Untagged", false, M::Plaster, "Dirt", kDirt},  // dust
      {"Stone", false, M::Plaster, "Stone", kStone},   // by tag
      {"Flesh", false, M::Plaster, "Flesh", kFlesh},   // by tag
      {"Companion", false, M::Plaster, "Flesh", kFlesh},
      {"Stone", true, M::Metall, "Metal", kMetal},  // the material wins over the tag
      {"Untagged", true, M::Concrete, "Stone", kStone},
      {"Wood", false, M::Plaster, "Wood", kDirt},  // no wood entry: dust
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.surface);
    GameObject* go = world.CreateObject("Target");
    go->tag = c.tag;
    auto* col = go->AddComponent<eng::BoxCollider>();
    if (c.hasMaterial) go->AddComponent<game::MaterialType>()->TypeOfMaterial = c.material;
    int before = Next(c.burstEntry);
    fx->ImpactEffects(col, {0, 0, 5}, false, false, {0, 0, -1});
    // Name and burst are checked apart because they can differ: Wood keeps its own name but bursts
    // from the dirt entry, while an untagged object gives Dirt for both.
    EXPECT_EQ(fx->lastSurface, c.surface);
    EXPECT_EQ(Next(c.burstEntry), (before + 1) % 4);
  }
}

TEST_F(EffectsWorld, MarksLieOnSolidSurfacesOnlyAndMeleeLeavesScratches) {
  BuildEffects();
  struct Case {
    const char* tag;
    bool trigger, melee;
    int entry;  // -1: no mark
  };
  const Case cases[] = {{"Stone", false, false, kMarks},
                        {"Stone", false, true, kScratches},
                        {"Stone", true, false, -1},
                        {"Flesh", false, false, -1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.tag) + (c.trigger ? " trigger" : "") + (c.melee ? " melee" : ""));
    GameObject* go = world.CreateObject("Target");
    go->tag = c.tag;
    auto* col = go->AddComponent<eng::BoxCollider>();
    col->isTrigger = c.trigger;
    // The hit is filled in by hand, with no ray cast, so the target needs neither a place in the
    // world nor a physics sync.
    eng::RaycastHit hit;
    hit.collider = col;
    hit.point = {0, 1, 5};
    hit.normal = {0, 0, -1};
    int marks = Next(kMarks), scratches = Next(kScratches);
    fx->BulletMarks(hit, c.melee);
    // No modulo is needed: each entry gives out one mark in the whole test, far from its size of
    // 10. Both counters are checked in every case, so a mark from the wrong entry shows too.
    EXPECT_EQ(Next(kMarks), c.entry == kMarks ? marks + 1 : marks);
    EXPECT_EQ(Next(kScratches), c.entry == kScratches ? scratches + 1 : scratches);
    // An entry of -1 must not get past here, as the lookup below would turn it into a huge index.
    if (c.entry < 0) continue;
    // On what was hit, and back in the pool once faded.
    GameObject* mark = pool->objRegistry[static_cast<size_t>(c.entry)]
                           .pooledObjs[static_cast<size_t>(Next(c.entry) - 1)]
                           .get();
    auto* fade = mark->GetComponent<game::FadeOutDecals>();
    EXPECT_EQ(mark->transform().parent(), &go->transform());
    EXPECT_EQ(fade->parentObj.get(), go);
    // Runs a little past both the stay and the fade, so the mark has had time to go back.
    RunSeconds(fade->stayTime + fade->fadeTime + 0.1f);
    EXPECT_FALSE(mark->activeSelf());
    EXPECT_EQ(mark->transform().parent(), &pool->transform());
  }
}

// A wall made by stretching a cube: a mark spun on it must stay a square of its own size, and
// still move with what carries the wall.
TEST_F(EffectsWorld, AMarkOnAStretchedWallKeepsItsShape) {
  BuildEffects();
  GameObject* range = world.CreateObject("Range");
  GameObject* wall = world.CreateObject("Wall", &range->transform());
  wall->tag = "Stone";
  // A mark that took on this scale would be stretched by up to 30 one way and 5 the other, and
  // skewed once spun. Hence the checks below: both of its axes have length 1 and they stay at
  // right angles.
  wall->transform().setLocalScale({30, 5, 1});
  eng::RaycastHit hit;
  hit.collider = wall->AddComponent<eng::BoxCollider>();
  hit.point = {0, 1, -0.5f};
  hit.normal = {0, 0, -1};
  for (int i = 0; i < 4; ++i) fx->BulletMarks(hit, false);
  for (int i = 0; i < 4; ++i) {
    SCOPED_TRACE(i);
    GameObject* mark = pool->objRegistry[kMarks].pooledObjs[static_cast<size_t>(i)].get();
    const eng::Transform& t = mark->transform();
    vec3 r = t.TransformVector({1, 0, 0}), u = t.TransformVector({0, 1, 0});
    EXPECT_NEAR(glm::length(r), 1, 1e-3f);
    EXPECT_NEAR(glm::length(u), 1, 1e-3f);
    EXPECT_NEAR(glm::dot(r, u), 0, 1e-3f);
    EXPECT_EQ(mark->GetComponent<game::FadeOutDecals>()->parentObj.get(), wall);
  }
  // The wall's parent is moved, not the wall. The mark was made at height 1 and must end at 1 + 2
  // = 3.
  range->transform().setPosition({0, 2, 0});
  EXPECT_NEAR(pool->objRegistry[kMarks].pooledObjs[0]->transform().position().y, 3, 0.01f);
}

// The streak trails the round out of the muzzle and is gone once its tail covers the distance.
TEST_F(EffectsWorld, ATracerGrowsOutOfTheMuzzleAndTrailsTheRound) {
  BuildEffects();
  fx->BulletTracers({0, 0, 1}, {0, 1, 0}, 20, 0, false);
  GameObject* tracer = pool->objRegistry[kTracers].pooledObjs[0].get();
  auto* streak = tracer->GetComponent<game::TracerStreak>();
  auto* line = tracer->GetComponent<eng::LineRenderer>();
  // Set after the tracer has started but before a frame runs, so the numbers below do not hang on
  // the component's defaults.
  streak->speed = 100;
  streak->streakLength = 5;
  struct Case {
    float at, tail, head;  // seconds after the shot, where the streak lies along the shot
  };
  // The head is at 100 * t, at most 20, and the tail 5 behind it, at least 0. At 0.03 s that is 3
  // and -2, held at 0; at 0.22 s it is 22, held at 20, and 17. One frame covers about 1.67, which
  // the tolerance of 1.8 allows for.
  const Case cases[] = {{0.03f, 0, 3}, {0.1f, 5, 10}, {0.22f, 17, 20}};
  float t0 = eng::Time::time();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.at);
    while (eng::Time::time() - t0 < c.at - 1e-4f) Run(1);
    // Within a frame's travel of where the round and its trail should be.
    EXPECT_NEAR(line->GetPosition(0).z, c.tail, 1.8f);
    EXPECT_NEAR(line->GetPosition(1).z, c.head, 1.8f);
  }
  // The tail reaches 20 at (20 + 5) / 100 = 0.25 s; this runs to about 0.27.
  RunSeconds(0.05f);
  EXPECT_FALSE(tracer->activeSelf());
}

TEST_F(EffectsWorld, EightPelletsInOneBodyGiveAtMostThreeImpacts) {
  BuildEffects();
  kit_test::Soldier s = MakeSoldier("Target", 2, {0, 0, 5});
  // Enough to live through all eight pellets, so that each one meets the same body.
  s.body->hitPoints = 1e6f;
  rifle->projectileCount = 8;
  rifle->shotSpread = 0;
  rifle->semiAuto = true;
  Shoot();
  EXPECT_EQ(rifle->hitCount, 8);
  // The limit is on effects, not on hits: all eight pellets still count above. A body takes no
  // bullet marks, so those stay at 0.
  EXPECT_EQ(fx->impactsMade, 3);
  EXPECT_EQ(fx->marksMade, 0);
}

TEST_F(EffectsWorld, ATracerRunsItsDistanceAndACaseFliesThenBothGoBack) {
  BuildEffects();
  rifle->semiAuto = true;
  Shoot();
  ASSERT_EQ(fx->tracersMade, 1);
  GameObject* tracer = pool->objRegistry[kTracers].pooledObjs[0].get();
  GameObject* shellObj = pool->objRegistry[kCases].pooledObjs[0].get();
  auto* streak = tracer->GetComponent<game::TracerStreak>();
  EXPECT_FLOAT_EQ(streak->distance(), 40);
  EXPECT_TRUE(tracer->activeSelf());
  ASSERT_TRUE(shellObj->activeSelf());
  EXPECT_EQ(shellObj->transform().parent(), nullptr);  // out in the world
  vec3 start = shellObj->transform().position();
  RunSeconds(0.3f);
  EXPECT_FALSE(tracer->activeSelf());  // 40 units at 250 a second
  EXPECT_GT(glm::distance(shellObj->transform().position(), start), 0.05f);
  RunSeconds(static_cast<float>(rifle->shellDuration));
  EXPECT_FALSE(shellObj->activeSelf());

  // Under water the tracer takes the swimming distance.
  rifle->tracerSwimDist = 4;
  walker->holdingBreath = true;
  // This tracer takes object 1 although object 0 is free again, because the entry hands its
  // objects out in turn.
  fx->BulletTracers({0, 0, 1}, {0, 1, 0}, rifle->tracerDist, rifle->tracerSwimDist, true);
  EXPECT_FLOAT_EQ(
      pool->objRegistry[kTracers].pooledObjs[1]->GetComponent<game::TracerStreak>()->distance(), 4);
}

}  // namespace
}  // namespace weapons_test

namespace effects_check_test {
namespace {

using nlohmann::json;

TEST(EffectsContentCheck, NamesFileObjectAndFieldOfEachBrokenPiece) {
  // Each component type named in the JSON below is registered here, since this test uses neither
  // the fixture nor InstallModules.
  eng::Register<game::WeaponBehavior>();
  eng::Register<game::WeaponEffects>();
  eng::Register<game::OrvObjectPool>();
  eng::Register<game::RocketLauncher>();
  eng::Register<game::MissileAddForce>();
  eng::Register<game::ExplosiveObject>();
  eng::Register<eng::Rigidbody>();
  eng::Register<eng::MeshRenderer>();
  json body = {{"type", "Rigidbody"}};
  json boom = {{"type", "ExplosiveObject"}};
  json missile = {{"type", "MissileAddForce"}};
  // The missile doubles as the launch point, as the good case only needs a reference that leads to
  // an existing object.
  json launcher = {{"type", "RocketLauncher"},
                   {"missile", {{"ref", "Level/Missile"}}},
                   {"spawnPoint", {{"ref", "Level/Missile"}}}};
  json tinted = {
      {"type", "MeshRenderer"},
      {"material", {{"shader", "Additive"}, {"colors", {{"_TintColor", {1, 1, 1, 0}}}}}}};
  json plain = {{"type", "MeshRenderer"}, {"material", {{"shader", "Additive"}}}};
  // A single empty entry, so index 0 exists and the tracer index of 3 in a case below points past
  // the end.
  json pool = {{"type", "OrvObjectPool"}, {"objRegistry", json::array({json::object()})}};
  struct Case {
    const char* name;
    std::vector<json> levelComponents;  // on the level object
    std::vector<json> missileComponents;
    json flashRenderer;
    const char* expected;  // "" = no problem
  };
  // Each broken case has one fault only, so exactly one problem is expected from it. The cases
  // without a missile also leave out the launcher, whose reference would otherwise lead nowhere
  // and add a second one.
  const Case cases[] = {
      {"good", {pool, launcher}, {body, boom, missile}, tinted, ""},
      {"no body", {pool}, {boom, missile}, tinted, "\"Level/Missile\": MissileAddForce.rb"},
      {"no explosive", {pool}, {body, missile}, tinted, "MissileAddForce.ExplosiveObjectComponent"},
      {"no launch point",
       {pool, {{"type", "RocketLauncher"}, {"missile", {{"ref", "Level/Missile"}}}}},
       {body, boom, missile},
       tinted,
       "RocketLauncher.spawnPoint"},
      {"no pool entry",
       {pool, {{"type", "WeaponEffects"}, {"tracerPoolIndex", 3}}},
       {},
       tinted,
       "WeaponEffects.tracerPoolIndex: pool entry 3"},
      {"no tint", {pool}, {}, plain, "\"Level/Gun/Flash\": Renderer.material"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    eng::test::ScratchDir dir;
    std::filesystem::create_directories(dir.path() / "scenes");
    // The gun is in every scene and refers to its Flash child; only that child's renderer changes
    // between cases.
    json gun = {{"name", "Gun"},
                {"components",
                 {{{"type", "WeaponBehavior"}, {"muzzleFlash", {{"ref", "Level/Gun/Flash"}}}}}},
                {"children", {{{"name", "Flash"}, {"components", {c.flashRenderer}}}}}};
    json children = {gun};
    if (!c.missileComponents.empty())
      children.push_back({{"name", "Missile"}, {"components", c.missileComponents}});
    json scene = {
        {"format", "strikeline-scene"},
        {"version", 1},
        {"objects",
         {{{"name", "Level"}, {"components", c.levelComponents}, {"children", children}}}}};
    // The stream is a temporary, so the file is written out and closed at the end of this
    // statement, before the check reads it.
    std::ofstream(dir.path() / "scenes/Test.scene.json") << scene.dump();
    std::vector<std::string> problems = game::CheckEffectsContent(dir.path());
    std::string all;
    for (const std::string& p : problems) all += p + "\n";
    if (!*c.expected) {
      EXPECT_TRUE(problems.empty()) << all;
      continue;
    }
    // Fatal, because the lines below read problems[0]. Asking for exactly one also catches a fault
    // that is reported twice or sets off others.
    ASSERT_EQ(problems.size(), 1u) << all;
    EXPECT_NE(problems[0].find("Test.scene.json"), std::string::npos) << problems[0];
    EXPECT_NE(problems[0].find(c.expected), std::string::npos) << problems[0];
  }
}

}  // namespace
}  // namespace effects_check_test
