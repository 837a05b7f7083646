/*
 * Loads a scene of the game with its modules into a fresh world, stages a repeatable crowd of
 * soldiers before its camera and times the frames. After two start-up frames have given it a main
 * camera, it runs each quality level, then alternates skinned and rigid frames to find the cost of
 * skinning, and ends with texture memory. Preferences live in memory and files in a temporary
 * directory, so a run leaves the player's data alone. A failed step sets a code that makes later
 * steps skip, while the clean-up at the end still runs.
 */
#include "bench/render/scene_case.hpp"

#include <sched.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>

#include "app/modules.hpp"
#include "engine/anim/animator.hpp"
#include "engine/core/module.hpp"
#include "engine/core/time.hpp"
#include "engine/core/world.hpp"
#include "engine/platform/application.hpp"
#include "engine/platform/log.hpp"
#include "engine/prefs/pref_store.hpp"
#include "engine/render/gl_device.hpp"
#include "engine/render/quality.hpp"
#include "engine/render/render_system.hpp"
#include "engine/render/renderers.hpp"
#include "engine/scene/scene_manager.hpp"

using namespace eng;

namespace {

namespace fs = std::filesystem;

// Milliseconds; both stay 0 when there was nothing to summarise.
struct Figures {
  double median = 0, p99 = 0;
};

// Takes its own copy, so sorting leaves the caller's list in frame order. Of 300 times the median
// is entry 150 and the 99th percentile entry 297; with fewer than 100 the latter is simply the
// slowest frame.
Figures Summarise(std::vector<double> ms) {
  std::sort(ms.begin(), ms.end());
  if (ms.empty()) return {};
  return {ms[ms.size() / 2], ms[std::min(ms.size() - 1, ms.size() * 99 / 100)]};
}

// The verdict goes into the printed text alone: a missed goal doesn't change the exit code.
const char* Met(bool ok) {
  return ok ? "met" : "NOT met";
}

// CPU time of the whole process (llvmpipe's threads included): the work a frame costs,
// which a loaded machine inflates far less than the wall clock.
double CpuMs() {
  timespec ts{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
  // Seconds and nanoseconds are joined into milliseconds: 2 s and 500,000,000 ns give 2500. The
  // starting point has no meaning here, so callers use the difference of two readings.
  return 1e3 * double(ts.tv_sec) + 1e-6 * double(ts.tv_nsec);
}

// Counts the cores this process may use, which can be fewer than the machine has when it was
// started with a restricted set. If that set can't be read, the number of cores online stands in.
int CoresToRunOn() {
  cpu_set_t set;
  CPU_ZERO(&set);
  if (sched_getaffinity(0, sizeof set, &set) != 0) return int(sysconf(_SC_NPROCESSORS_ONLN));
  return CPU_COUNT(&set);
}

// Soldiers that stand where the camera sees them and play their controller's clips (half
// walk, half aim and fire) with nothing of their AI left to move, shoot or kill them, so
// every frame of a run draws the same crowd.
struct Soldier {
  GameObject* root = nullptr;
  // May be null; the soldier then keeps whatever pose it has.
  Animator* animator = nullptr;
  // Entry k here and entry k in rigid are the same mesh, and ShowSkinned relies on that pairing.
  std::vector<SkinnedMeshRenderer*> skinned;
  std::vector<GameObject*> rigid;  // the same meshes unskinned, in the bind pose
};

// Looks the components up by type name. One that is absent or isn't a Behaviour fails the cast and
// is passed over. They are disabled, not removed, and children aren't searched.
void Quieten(GameObject* go) {
  for (const char* type : {"AI", "NPCAttack", "CustomAIController", "NavMeshAgent", "RandomDrop"})
    if (auto* b = dynamic_cast<Behaviour*>(go->GetComponent(type))) b->SetEnabled(false);
}

// Uses the soldiers the scene already has, adds prefabs up to count and switches off any surplus.
// The result can be shorter than count when a prefab is missing, so callers should go by its size.
std::vector<Soldier> StageSoldiers(World& world, SceneLibrary& lib, int count, const vec3& eye,
                                   const vec3& ahead) {
  std::vector<GameObject*> roots;
  for (SkinnedMeshRenderer* r : world.FindObjectsOfType<SkinnedMeshRenderer>()) {
    // Climbs from the mesh to the nearest object with an Animator, or to the root if there is
    // none. A soldier with several skinned meshes is reached several times, hence the search for
    // duplicates below.
    GameObject* top = r->gameObject();
    while (top->transform().parent() && !top->GetComponent<Animator>())
      top = top->transform().parent()->gameObject();
    // The player's own arms and weapons are not soldiers.
    if (top->GetComponent("AI") && std::find(roots.begin(), roots.end(), top) == roots.end())
      roots.push_back(top);
  }
  // Starts at the number already found: with 5 in the scene and a count of 12, seven are made, the
  // two prefabs taking turns.
  for (int i = int(roots.size()); i < count; ++i) {
    GameObject* prefab = lib.Prefab(i % 2 ? "SoldierTeam" : "SoldierEnemy");
    if (!prefab) break;
    roots.push_back(world.Instantiate(prefab, vec3(0), quat(1, 0, 0, 0)));
  }
  // Only the heading counts, so a camera that looks down doesn't place soldiers underground. It
  // must not look straight up or down, which would leave a zero vector to normalise.
  const vec3 fwd = glm::normalize(vec3(ahead.x, 0, ahead.z));
  const vec3 side = glm::cross(vec3(0, 1, 0), fwd);
  std::vector<Soldier> out;
  for (int i = 0; i < int(roots.size()); ++i) {
    GameObject* go = roots[size_t(i)];
    if (i >= count) {
      go->SetActive(false);
      continue;
    }
    Quieten(go);
    // Two rows of six, 6 to 12 m ahead, facing the camera.
    const vec3 at = vec3(eye.x, 0, eye.z) + fwd * (6.0f + 6.0f * float(i / 6)) +
                    side * (2.2f * float(i % 6) - 5.5f);
    // In glm's right-handed default, quatLookAt turns -z towards the given direction. The half
    // turn about y then brings the model's +z there, which is back towards the camera. As for the
    // place, soldier 8 stands 12 m ahead and 2 * 2.2 - 5.5 = -1.1 m to the side.
    go->transform().SetPositionAndRotation(
        at,
        glm::quatLookAt(-fwd, vec3(0, 1, 0)) * glm::angleAxis(glm::radians(180.0f), vec3(0, 1, 0)));
    Soldier s;
    s.root = go;
    s.animator = go->GetComponent<Animator>();
    if (s.animator) s.animator->SetInteger("AnimState", i % 2 ? 2 : 3);
    for (SkinnedMeshRenderer* r : go->GetComponentsInChildren<SkinnedMeshRenderer>()) {
      s.skinned.push_back(r);
      // The copy is an object of its own, not a child of the soldier, so it doesn't follow by
      // itself; ShowSkinned places it. It shares mesh, material and layer with the original and
      // stays hidden until asked for.
      GameObject* copy = world.CreateObject("RigidSoldier");
      copy->layer = r->gameObject()->layer;
      copy->AddComponent<MeshFilter>()->SetMesh(r->sharedMesh());
      copy->AddComponent<MeshRenderer>()->SetSharedMaterial(r->drawnMaterial());
      copy->SetActive(false);
      s.rigid.push_back(copy);
    }
    out.push_back(s);
  }
  return out;
}

// Switches the skinned renderer and not the soldier's object, so the Animator isn't turned off
// with it in the rigid frames. That keeps the cost of animation from being counted as skinning.
void ShowSkinned(std::vector<Soldier>& soldiers, bool skinned) {
  for (Soldier& s : soldiers)
    for (size_t k = 0; k < s.skinned.size(); ++k) {
      SkinnedMeshRenderer* r = s.skinned[k];
      r->SetEnabled(skinned);
      GameObject* copy = s.rigid[k];
      copy->SetActive(!skinned);
      if (!skinned) {
        // Copied again for each rigid frame, as the animation may have moved the renderer. The
        // copy has no parent, so the world scale can be set as its local scale.
        copy->transform().SetPositionAndRotation(r->transform().position(),
                                                 r->transform().rotation());
        copy->transform().setLocalScale(r->transform().lossyScale());
      }
    }
}

}  // namespace

// Returns 0 when the case ran or there was no GL context to run it with, and 2 when the modules,
// the scene or its camera failed.
int RunSceneCase(const SceneCase& c) {
  if (!std::getenv("SDL_VIDEODRIVER")) setenv("SDL_VIDEODRIVER", "offscreen", 1);
  InitLogging({}, "off", false);
  std::string base = "strikeline-bench-render-";
  // The process number keeps runs at the same time out of each other's directory.
  base += std::to_string(getpid());
  const fs::path dataDir = fs::temp_directory_path() / base;
  fs::create_directories(dataDir);
  int code = 0;
  {
    // Declared before the world and so destroyed after it. Prefs gets a bare pointer, which is
    // taken back before this scope ends.
    std::unique_ptr<PrefStore> store = PrefStore::InMemory();
    Prefs::SetCurrent(store.get());
    // Tests for the prefix; the digits after its 11 letters give the number, so Environment3
    // stores 3. The values must be in place before the scene loads.
    if (c.scene.rfind("Environment", 0) == 0) {
      store->SetInt("SelectMode", 1);
      store->SetString("InfiniteMode", "No");
      store->SetInt("SelectedEnvironment", std::atoi(c.scene.c_str() + 11));
    }
    World world;
    EngineOptions options;
    options.headless = false;
    options.contentDir = STRIKELINE_CONTENT_DIR;
    options.dataDir = dataDir.string();
    options.windowWidth = c.width;
    options.windowHeight = c.height;
    EngineContext ctx{world, options, {}, nullptr};
    std::string error;
    if (!scene::Install(ctx, error)) {
      std::fprintf(stderr, "render_bench: %s\n", error.c_str());
      code = 2;
    }
    if (code == 0) {
      app::InstallModules(ctx);
      if (!app::CreateWindowBackend(ctx, error)) {
        std::printf("render_bench: no GL context (%s): nothing measured\n", error.c_str());
        // Marks a machine without GL: the later steps are skipped, but the program ends with 0,
        // not as a failure.
        code = -1;
      }
    }
    // Null after an earlier failure; the tests of code below keep it from being used then.
    SceneLibrary* lib = code == 0 ? &world.GetSystem<SceneSystem>()->library() : nullptr;
    const auto load0 = std::chrono::steady_clock::now();
    if (code == 0 && !world.LoadSceneNow(c.scene, lib->IndexOf(c.scene))) {
      std::fprintf(stderr, "render_bench: the scene %s did not load\n", c.scene.c_str());
      code = 2;
    }
    if (code == 0)
      code = [&] {
        auto* rs = world.GetSystem<render::RenderSystem>();
        // Null for another kind of device, in which case the texture figures are left out.
        auto* gl = dynamic_cast<render::GlDevice*>(&rs->device());
        auto frame = [&] {
          auto t0 = std::chrono::steady_clock::now();
          ctx.backend->PumpEvents();
          world.Frame(1.0f / 60);
          ctx.backend->Present();
          // Software GL may defer drawing past the swap of an offscreen surface: wait for it.
          rs->device().Finish();
          return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0)
              .count();
        };
        const double loadMs =
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - load0)
                .count();
        Application::setTargetFrameRate(0);
        const double firstMs = frame();  // Start: the player is placed and its camera is live
        const double secondMs = frame();
        Camera* cam = Camera::main();
        if (!cam) {
          std::fprintf(stderr, "render_bench: %s has no main camera\n", c.scene.c_str());
          // Leaves just this lambda, so the backend and the directory are still cleaned up.
          return 2;
        }
        std::vector<Soldier> soldiers = StageSoldiers(
            world, *lib, c.soldiers, cam->transform().position(), cam->transform().forward());
        // Set a second time because the scene's own scripts have run since and could have chosen a
        // frame limit, whose waiting would end up in the times.
        Application::setTargetFrameRate(0);
        // Profiling aid: root objects named in RENDER_BENCH_HIDE (comma separated) are left out.
        if (const char* hide = std::getenv("RENDER_BENCH_HIDE")) {
          // Commas on both sides make whole names match: hiding "Sun" leaves "Sunset" alone.
          // Spaces in the list count as part of a name.
          const std::string names = std::string(",") + hide + ",";
          for (GameObject* root : world.roots())
            if (names.find("," + root->name + ",") != std::string::npos) root->SetActive(false);
        }
        if (std::getenv("RENDER_BENCH_LIST"))
          for (GameObject* root : world.roots())
            if (root->activeSelf()) std::printf("  root: %s\n", root->name.c_str());
        size_t joints = 0, vertices = 0;
        for (const Soldier& s : soldiers)
          for (SkinnedMeshRenderer* r : s.skinned)
            if (auto m = r->sharedMesh()) {
              vertices += m->positions.size();
              joints += m->skin ? m->skin->joints.size() : 0;
            }
        const int cores = CoresToRunOn();
        // With one or two cores the goal for the median is 8 ms instead of 4, since software
        // rendering has fewer threads to share the work.
        const double goal = cores <= 2 ? 8.0 : 4.0;
        const char* lp = std::getenv("LP_NUM_THREADS");
        std::printf(
            "render_bench %s: %dx%d, the scene as the game loads it (its player, weapon and match "
            "HUD), %zu animated soldiers (%zu vertices, %zu joints in all); %d frames after %d "
            "warm-up; %d cores%s%s\n",
            c.scene.c_str(), c.width, c.height, soldiers.size(), vertices, joints, c.frames,
            c.warmup, cores, lp ? ", LP_NUM_THREADS=" : "", lp ? lp : "");
        std::printf(
            "  scene load %.1f ms; first frame after it %.1f ms [%s: goal <= 30 ms], the second "
            "%.1f ms\n",
            loadMs, firstMs, Met(firstMs <= 30), secondMs);
        std::printf("  (goal per level: median <= %.0f ms on %s, p99 <= 2x median)\n", goal,
                    cores <= 2 ? "2 cores" : "all cores");
        for (int level : c.levels) {
          QualitySettings::SetQualityLevel(level);
          std::vector<double> ms;
          double cpu0 = 0;
          for (int f = 0; f < c.warmup + c.frames; ++f) {
            // Read when the warm-up ends, so the CPU time covers the same frames as the wall times
            // and can be divided by their number.
            if (f == c.warmup) cpu0 = CpuMs();
            const double t = frame();
            if (f >= c.warmup) ms.push_back(t);
          }
          const double cpu = (CpuMs() - cpu0) / c.frames;
          const Figures r = Summarise(ms);
          const render::RenderStats& s = rs->stats();
          std::printf(
              "  quality %d (%s): median %.2f ms [%s], p99 %.2f ms = %.2fx median [%s]; CPU %.1f "
              "ms "
              "a frame; draw calls "
              "%d scene + %d UI; %d cameras; %d triangles; %d lights per object; %d shadow "
              "casters\n",
              level, QualitySettings::names()[size_t(level)].c_str(), r.median,
              Met(r.median <= goal), r.p99, r.p99 / std::max(r.median, 1e-9),
              Met(r.p99 <= 2 * r.median), cpu, s.drawCalls, s.uiDrawCalls, s.cameras, s.triangles,
              s.lights, s.shadowCasters);
        }
        if (!soldiers.empty()) {
          // The same frames with the soldiers skinned and in the bind pose (rigid, instanced),
          // alternating so a busy machine weighs on both alike.
          const int level = c.levels.back();
          QualitySettings::SetQualityLevel(level);
          std::vector<double> rigid, skinned;
          // Even frames are rigid and odd ones skinned; after the doubled warm-up each list
          // receives c.frames times. ShowSkinned runs before frame() starts its clock.
          for (int f = 0; f < 2 * (c.warmup + c.frames); ++f) {
            const bool skin = f % 2 == 1;
            ShowSkinned(soldiers, skin);
            const double t = frame();
            if (f >= 2 * c.warmup) (skin ? skinned : rigid).push_back(t);
          }
          ShowSkinned(soldiers, true);
          const Figures a = Summarise(rigid), b = Summarise(skinned);
          std::printf(
              "  skinning of the %zu soldiers at quality %d: rigid %.2f ms, skinned %.2f ms: %.2f "
              "ms (goal <= 0.5 ms) [%s]\n",
              soldiers.size(), level, a.median, b.median, b.median - a.median,
              Met(b.median - a.median <= 0.5));
          // The CPU share: the joint matrices and bounds every skinned renderer needs a frame.
          std::vector<glm::mat4> m;
          vec3 centre;
          float radius = 0;
          const int reps = 500;
          auto t0 = std::chrono::steady_clock::now();
          for (int i = 0; i < reps; ++i)
            for (Soldier& s : soldiers)
              for (SkinnedMeshRenderer* r : s.skinned) {
                // The matrices come first because this form of WorldBounds takes them as input.
                r->JointMatrices(m);
                r->WorldBounds(m, centre, radius);
              }
          const double cpu =
              std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0)
                  .count() /
              reps;
          std::printf("    of which CPU (joint matrices and bounds): %.3f ms a frame\n", cpu);
        }
        if (gl) {
          const double mb = double(gl->textureBytes) / (1024.0 * 1024.0);
          std::printf(
              "  textures: %d pictures, %.1f MB with their mip levels (goal <= 64 MB) [%s]\n",
              gl->texturesUploaded, mb, Met(mb <= 64));
        }
        // Lets the reader notice a run in which the scene had slowed or stopped its time, and with
        // it the animation.
        std::printf("  time scale during the runs: %.2f\n", double(Time::timeScale()));
        return 0;
      }();
    // The backend goes while the world still exists, and Prefs drops its pointer before the store
    // is destroyed.
    ctx.backend.reset();
    Prefs::SetCurrent(nullptr);
  }
  std::error_code ec;
  // Runs after the scope has closed, when the world that was given this directory is gone. With an
  // error code it doesn't throw, so a directory that can't be removed leaves the result unchanged.
  fs::remove_all(dataDir, ec);
  return code < 0 ? 0 : code;
}
