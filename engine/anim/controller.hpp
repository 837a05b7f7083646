// Animator controllers as data: <content>/anim/<Name>.controller.json.
//
// {
//   "format": "strikeline-controller", "version": 1,
//   "parameters": [{"name": "Fire", "type": "trigger"},
//                  {"name": "AnimState", "type": "int", "default": 0}],   // float|int|bool|trigger
//   "layers": [{
//     "name": "Base", "defaultState": "Idle", "ikPass": false,
//     "weight": 1,                 // how much of this layer's pose shows over the ones below
//     "mask": ["Spine"],           // optional: the joints (and their subtrees) it drives
//     "states": [{
//       "name": "Fire", "length": 0.15, "loop": false, "speed": 1, "speedParameter": "",
//       "clip": "Kick",                       // optional, from "clips"; its length is the default
//                                             // or "models/Soldier.gltf#walk": a model's animation
//       "behaviours": ["GrenadeStateExit"],   // state hooks registered by the game
//       "transitions": [{"to": "Idle", "hasExitTime": true, "exitTime": 1, "duration": 0.25,
//                        "conditions": [{"parameter": "AnimState", "mode": "equals", "threshold":
//                        2}]}]
//     }],
//     "anyState": [{"to": "Fire", "conditions": [{"parameter": "Fire", "mode": "if"}],
//                   "canTransitionToSelf": true}]
//   }],
//   "clips": {"Kick": {"length": 0.15,
//     "curves": [{"path": "Model", "property": "position",     // position|rotation|scale
//                 "keys": [[0, [0, 0, 0]], [0.04, [0, 0.01, -0.04]], [0.15, [0, 0, 0]]]}],
//     "events": [{"time": 0.1, "function": "OnKick", "arg": 1}]}}
// }
//
// Condition modes: "if" / "ifNot" (bool or trigger), "greater" / "less" (float or int),
// "equals" / "notEqual" (int). Rotation keys are Euler degrees. A transition fires when
// all its conditions hold and, with an exit time, once the state's normalised time has
// reached it (in a looping state: each time it passes exitTime + k, k = 0, 1, ...).
//
// A transition's "duration" (seconds, default 0: an instant switch) cross-fades: the state
// left keeps playing while its pose hands over to the new one's, the weights summing to 1.
// A model's animation ("<model path in the content folder>#<animation name>", a leading
// "content/" allowed) moves the child transforms a SkinnedMeshRenderer made of that model's
// skin, found below the animator's object. A layer with a "mask" drives only the named
// joints and what hangs below them; its "weight" blends its pose over the layers below.
#pragma once

#include <filesystem>
#include <nlohmann/json_fwd.hpp>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/math.hpp"
#include "engine/core/value.hpp"

namespace eng::anim {

inline constexpr int kControllerFormatVersion = 1;

enum class ParamType { Float, Int, Bool, Trigger };
enum class CondMode { If, IfNot, Greater, Less, Equals, NotEqual };
enum class CurveProperty { Position, Rotation, Scale };

struct ParamDef {
  std::string name;
  ParamType type = ParamType::Float;
  float defaultFloat = 0;
  int defaultInt = 0;
  bool defaultBool = false;
};

struct Condition {
  int param = -1;
  CondMode mode = CondMode::If;
  float threshold = 0;
};

struct TransitionDef {
  int to = -1;
  std::vector<Condition> conditions;
  bool hasExitTime = false;
  float exitTime = 1;
  float offset = 0;                 // normalised time the target state starts at
  float duration = 0;               // seconds of cross-fade; 0 switches at once
  bool canTransitionToSelf = true;  // any-state transitions only
};

struct Keyframe {
  float time = 0;
  vec3 value{0, 0, 0};
  quat rotation{1, 0, 0, 0};  // for rotation curves
};

struct Curve {
  std::string path;  // child path from the animator's object; "" = the object itself
  CurveProperty property = CurveProperty::Position;
  std::vector<Keyframe> keys;  // sorted by time
  bool step = false;           // holds each key until the next (else linear)
  bool model = false;          // from a model: its path is below a skinned renderer
};

struct ClipEvent {
  float time = 0;
  std::string function;
  Value arg;
};

struct ClipDef {
  std::string name;
  float length = 0;
  std::vector<Curve> curves;
  std::vector<ClipEvent> events;  // sorted by time
};

struct StateDef {
  std::string name;
  float length = 1;
  bool loop = false;
  float speed = 1;
  int speedParam = -1;  // a float parameter multiplying the speed
  int clip = -1;
  std::vector<std::string> behaviours;
  std::vector<TransitionDef> transitions;
};

struct LayerDef {
  std::string name;
  int defaultState = 0;
  bool ikPass = false;
  float weight = 1;
  std::vector<std::string> mask;  // joint names; empty: everything
  std::vector<StateDef> states;
  std::vector<TransitionDef> anyState;
  int FindState(const std::string& n) const;
};

struct ControllerDef {
  std::string name;
  std::vector<ParamDef> params;
  std::vector<LayerDef> layers;
  std::vector<ClipDef> clips;
  int FindParam(const std::string& n) const;
  int FindClip(const std::string& n) const;
};

// Reads a controller. Every problem (unknown state, parameter, clip or state hook, a
// condition that does not fit its parameter, a transition that could fire every frame)
// is added to `problems` as "<where>: <message>" and the offending item is left out, so
// what is returned always runs. False only when nothing usable could be read.
bool ParseController(const nlohmann::json& j, const std::string& file, ControllerDef& out,
                     std::vector<std::string>& problems);
bool LoadControllerFile(const std::filesystem::path& file, ControllerDef& out,
                        std::vector<std::string>& problems);
// A controller named by content ("Soldier", "rigs/Pistol"):
// <contentDir>/anim/<name>.controller.json, or nullopt when that leaves the content folder
// (absolute, "..", links pointing out).
std::optional<std::filesystem::path> ControllerPath(const std::filesystem::path& contentDir,
                                                    const std::string& name);
bool LoadNamedController(const std::filesystem::path& contentDir, const std::string& name,
                         ControllerDef& out, std::vector<std::string>& problems);

// The content check of one controller file: every problem, empty when valid.
std::vector<std::string> CheckController(const std::filesystem::path& path);
// Every <dir>/anim/*.controller.json.
std::vector<std::string> CheckControllers(const std::filesystem::path& contentDir);

}  // namespace eng::anim
