// render_bench [--quality N] [--frames N] [--width W --height H] [--soldiers N] [--scene S]
// --scene S measures a scene of the game's content instead (Arena, Environment0 ...; see
// scene_case.hpp): per quality level, then the skinning cost and the textures' memory.
// Prints the median, 90th percentile and mean frame time over the measured frames (after a
// warm-up), with the draw calls of a frame, for each quality level asked for; then the
// soldiers' case: the same scene with N (12) walking soldiers of a generated 18-joint mesh,
// drawn rigid (instanced, no skinning) and skinned, and the difference, the skinning cost.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <glm/gtc/matrix_transform.hpp>
#include <numeric>
#include <string>
#include <vector>

#include "bench/render/scene_case.hpp"
#include "engine/core/module.hpp"
#include "engine/input/module.hpp"
#include "engine/platform/application.hpp"
#include "engine/render/camera.hpp"
#include "engine/render/gl_device.hpp"
#include "engine/render/light.hpp"
#include "engine/render/module.hpp"
#include "engine/render/particles.hpp"
#include "engine/render/quality.hpp"
#include "engine/render/render_system.hpp"
#include "engine/render/renderers.hpp"
#include "engine/ui/module.hpp"
#include "engine/ui/ui.hpp"
#include "engine/window/module.hpp"

using namespace eng;

namespace {

// Each call makes a new material, so a caller that wants objects to share one must keep the
// pointer and pass it on, as BuildScene and AddSoldiers do.
render::MaterialPtr Mat(Color c, render::Shader s = render::Shader::Lit) {
  auto m = std::make_shared<render::Material>();
  m->color = c;
  m->shader = s;
  return m;
}

// One point serves as both anchors and as pivot, so the box keeps a fixed size and its own point
// is pinned to the same point of the parent. With anchor {1, 1} and pos {-40, -40} the box's far
// corner sits 40 units inward from the parent's far corner on both axes.
GameObject* UiBox(World& w, const char* name, GameObject* parent, vec2 anchor, vec2 pos, vec2 size,
                  Color color, const char* sprite = "") {
  GameObject* go = w.CreateObject(name, &parent->transform());
  auto* rt = go->AddComponent<ui::RectTransform>();
  rt->anchorMin = rt->anchorMax = rt->pivot = anchor;
  rt->anchoredPosition = pos;
  rt->sizeDelta = size;
  auto* img = go->AddComponent<ui::Image>();
  img->color = color;
  img->sprite = sprite;
  return go;
}

// The text takes no size of its own: its rectangle stretches over the parent box, so centring it
// there centres it on the button or counter.
void Label(World& w, GameObject* parent, const std::string& s, float size) {
  GameObject* go = w.CreateObject("Label", &parent->transform());
  go->AddComponent<ui::RectTransform>()->Stretch();
  auto* t = go->AddComponent<ui::Text>();
  t->text = s;
  t->fontSize = size;
  t->alignment = ui::TextAnchor::MiddleCenter;
}

// A low-poly soldier made of tubes on an 18-joint skeleton (hips, spine, chest, neck, head,
// arms, legs, a rifle in the right hand): about 2,900 vertices, two joints per vertex where
// segments meet.
struct Segment {
  const char* name;
  // Index into kSoldier, or -1 for the root. A parent must stand before its children, because
  // SoldierMesh reads the parent's finished node while it builds the child.
  int parent;
  // Where the joint stands in the whole model's space, not relative to the parent, and the way its
  // tube runs. The direction must have length 1, since the tube's length and its cross-section are
  // built straight from it.
  vec3 at, dir;
  float length, radius;
};
// Rows are found by index, so inserting or moving one means renumbering the parents below it.
// Where limbs join, a child starts at its parent's end: ArmL starts at y 1.55 and is 0.3 long, so
// ForearmL starts at 1.25. PoseSoldiers finds its joints by these names.
const Segment kSoldier[] = {
    {"Hips", -1, {0, 1.0f, 0}, {0, 1, 0}, 0.25f, 0.16f},
    {"Spine", 0, {0, 1.25f, 0}, {0, 1, 0}, 0.25f, 0.17f},
    {"Chest", 1, {0, 1.5f, 0}, {0, 1, 0}, 0.15f, 0.18f},
    {"Neck", 2, {0, 1.65f, 0}, {0, 1, 0}, 0.1f, 0.06f},
    {"Head", 3, {0, 1.75f, 0}, {0, 1, 0}, 0.22f, 0.11f},
    {"ArmL", 2, {0.24f, 1.55f, 0}, {0, -1, 0}, 0.3f, 0.05f},
    {"ForearmL", 5, {0.24f, 1.25f, 0}, {0, -1, 0}, 0.28f, 0.045f},
    {"HandL", 6, {0.24f, 0.97f, 0}, {0, -1, 0}, 0.1f, 0.04f},
    {"ArmR", 2, {-0.24f, 1.55f, 0}, {0, -1, 0}, 0.3f, 0.05f},
    {"ForearmR", 8, {-0.24f, 1.25f, 0}, {0, -1, 0}, 0.28f, 0.045f},
    {"HandR", 9, {-0.24f, 0.97f, 0}, {0, -1, 0}, 0.1f, 0.04f},
    {"ThighL", 0, {0.1f, 0.95f, 0}, {0, -1, 0}, 0.45f, 0.08f},
    {"ShinL", 11, {0.1f, 0.5f, 0}, {0, -1, 0}, 0.42f, 0.06f},
    {"FootL", 12, {0.1f, 0.08f, 0}, {0, 0, 1}, 0.2f, 0.05f},
    {"ThighR", 0, {-0.1f, 0.95f, 0}, {0, -1, 0}, 0.45f, 0.08f},
    {"ShinR", 14, {-0.1f, 0.5f, 0}, {0, -1, 0}, 0.42f, 0.06f},
    {"FootR", 15, {-0.1f, 0.08f, 0}, {0, 0, 1}, 0.2f, 0.05f},
    {"Rifle", 10, {-0.24f, 0.9f, 0}, {0, 0, 1}, 0.8f, 0.03f},
};

// Gives each segment an open tube of 10 rings with 16 vertices, so 18 segments make 2,880 vertices
// and 18 * 9 * 16 * 2 = 5,184 triangles. The rigid and the skinned soldiers share the result,
// which keeps the geometry equal on both sides of the comparison.
render::MeshPtr SoldierMesh() {
  auto m = std::make_shared<render::Mesh>();
  auto skin = std::make_shared<render::Skin>();
  const int rings = 10, sides = 16, n = int(std::size(kSoldier));
  for (int j = 0; j < n; ++j) {
    const Segment& s = kSoldier[j];
    render::SkinNode node;
    node.name = s.name;
    node.parent = s.parent;
    // Extends the path the parent already has, giving for example "Hips/Spine/Chest" for the third
    // row.
    node.path = s.parent >= 0 ? skin->nodes[size_t(s.parent)].path + "/" + s.name : s.name;
    // Nodes hold their offset from the parent. The bind pose has no rotations, so a plain
    // subtraction is enough: Spine gets 1.25 - 1.0 = 0.25 in y.
    node.position = s.parent >= 0 ? s.at - kSoldier[s.parent].at : s.at;
    skin->nodes.push_back(node);
    // Joint j is node j, so the table index can be used for both, and the vertices below store it
    // directly.
    skin->joints.push_back(j);
    // The bind pose of a joint is a pure translation to its position, so its inverse is the
    // translation back.
    skin->inverseBind.push_back(glm::translate(glm::mat4(1), -s.at));
    // The distance from the joint to the far rim of its own tube, by Pythagoras: for Hips, the
    // root of 0.25² + 0.16², about 0.30.
    skin->jointReach.push_back(std::sqrt(s.length * s.length + s.radius * s.radius));
    // A helper axis that isn't parallel to the tube. With a parallel one the cross product would
    // be zero and normalising it would give NaN, so upright tubes take x and the feet and the
    // rifle, which run along z, take y.
    const vec3 side = std::fabs(s.dir.y) > 0.9f ? vec3(1, 0, 0) : vec3(0, 1, 0);
    // u and v span the tube's cross-section. v needs no normalising, being the cross product of
    // two perpendicular unit vectors.
    const vec3 u = glm::normalize(glm::cross(s.dir, side)), v = glm::cross(s.dir, u);
    const uint32_t base = uint32_t(m->positions.size());
    for (int r = 0; r < rings; ++r) {
      // Runs from 0 at the joint to exactly 1 at the far end, hence the division by rings - 1.
      const float t = float(r) / (rings - 1);
      // Near the joint the parent shares the vertex, so bends stay joined.
      const float wp = s.parent >= 0 && t < 0.3f ? 0.5f * (0.3f - t) / 0.3f : 0;
      for (int k = 0; k < sides; ++k) {
        const float a = 6.2831853f * k / sides;
        const vec3 out = u * std::cos(a) + v * std::sin(a);
        m->positions.push_back(s.at + s.dir * (t * s.length) + out * s.radius);
        m->normals.push_back(out);
        m->uvs.push_back(vec2(float(k) / sides, t));
        // The second slot names the parent. The root has none, so it gets joint 0, which does
        // nothing because its weight is 0.
        m->joints.push_back(vec4(float(j), float(std::max(s.parent, 0)), 0, 0));
        // The two weights add up to 1. The parent's part fades over the first rings: 0.5 at ring
        // 0, about 0.31 at ring 1, 0.13 at ring 2 and 0 from ring 3 on, where t is 0.33.
        m->weights.push_back(vec4(1 - wp, wp, 0, 0));
      }
    }
    for (int r = 0; r + 1 < rings; ++r)
      for (int k = 0; k < sides; ++k) {
        // The modulo closes the tube: side 15 joins side 0 again. base moves the indices past the
        // vertices of earlier segments.
        const uint32_t a = base + uint32_t(r * sides + k),
                       b = base + uint32_t(r * sides + (k + 1) % sides);
        // Two triangles for the quad between this ring and the next; adding sides to an index
        // gives the same side one ring further on.
        m->indices.insert(m->indices.end(), {a, b, a + sides, b, b + sides, a + sides});
      }
  }
  m->name = "(soldier)";
  m->skin = skin;
  m->id = render::NextMeshId();
  // Comes after the loop because the bounds depend on the finished positions.
  m->RecalculateBounds();
  return m;
}

// Walks the skinned soldiers in place: hips, legs and arms swing with the clock.
void PoseSoldiers(const std::vector<SkinnedMeshRenderer*>& soldiers, float t) {
  // The largest swing of each joint in degrees. Opposite signs make left and right move against
  // each other, and an arm against the leg on its own side. Joints not listed keep the rotation
  // they have.
  static const std::pair<const char*, float> swings[] = {
      {"ThighL", 30}, {"ThighR", -30}, {"ShinL", 20}, {"ShinR", -20},
      {"ArmL", -25},  {"ArmR", 25},    {"Spine", 5},  {"Head", 8}};
  for (size_t i = 0; i < soldiers.size(); ++i) {
    // Six radians a second make a stride last about 1.05 s. The soldier's index shifts it by one
    // radian, so the crowd doesn't move in step.
    const float phase = t * 6.0f + float(i);
    for (Transform* b : soldiers[i]->bones()) {
      for (const auto& [name, degrees] : swings)
        if (b->gameObject()->name == name)
          b->setLocalRotation(
              glm::angleAxis(glm::radians(degrees * std::sin(phase)), vec3(1, 0, 0)));
    }
  }
}

// Entry i of the three lists belongs to the same soldier, whose rigid and skinned forms stand on
// the same spot. The pointers refer to objects of the world and must not be used after it is gone.
struct Soldiers {
  std::vector<GameObject*> rigid, skinned;
  std::vector<SkinnedMeshRenderer*> renderers;
  // The two flags are independent: false, false takes the soldiers out of the scene, and setting
  // both would draw the two forms inside each other.
  void Show(bool asRigid, bool asSkinned) {
    for (GameObject* g : rigid) g->SetActive(asRigid);
    for (GameObject* g : skinned) g->SetActive(asSkinned);
  }
};

// Makes a rigid and a skinned object per soldier from one mesh and one material, so that the rigid
// ones can be drawn as instances. Both forms are left active; the caller picks with Show.
Soldiers AddSoldiers(World& w, int count) {
  Soldiers s;
  render::MeshPtr mesh = SoldierMesh();
  render::MaterialPtr tan = Mat(Color(0.76f, 0.66f, 0.47f, 1));
  for (int i = 0; i < count; ++i) {
    // Rows of six, 2.2 apart in x and 3 in z. Soldier 7 is second in the second row: x = 2.2 - 5.5
    // = -3.3, z = 3 + 3 = 6.
    const vec3 at((i % 6) * 2.2f - 5.5f, 0, 3 + (i / 6) * 3.0f);
    const quat facing = glm::angleAxis(glm::radians(180.0f + i * 10.0f), vec3(0, 1, 0));
    GameObject* r = w.CreateObject("RigidSoldier");
    r->transform().SetPositionAndRotation(at, facing);
    r->AddComponent<MeshFilter>()->SetMesh(mesh);
    r->AddComponent<MeshRenderer>()->SetSharedMaterial(tan);
    s.rigid.push_back(r);
    GameObject* k = w.CreateObject("Soldier");
    k->transform().SetPositionAndRotation(at, facing);
    auto* smr = k->AddComponent<SkinnedMeshRenderer>();
    smr->SetMesh(mesh);
    smr->SetSharedMaterial(tan);
    // PoseSoldiers goes through bones(), so they are asked for here, before any frame is posed.
    smr->EnsureBones();
    s.skinned.push_back(k);
    s.renderers.push_back(smr);
  }
  return s;
}

// Fills the world with a fixed load that depends on no random number or input, so runs can be
// compared with each other. main's heading line states the object and light counts in words, so a
// change here has to be carried over there.
void BuildScene(World& w) {
  GameObject* cam = w.CreateObject("Camera");
  cam->tag = "MainCamera";
  cam->AddComponent<Camera>()->farClipPlane = 200;
  cam->transform().setPosition(vec3(0, 6, -14));
  cam->transform().setEulerAngles(vec3(18, 0, 0));
  GameObject* rs = w.CreateObject("Settings");
  rs->AddComponent<RenderSettings>()->fog = true;
  GameObject* sun = w.CreateObject("Sun");
  sun->transform().setEulerAngles(vec3(50, -30, 0));
  sun->AddComponent<Light>()->shadows = true;
  for (int i = 0; i < 4; ++i) {
    GameObject* l = w.CreateObject("Lamp");
    // Lamps stand at x = -9, -3, 3 and 9, alternating between z = 4 and z = 10 to spread their
    // ranges of 8 over the field of objects.
    l->transform().setPosition(vec3(-9 + i * 6, 2, 4 + (i % 2) * 6));
    auto* light = l->AddComponent<Light>();
    light->type = LightType::Point;
    light->range = 8;
    light->intensity = 1.5f;
    light->color = Color(1, 0.6f + 0.1f * i, 0.3f, 1);
  }
  GameObject* floor = w.CreateObject("Floor");
  floor->transform().setLocalScale(vec3(6, 1, 6));
  floor->transform().setPosition(vec3(0, 0, 10));
  floor->AddComponent<MeshFilter>()->mesh = "Plane";
  floor->AddComponent<MeshRenderer>()->SetSharedMaterial(Mat(Color(0.5f, 0.5f, 0.52f, 1)));
  const char* meshes[] = {"Box", "Sphere", "Capsule", "Cylinder", "Box"};
  // Four materials are shared by the 200 objects instead of one being made for each, which gives
  // the renderer repeated mesh and material pairs to group.
  render::MaterialPtr mats[] = {Mat(Color(0.8f, 0.2f, 0.15f, 1)), Mat(Color(0.2f, 0.4f, 0.85f, 1)),
                                Mat(Color(0.3f, 0.7f, 0.3f, 1)), Mat(Color(0.8f, 0.7f, 0.2f, 1))};
  for (int i = 0; i < 200; ++i) {
    GameObject* go = w.CreateObject("Thing");
    // A grid of 20 columns and 10 rows, centred on x: columns run from -11.4 to 11.4, rows from z
    // = 2 to 20.
    go->transform().setPosition(vec3((i % 20) * 1.2f - 11.4f, 0.6f, 2 + (i / 20) * 2.0f));
    go->transform().setEulerAngles(vec3(0, i * 17.0f, 0));
    go->transform().setLocalScale(vec3(0.6f));
    go->AddComponent<MeshFilter>()->mesh = meshes[i % 5];
    // The material changes after every five objects, so a run of 20 goes through each mesh slot
    // with each material. Object 7 gets mesh 2, Capsule, and material 1, the blue one.
    go->AddComponent<MeshRenderer>()->SetSharedMaterial(mats[(i / 5) % 4]);
  }
  GameObject* fx = w.CreateObject("Sparks");
  fx->transform().setPosition(vec3(4, 0.2f, 6));
  // Minus 90 degrees about x turns the object's local +z to world up.
  fx->transform().setEulerAngles(vec3(-90, 0, 0));
  auto* ps = fx->AddComponent<ParticleSystem>();
  ps->emissionRate = 120;
  ps->startSpeed = 4;
  ps->gravityModifier = 0.5f;
  ps->maxParticles = 300;
  for (int i = 0; i < 5; ++i) {
    auto* line = w.CreateObject("Tracer")->AddComponent<LineRenderer>();
    // The lines narrow with i: the first runs from x = -6 to 6, the last from -2 to 2.
    line->positions = {vec3(-6 + i, 1.5f, -2), vec3(6 - i, 1, 20)};
  }
  for (int i = 0; i < 20; ++i) {
    GameObject* d = w.CreateObject("Hole");
    // Lifted a millimetre off the floor at y = 0, so the two surfaces don't fight for the same
    // depth.
    d->transform().setPosition(vec3(-5 + i * 0.5f, 0.001f, 1));
    d->transform().setEulerAngles(vec3(-90, 0, 0));
    d->AddComponent<Decal>()->color = Color(0.05f, 0.05f, 0.05f, 0.9f);
  }

  // A full HUD: panels, buttons with labels, sticks, a slider, counters.
  GameObject* canvas = w.CreateObject("Canvas");
  canvas->AddComponent<ui::Canvas>();
  GameObject* top = UiBox(w, "Top", canvas, {0.5f, 0}, {0, 10}, {1800, 90}, Color(0, 0, 0, 0.5f));
  for (int i = 0; i < 6; ++i) {
    // A step of 295 leaves 25 between boxes 270 wide; the sixth ends at 20 + 5 * 295 + 270 = 1765,
    // inside the bar's 1800.
    GameObject* b = UiBox(w, "Counter", top, {0, 0.5f}, {20 + i * 295.0f, -35}, {270, 70},
                          Color(0.2f, 0.3f, 0.5f, 0.9f), "ui/pictures/rounded.png");
    Label(w, b, "Counter " + std::to_string(i) + ": 12 / 30", 28);
  }
  const char* names[] = {"Fire", "Zoom", "Reload", "Jump", "Crouch", "Prone", "Grenade", "Pause"};
  for (int i = 0; i < 8; ++i) {
    // Two rows of four, counted inward from the corner. Button 5 is second in the second row, at
    // {-210, -210}; a step of 170 leaves 20 between the buttons.
    GameObject* b =
        UiBox(w, names[i], canvas, {1, 1}, {-40 - (i % 4) * 170.0f, -40 - (i / 4) * 170.0f},
              {150, 150}, Color(0.8f, 0.2f, 0.2f, 0.8f), "ui/pictures/circle.png");
    b->AddComponent<ui::TouchButton>()->buttonName = names[i];
    Label(w, b, names[i], 30);
  }
  // The alpha of 0 keeps the 400 by 400 joystick area unseen; what shows is the ring and the knob
  // inside it.
  GameObject* stick = UiBox(w, "Stick", canvas, {0, 1}, {40, -40}, {400, 400}, Color(1, 1, 1, 0));
  stick->AddComponent<ui::Joystick>();
  GameObject* ring = UiBox(w, "Ring", stick, {0.5f, 0.5f}, {0, 0}, {260, 260}, Color(1, 1, 1, 0.3f),
                           "ui/pictures/ring.png");
  UiBox(w, "Knob", ring, {0.5f, 0.5f}, {0, 0}, {120, 120}, Color(1, 1, 1, 0.7f),
        "ui/pictures/circle.png");
  GameObject* bar =
      UiBox(w, "Health", canvas, {0, 0}, {40, 130}, {500, 40}, Color(0.1f, 0.1f, 0.1f, 0.8f));
  UiBox(w, "Fill", bar, {0, 0}, {0, 0}, {500, 40}, Color(0.2f, 0.8f, 0.3f, 1))
      ->GetComponent<ui::Image>()
      ->fillAmount = 0.7f;
  GameObject* flag = UiBox(w, "Flag", canvas, {0.5f, 0.5f}, {0, 0}, {120, 120},
                           Color(1, 0.8f, 0.2f, 1), "ui/pictures/ring.png");
  auto* fi = flag->GetComponent<ui::Image>();
  fi->fillMethod = ui::FillMethod::Radial360;
  fi->fillAmount = 0.4f;
  GameObject* feed =
      UiBox(w, "Feed", canvas, {1, 0}, {-40, 130}, {520, 300}, Color(0, 0, 0, 0.35f));
  for (int i = 0; i < 6; ++i) {
    GameObject* row =
        UiBox(w, "Row", feed, {0, 0}, {10, 10 + i * 48.0f}, {500, 44}, Color(0, 0, 0, 0));
    Label(w, row, "Soldier " + std::to_string(i) + " > Enemy " + std::to_string(i + 3), 26);
  }
}

}  // namespace

// Exits with 2 when the window backend can't be made, with RunSceneCase's result when a scene is
// named, and with 0 otherwise.
int main(int argc, char** argv) {
  std::vector<int> levels = {0, 1, 2};
  int frames = 300, warmup = 30, width = 1280, height = 720, soldierCount = 12;
  std::string scene;
  // Arguments are read in pairs of name and value. An unknown name is passed over together with
  // its value, and a last name without a value is ignored.
  for (int i = 1; i + 1 < argc; i += 2) {
    if (!std::strcmp(argv[i], "--scene")) scene = argv[i + 1];
    if (!std::strcmp(argv[i], "--quality")) levels = {std::atoi(argv[i + 1])};
    // At least one frame, because report() indexes the sorted times without testing for an empty
    // list.
    if (!std::strcmp(argv[i], "--frames")) frames = std::max(1, std::atoi(argv[i + 1]));
    if (!std::strcmp(argv[i], "--width")) width = std::atoi(argv[i + 1]);
    if (!std::strcmp(argv[i], "--height")) height = std::atoi(argv[i + 1]);
    // Zero is allowed and leaves out the whole skinning comparison.
    if (!std::strcmp(argv[i], "--soldiers")) soldierCount = std::max(0, std::atoi(argv[i + 1]));
  }
  // Branches off before a world exists here, since RunSceneCase builds its own. The warm-up isn't
  // handed over, so that case uses the value SceneCase starts with.
  if (!scene.empty()) {
    SceneCase c;
    c.scene = scene;
    c.levels = levels;
    c.frames = frames;
    c.width = width;
    c.height = height;
    c.soldiers = soldierCount;
    return RunSceneCase(c);
  }
  // Lets the benchmark run without a display, but a driver chosen in the environment wins. It has
  // to be set before the backend starts SDL, which reads it then.
  if (!std::getenv("SDL_VIDEODRIVER")) setenv("SDL_VIDEODRIVER", "offscreen", 1);
  World world;
  EngineOptions options;
  options.headless = false;
  options.contentDir = STRIKELINE_CONTENT_DIR;
  options.windowWidth = width;
  options.windowHeight = height;
  EngineContext ctx{world, options, {}, nullptr};
  input::Install(ctx);
  render::Install(ctx);
  ui::Install(ctx);
  std::string error;
  if (!window::CreateBackend(ctx, error)) {
    std::fprintf(stderr, "render_bench: %s\n", error.c_str());
    return 2;
  }
  Application::setTargetFrameRate(0);
  BuildScene(world);
  auto* rs = world.GetSystem<render::RenderSystem>();
  std::printf(
      "render_bench: %dx%d, 200 lit objects, 4 point lights + sun, particles, tracers,\n"
      "decals and a HUD canvas; %d frames after %d warm-up frames\n",
      width, height, frames, warmup);
  Soldiers soldiers = AddSoldiers(world, soldierCount);
  // Keeps the soldiers out of the runs per quality level; compare() brings them in.
  soldiers.Show(false, false);
  // Simulated seconds, moved on by 1/60 a frame whatever the real frame took, so the poses are the
  // same on a slow and a fast machine. measure() and compare() share it.
  float clock = 0;
  // Median and mean of the measured frames.
  auto measure = [&](bool pose) {
    std::vector<double> ms;
    // The warm-up frames do the same work but aren't recorded.
    for (int f = 0; f < warmup + frames; ++f) {
      auto t0 = std::chrono::steady_clock::now();
      clock += 1.0f / 60;
      if (pose) PoseSoldiers(soldiers.renderers, clock);
      ctx.backend->PumpEvents();
      world.Frame(1.0f / 60);
      ctx.backend->Present();
      // Software GL may defer drawing past the swap of an offscreen surface: wait for it.
      rs->device().Finish();
      auto t1 = std::chrono::steady_clock::now();
      if (f >= warmup) ms.push_back(std::chrono::duration<double, std::milli>(t1 - t0).count());
    }
    return ms;
  };
  // Prints one line and hands back median and mean, which compare() subtracts. It sorts a copy.
  // With 300 times the median is entry 150, the upper of the two middle ones, and the 90th
  // percentile entry 270; a single time serves as both.
  auto report = [&](const std::string& what, const std::vector<double>& ms,
                    const render::RenderStats& s) {
    std::vector<double> sorted = ms;
    std::sort(sorted.begin(), sorted.end());
    double median = sorted[sorted.size() / 2], p90 = sorted[sorted.size() * 9 / 10];
    double mean = std::accumulate(ms.begin(), ms.end(), 0.0) / ms.size();
    std::printf(
        "%s: median %.2f ms (%.1f fps), p90 %.2f ms, mean %.2f ms; draw calls "
        "%d scene + %d UI = %d; %d instances, %d triangles\n",
        what.c_str(), median, 1000.0 / median, p90, mean, s.drawCalls, s.uiDrawCalls,
        s.totalDrawCalls(), s.instances, s.triangles);
    return std::make_pair(median, mean);
  };
  for (int level : levels) {
    QualitySettings::SetQualityLevel(level);
    std::string what = "quality ";
    what += std::to_string(level);
    what += " (";
    what += QualitySettings::names()[level];
    what += ")";
    auto ms = measure(false);
    // The statistics are those of the last frame, while the times cover the whole measured run.
    report(what, ms, rs->stats());
  }
  if (soldierCount > 0) {
    // The skinning cost: the same soldiers skinned and posed, less drawn rigid (instanced).
    // Frames alternate between the two, so a busy machine weighs on both alike.
    QualitySettings::SetQualityLevel(levels.back());
    auto compare = [&](const char* scene) {
      std::vector<double> rigid, skinned;
      // Kept apart because the next frame, drawn the other way, replaces what stats() reports.
      render::RenderStats rigidStats, skinnedStats;
      // Twice the frames, as each form gets every second one: with the defaults 660 run, the first
      // 60 are dropped and 300 remain for each.
      for (int f = 0; f < 2 * (warmup + frames); ++f) {
        const bool skin = f % 2 == 1;
        // Switching and posing come before the clock is read, so their direct cost stays out of
        // both figures.
        soldiers.Show(!skin, skin);
        clock += 1.0f / 60;
        if (skin) PoseSoldiers(soldiers.renderers, clock);
        auto t0 = std::chrono::steady_clock::now();
        ctx.backend->PumpEvents();
        world.Frame(1.0f / 60);
        ctx.backend->Present();
        rs->device().Finish();
        auto t1 = std::chrono::steady_clock::now();
        (skin ? skinnedStats : rigidStats) = rs->stats();
        if (f >= 2 * warmup)
          (skin ? skinned : rigid)
              .push_back(std::chrono::duration<double, std::milli>(t1 - t0).count());
      }
      std::printf("%d soldiers (%zu vertices, %zu joints each), %s, quality %d:\n", soldierCount,
                  soldiers.renderers[0]->sharedMesh()->positions.size(),
                  soldiers.renderers[0]->sharedMesh()->skin->joints.size(), scene, levels.back());
      auto a = report("  rigid (instanced)", rigid, rigidStats);
      auto b = report("  skinned and posed", skinned, skinnedStats);
      // Skinned less rigid, so a positive number is the extra cost. Noise can make a very small
      // difference come out negative.
      std::printf("  skinning cost: %.2f ms by the medians, %.2f ms by the means\n",
                  b.first - a.first, b.second - a.second);
    };
    compare("in the arena with its HUD");
    // The soldiers alone (camera and sun kept): a short frame shows the difference clearer.
    for (GameObject* root : world.roots()) {
      const std::string& n = root->name;
      // Both soldier names are left alone because Show switches them frame by frame. What is
      // hidden here isn't brought back, so nothing that needs the full scene may follow.
      if (n != "Camera" && n != "Sun" && n != "Soldier" && n != "RigidSoldier")
        root->SetActive(false);
    }
    compare("alone");
    // The CPU share: joint matrices and culling spheres of every soldier, as a frame plans them.
    std::vector<glm::mat4> joints;
    vec3 centre;
    float radius = 0;
    // One pass is too short to time well, so 2000 are timed together and the sum divided by their
    // number. With 12 soldiers that is 24,000 calls of each method.
    const int reps = 2000;
    auto t0 = std::chrono::steady_clock::now();
    for (int i = 0; i < reps; ++i)
      for (SkinnedMeshRenderer* r : soldiers.renderers) {
        r->WorldBounds(centre, radius);
        r->JointMatrices(joints);
      }
    auto t1 = std::chrono::steady_clock::now();
    std::printf("  CPU side (joint matrices and bounds of %d soldiers): %.3f ms a frame\n",
                soldierCount, std::chrono::duration<double, std::milli>(t1 - t0).count() / reps);
  }
  // Closes the window backend by hand while the world and its systems still exist.
  ctx.backend.reset();
  return 0;
}
