/*
 * Reads a controller from JSON into a ControllerDef and collects readable problems on the way. The
 * path runs from a name or file, through the JSON parser, to ParseController, which hands the
 * pieces to a Reader. Parameters and clips are read before layers, because states and transitions
 * store indices into those lists instead of names. Many problems only drop the faulty part or put
 * a fallback in its place, so a load can succeed and still report some. The checking functions at
 * the end run the same load and keep only the messages.
 */
#include "engine/anim/controller.hpp"

#include <algorithm>
#include <nlohmann/json.hpp>
#include <set>

#include "engine/anim/state_behaviour.hpp"
#include "engine/core/codec.hpp"
#include "engine/platform/content.hpp"
#include "engine/platform/paths.hpp"
#include "engine/render/mesh.hpp"

namespace eng::anim {

namespace fs = std::filesystem;
using Json = nlohmann::json;

// Linear search that returns the first match, or -1. When a layer holds two states of one name,
// the earlier one is what transitions and the default state reach.
int LayerDef::FindState(const std::string& n) const {
  for (size_t i = 0; i < states.size(); ++i)
    if (states[i].name == n) return int(i);
  return -1;
}
// ParseController refuses a second parameter of the same name, so for a parsed controller the
// match is the only one. The index stays valid because parameters are only appended.
int ControllerDef::FindParam(const std::string& n) const {
  for (size_t i = 0; i < params.size(); ++i)
    if (params[i].name == n) return int(i);
  return -1;
}
// Also finds model clips already added by ModelClip, which are stored under their full
// "file#animation" reference.
int ControllerDef::FindClip(const std::string& n) const {
  for (size_t i = 0; i < clips.size(); ++i)
    if (clips[i].name == n) return int(i);
  return -1;
}

namespace {

// Holds what the parsing steps share: the file name for messages and the caller's problem list.
// The small readers leave the default in `out` when a key is absent, so the defaults of the
// definition structs stand for whatever the file omits.
struct Reader {
  std::string file;
  // A reference to the caller's list, which must outlive the reader; new problems go after those
  // already there.
  std::vector<std::string>& problems;

  void Problem(const std::string& where, const std::string& msg) {
    problems.push_back(file + ": " + (where.empty() ? "" : where + ": ") + msg);
  }
  // Reports keys other than `allowed`.
  void Keys(const Json& j, const std::string& where, std::initializer_list<const char*> allowed) {
    // Needs a JSON object, since iterators over other kinds have no key and key() throws; the
    // callers test is_object first. An unknown key is only reported, and the rest of the object is
    // still read.
    for (auto it = j.begin(); it != j.end(); ++it) {
      bool ok = false;
      for (const char* a : allowed) ok = ok || it.key() == a;
      if (!ok) Problem(where, "unknown key \"" + it.key() + "\"");
    }
  }
  // False means either absent, which is silent, or malformed, which is reported here. A caller
  // that requires the key adds its own message, so a malformed required number gives two problems.
  bool Number(const Json& j, const char* key, float& out, const std::string& where) {
    if (!j.contains(key)) return false;
    if (!j[key].is_number() || !data::ToFloat(j[key], out)) {
      Problem(where, std::string("\"") + key + "\" must be a number in float range");
      return false;
    }
    return true;
  }
  void Bool(const Json& j, const char* key, bool& out, const std::string& where) {
    if (!j.contains(key)) return;
    if (j[key].is_boolean())
      out = j[key].get<bool>();
    else
      Problem(where, std::string("\"") + key + "\" must be true or false");
  }
  bool String(const Json& j, const char* key, std::string& out, const std::string& where) {
    if (!j.contains(key)) return false;
    if (!j[key].is_string()) {
      Problem(where, std::string("\"") + key + "\" must be a string");
      return false;
    }
    out = j[key].get<std::string>();
    return true;
  }
  // Reports nothing itself. On failure the components before the bad one are already written, so
  // the caller must discard `out`.
  bool Vec3(const Json& j, vec3& out) {
    if (!j.is_array() || j.size() != 3) return false;
    for (int i = 0; i < 3; ++i) {
      if (!data::ToFloat(j[i], out[i])) return false;
    }
    return true;
  }

  // Adds one clip from the "clips" object. A bad curve or event is dropped by itself while the
  // clip stays, so states that name the clip still find it.
  void Clip(const std::string& name, const Json& j, ControllerDef& c) {
    std::string where = "clip \"" + name + "\"";
    if (!j.is_object()) return Problem(where, "must be an object");
    Keys(j, where, {"length", "curves", "events"});
    ClipDef clip;
    clip.name = name;
    Number(j, "length", clip.length, where);
    if (j.contains("curves")) {
      if (!j["curves"].is_array()) Problem(where, "\"curves\" must be an array");
      // The is_array test is repeated in the condition so that a wrong type, once reported, skips
      // the loop instead of being indexed.
      for (size_t i = 0; j["curves"].is_array() && i < j["curves"].size(); ++i) {
        const Json& cj = j["curves"][i];
        std::string cw = where + ": curve " + std::to_string(i);
        if (!cj.is_object()) {
          Problem(cw, "must be an object");
          continue;
        }
        Keys(cj, cw, {"path", "property", "keys"});
        Curve curve;
        String(cj, "path", curve.path, cw);
        std::string prop = "position";
        String(cj, "property", prop, cw);
        if (prop == "position")
          curve.property = CurveProperty::Position;
        else if (prop == "rotation")
          curve.property = CurveProperty::Rotation;
        else if (prop == "scale")
          curve.property = CurveProperty::Scale;
        else {
          Problem(cw, "unknown property \"" + prop + "\" (position, rotation or scale)");
          continue;
        }
        // The conditional yields a temporary copy that the reference keeps alive. Absent keys
        // become a JSON null, which fails the is_array test below and drops the curve with the
        // same message as an empty list.
        const Json& keys = cj.contains("keys") ? cj["keys"] : Json();
        bool ok = keys.is_array() && !keys.empty();
        for (size_t k = 0; ok && k < keys.size(); ++k) {
          Keyframe key;
          ok = keys[k].is_array() && keys[k].size() == 2 && data::ToFloat(keys[k][0], key.time) &&
               Vec3(keys[k][1], key.value);
          if (!ok) break;
          // Computed whatever the property is; the three numbers also stay in `value`, so position
          // and scale curves are unaffected by it.
          key.rotation = math::Euler(key.value);
          curve.keys.push_back(key);
        }
        if (!ok) {
          Problem(cw, "\"keys\" must be a non-empty list of [time, [x, y, z]]");
          continue;
        }
        // Files may list keys in any order, but the length below is taken from the last one, so
        // they must be sorted first. The stable sort keeps keys of equal time in file order.
        std::stable_sort(curve.keys.begin(), curve.keys.end(),
                         [](const Keyframe& a, const Keyframe& b) { return a.time < b.time; });
        // The length only grows here: a "length" of 0.5 with a last key at 0.8 gives 0.8, while a
        // "length" of 2 with the same keys stays 2.
        clip.length = std::max(clip.length, curve.keys.back().time);
        clip.curves.push_back(std::move(curve));
      }
    }
    if (j.contains("events")) {
      if (!j["events"].is_array()) Problem(where, "\"events\" must be an array");
      for (size_t i = 0; j["events"].is_array() && i < j["events"].size(); ++i) {
        const Json& ej = j["events"][i];
        std::string ew = where + ": event " + std::to_string(i);
        if (!ej.is_object()) {
          Problem(ew, "must be an object");
          continue;
        }
        Keys(ej, ew, {"time", "function", "arg"});
        ClipEvent e;
        // The tests short-circuit: when "time" fails, "function" is not read, so its own type
        // problem is not reported until the time is right.
        if (!Number(ej, "time", e.time, ew) || !String(ej, "function", e.function, ew) ||
            e.function.empty()) {
          Problem(ew, "needs a \"time\" and a \"function\"");
          continue;
        }
        if (ej.contains("arg")) {
          const Json& a = ej["arg"];
          // The order of the tests decides the stored type. true stays a bool, 3 becomes an int,
          // 3.0 a float, and an integer too large for int falls through to float. Null counts as
          // no argument, and an unusable value is reported but the event is kept without it.
          if (a.is_boolean())
            e.arg = a.get<bool>();
          else if (int i = 0; a.is_number_integer() && data::ToInteger(a, i))
            e.arg = i;
          else if (float f = 0; a.is_number() && data::ToFloat(a, f))
            e.arg = f;
          else if (a.is_string())
            e.arg = a.get<std::string>();
          else if (!a.is_null())
            Problem(ew, "\"arg\" must be a number (in range), bool or string");
        }
        clip.events.push_back(std::move(e));
      }
      // Events are put in time order; those at the same time keep the order of the file.
      std::stable_sort(clip.events.begin(), clip.events.end(),
                       [](const ClipEvent& a, const ClipEvent& b) { return a.time < b.time; });
    }
    // Written as a negated comparison so that NaN would fail as well. The fallback of 1 second
    // keeps a zero length out of the states that take their length from this clip.
    if (!(clip.length > 0)) Problem(where, "needs a length above 0 (or keys after time 0)");
    if (!(clip.length > 0)) clip.length = 1;
    c.clips.push_back(std::move(clip));
  }

  // "models/Soldier.gltf#walk": the model's animation as a clip of its skeleton's transforms.
  int ModelClip(const std::string& ref, const std::string& where, ControllerDef& c) {
    // The last '#' splits the reference, so the file part may contain one itself. The caller has
    // checked that there is one. "content/models/A.gltf#walk" gives the file "models/A.gltf",
    // after its 8-character prefix is cut, and the animation "walk".
    const size_t hash = ref.rfind('#');
    std::string file = ref.substr(0, hash);
    const std::string anim = ref.substr(hash + 1);
    if (file.starts_with("content/")) file = file.substr(8);
    const std::string cw = where + ": clip \"" + ref + "\"";
    std::string error;
    render::MeshPtr mesh = render::FindMesh(file, &error);
    if (!mesh) {
      Problem(cw, error);
      return -1;
    }
    if (!mesh->skin) {
      Problem(cw, file + " has no skin to animate");
      return -1;
    }
    const render::Skin& skin = *mesh->skin;
    const int at = skin.FindClip(anim);
    if (at < 0) {
      // An animation the model has but the skin refused is reported with its reason, rather than
      // as missing.
      for (const auto& [name, why] : skin.refusedClips)
        if (name == anim) {
          Problem(cw, file + ": animation \"" + anim + "\" " + why);
          return -1;
        }
      std::string names;
      for (const auto& k : skin.clips) {
        if (!names.empty()) names += ", ";
        names += k.name;
      }
      Problem(cw, file + " has no animation \"" + anim +
                      "\" (it has: " + (names.empty() ? "none" : names) + ")");
      return -1;
    }
    const render::SkinClip& sc = skin.clips[size_t(at)];
    ClipDef clip;
    clip.name = ref;
    // An animation without duration, such as a single pose, gets one thirtieth of a second, so the
    // clip's length is always above 0.
    clip.length = sc.length > 0 ? sc.length : 1.0f / 30;
    for (const render::SkinChannel& ch : sc.channels) {
      Curve curve;
      curve.path = skin.nodes[size_t(ch.node)].path;
      curve.model = true;
      curve.step = ch.step;
      curve.property = ch.property == render::ChannelProperty::Translation ? CurveProperty::Position
                       : ch.property == render::ChannelProperty::Rotation  ? CurveProperty::Rotation
                                                                           : CurveProperty::Scale;
      for (size_t k = 0; k < ch.times.size(); ++k) {
        Keyframe key;
        key.time = ch.times[k];
        const vec4& v = ch.values[k];
        key.value = vec3(v);
        // The channel stores quaternions as x, y, z, w, while the quat constructor takes w first.
        // For other properties the fourth component is dropped.
        if (curve.property == CurveProperty::Rotation) key.rotation = quat(v.w, v.x, v.y, v.z);
        curve.keys.push_back(key);
      }
      clip.curves.push_back(std::move(curve));
    }
    // Stored under the full reference, so a second state that names the same animation finds it
    // with FindClip and does not convert it again. The append may move the list's storage, which
    // is why clips are passed on by index and not by reference.
    c.clips.push_back(std::move(clip));
    return int(c.clips.size()) - 1;
  }

  // Returns true only if `t` may be kept; on false the caller drops it, and a problem has been
  // reported. The layer must already hold the names of all its states, and the controller its
  // parameters.
  bool Transition(const Json& j, const std::string& where, const LayerDef& layer,
                  const ControllerDef& c, bool anyState, TransitionDef& t) {
    if (!j.is_object()) {
      Problem(where, "must be an object");
      return false;
    }
    Keys(j, where,
         {"to", "conditions", "hasExitTime", "exitTime", "offset", "canTransitionToSelf",
          "duration"});
    std::string to;
    if (!String(j, "to", to, where)) {
      Problem(where, "needs \"to\"");
      return false;
    }
    t.to = layer.FindState(to);
    if (t.to < 0) {
      Problem(where, "unknown state \"" + to + "\"");
      return false;
    }
    Bool(j, "hasExitTime", t.hasExitTime, where);
    Number(j, "exitTime", t.exitTime, where);
    Number(j, "offset", t.offset, where);
    Number(j, "duration", t.duration, where);
    // The fallback of 0 means no cross-fade; the transition itself is kept.
    if (!(t.duration >= 0)) {
      Problem(where, "\"duration\" must be 0 or more seconds");
      t.duration = 0;
    }
    Bool(j, "canTransitionToSelf", t.canTransitionToSelf, where);
    if (!anyState && j.contains("canTransitionToSelf"))
      Problem(where, "\"canTransitionToSelf\" is for any-state transitions");
    // A bad condition does not end the loop, so one load reports the problems of all conditions.
    // The transition is then dropped whole, because without one of its conditions it could fire
    // when the file did not ask for it.
    bool ok = true;
    if (j.contains("conditions")) {
      if (!j["conditions"].is_array()) {
        Problem(where, "\"conditions\" must be an array");
        return false;
      }
      for (size_t i = 0; i < j["conditions"].size(); ++i) {
        const Json& cj = j["conditions"][i];
        std::string cw = where + ": condition " + std::to_string(i);
        if (!cj.is_object()) {
          Problem(cw, "must be an object");
          ok = false;
          continue;
        }
        Keys(cj, cw, {"parameter", "mode", "threshold"});
        Condition cond;
        std::string pname, mode;
        String(cj, "parameter", pname, cw);
        cond.param = c.FindParam(pname);
        if (cond.param < 0) {
          Problem(cw, "unknown parameter \"" + pname + "\"");
          ok = false;
          continue;
        }
        const ParamType type = c.params[size_t(cond.param)].type;
        String(cj, "mode", mode, cw);
        static const std::pair<const char*, CondMode> kModes[] = {
            {"if", CondMode::If},           {"ifNot", CondMode::IfNot},
            {"greater", CondMode::Greater}, {"less", CondMode::Less},
            {"equals", CondMode::Equals},   {"notEqual", CondMode::NotEqual}};
        bool known = false;
        for (auto& [n, m] : kModes)
          if (mode == n) cond.mode = m, known = true;
        if (!known) {
          Problem(cw, "unknown mode \"" + mode + "\"");
          ok = false;
          continue;
        }
        bool fits = false;
        // Triggers can only be tested with "if", bools with "if" and "ifNot", floats with
        // "greater" and "less", and ints with the four comparing modes.
        switch (cond.mode) {
          case CondMode::If:
            fits = type == ParamType::Bool || type == ParamType::Trigger;
            break;
          case CondMode::IfNot:
            fits = type == ParamType::Bool;
            break;
          case CondMode::Greater:
          case CondMode::Less:
            fits = type == ParamType::Float || type == ParamType::Int;
            break;
          case CondMode::Equals:
          case CondMode::NotEqual:
            fits = type == ParamType::Int;
            break;
        }
        if (!fits) {
          Problem(cw, "mode \"" + mode + "\" does not fit parameter \"" + pname + "\"");
          ok = false;
          continue;
        }
        bool needsThreshold = cond.mode != CondMode::If && cond.mode != CondMode::IfNot;
        // Number is called first even for "if" and "ifNot", so a malformed threshold is still
        // reported there, though the condition is kept because it does not need one.
        if (!Number(cj, "threshold", cond.threshold, cw) && needsThreshold) {
          Problem(cw, "needs a \"threshold\"");
          ok = false;
          continue;
        }
        t.conditions.push_back(cond);
      }
    }
    if (!ok) return false;
    // An empty "conditions" list counts as none. An exit time alone is enough, and so is a single
    // condition.
    if (!t.hasExitTime && t.conditions.empty()) {
      Problem(where, "has neither conditions nor an exit time, so it would fire every frame");
      return false;
    }
    return true;
  }

  // Appends one layer to the controller, or nothing when it has no usable state list. Layers after
  // a dropped one therefore move down: if layer 0 is dropped, the file's layer 1 is stored at
  // index 0, though messages without a name use the file's number.
  void Layer(const Json& j, size_t index, ControllerDef& c) {
    std::string where = "layer " + std::to_string(index);
    if (!j.is_object()) return Problem(where, "must be an object");
    LayerDef layer;
    String(j, "name", layer.name, where);
    if (!layer.name.empty()) where = "layer \"" + layer.name + "\"";
    Keys(j, where, {"name", "defaultState", "ikPass", "weight", "mask", "states", "anyState"});
    Bool(j, "ikPass", layer.ikPass, where);
    Number(j, "weight", layer.weight, where);
    // An out-of-range weight is replaced by 1, not clamped: -0.5 becomes 1 just as 2.5 does.
    if (!(layer.weight >= 0 && layer.weight <= 1)) {
      Problem(where, "\"weight\" must be between 0 and 1");
      layer.weight = 1;
    }
    if (j.contains("mask")) {
      const Json& mj = j["mask"];
      bool ok = mj.is_array();
      // Stops at the first bad entry. The names gathered before it are then cleared, so a mask is
      // stored complete or not at all.
      for (size_t i = 0; ok && i < mj.size(); ++i) {
        ok = mj[i].is_string() && !mj[i].get<std::string>().empty();
        if (ok) layer.mask.push_back(mj[i].get<std::string>());
      }
      if (!ok) {
        Problem(where, "\"mask\" must be a list of joint names");
        layer.mask.clear();
      }
    }
    const Json& states = j.contains("states") ? j["states"] : Json();
    if (!states.is_array() || states.empty()) {
      Problem(where, "needs a non-empty \"states\" list");
      return;
    }
    // Names first: transitions may point forward.
    for (size_t i = 0; i < states.size(); ++i) {
      StateDef s;
      // A state without a usable name still gets an entry, such as "#2" for the third one. This
      // keeps layer.states in step with the JSON array, which the second pass relies on when it
      // pairs them by index.
      if (!states[i].is_object() || !states[i].contains("name") || !states[i]["name"].is_string()) {
        Problem(where + ": state " + std::to_string(i), "needs a \"name\"");
        s.name = "#";
        s.name += std::to_string(i);  // piece by piece: g++ 12 -O3 warns falsely otherwise
      } else {
        s.name = states[i]["name"].get<std::string>();
      }
      // The duplicate is kept as well, so that the indices still match.
      if (layer.FindState(s.name) >= 0) Problem(where, "state \"" + s.name + "\" appears twice");
      layer.states.push_back(std::move(s));
    }
    for (size_t i = 0; i < states.size(); ++i) {
      const Json& sj = states[i];
      // The reference stays valid through the pass because the state list no longer grows; only
      // the clip list of the controller may.
      StateDef& s = layer.states[i];
      std::string sw = where + ": state \"" + s.name + "\"";
      if (!sj.is_object()) continue;
      Keys(sj, sw,
           {"name", "length", "loop", "speed", "speedParameter", "clip", "behaviours",
            "transitions"});
      std::string clipName;
      if (String(sj, "clip", clipName, sw)) {
        s.clip = c.FindClip(clipName);
        // Names from "clips" are tried first, so a clip defined there wins even if its name
        // contains '#'. Only an unmatched name with '#' is looked up as a model animation.
        if (s.clip < 0 && clipName.find('#') != std::string::npos)
          s.clip = ModelClip(clipName, sw, c);
        else if (s.clip < 0)
          Problem(sw, "unknown clip \"" + clipName + "\"");
      }
      // The clip's length is only the starting value, and a "length" on the state replaces it: a
      // clip of 0.8 seconds with "length" 1.2 gives a state of 1.2. This line must therefore come
      // first.
      if (s.clip >= 0) s.length = c.clips[size_t(s.clip)].length;
      if (Number(sj, "length", s.length, sw) && !(s.length > 0)) {
        Problem(sw, "\"length\" must be above 0");
        s.length = 1;
      }
      Bool(sj, "loop", s.loop, sw);
      Number(sj, "speed", s.speed, sw);
      std::string sp;
      // An empty string means no speed parameter. An unknown one leaves the index at -1, and one
      // of the wrong type is set back to -1, so a stored index always refers to a float.
      if (String(sj, "speedParameter", sp, sw) && !sp.empty()) {
        s.speedParam = c.FindParam(sp);
        if (s.speedParam < 0)
          Problem(sw, "unknown parameter \"" + sp + "\"");
        else if (c.params[size_t(s.speedParam)].type != ParamType::Float) {
          Problem(sw, "speed parameter \"" + sp + "\" must be a float");
          s.speedParam = -1;
        }
      }
      if (sj.contains("behaviours")) {
        const Json& bj = sj["behaviours"];
        if (!bj.is_array()) Problem(sw, "\"behaviours\" must be an array of class names");
        for (size_t b = 0; bj.is_array() && b < bj.size(); ++b) {
          if (!bj[b].is_string()) {
            Problem(sw, "\"behaviours\" must be an array of class names");
            continue;
          }
          std::string bn = bj[b].get<std::string>();
          // Behaviour classes must be registered before a controller is loaded or checked, or
          // their names are reported as unknown and left out of the state.
          if (!IsStateBehaviourRegistered(bn))
            Problem(sw, "unknown state behaviour \"" + bn + "\"");
          else
            s.behaviours.push_back(bn);
        }
      }
      if (sj.contains("transitions")) {
        const Json& tj = sj["transitions"];
        if (!tj.is_array()) Problem(sw, "\"transitions\" must be an array");
        for (size_t t = 0; tj.is_array() && t < tj.size(); ++t) {
          TransitionDef td;
          if (Transition(tj[t], sw + ": transition " + std::to_string(t), layer, c, false, td))
            s.transitions.push_back(std::move(td));
        }
      }
    }
    if (j.contains("anyState")) {
      const Json& aj = j["anyState"];
      if (!aj.is_array()) Problem(where, "\"anyState\" must be an array");
      for (size_t t = 0; aj.is_array() && t < aj.size(); ++t) {
        TransitionDef td;
        if (Transition(aj[t], where + ": any-state transition " + std::to_string(t), layer, c, true,
                       td))
          layer.anyState.push_back(std::move(td));
      }
    }
    std::string def;
    // Looked up after the states are in place. Index 0 is a valid fallback because an empty state
    // list has already returned.
    if (String(j, "defaultState", def, where)) {
      layer.defaultState = layer.FindState(def);
      if (layer.defaultState < 0) {
        Problem(where, "unknown default state \"" + def + "\"");
        layer.defaultState = 0;
      }
    }
    c.layers.push_back(std::move(layer));
  }
};

}  // namespace

// Returns true when at least one layer was stored, even if problems were reported, so a caller
// that wants a faultless file must look at the list too. The readers append to `out`, which should
// therefore start empty.
bool ParseController(const Json& j, const std::string& file, ControllerDef& out,
                     std::vector<std::string>& problems) {
  Reader r{file, problems};
  if (!j.is_object()) {
    r.Problem("", "a controller must be a JSON object");
    return false;
  }
  if (!j.contains("format") || j["format"] != "strikeline-controller") {
    r.Problem("", "\"format\" must be \"strikeline-controller\"");
    return false;
  }
  if (!j.contains("version") || !j["version"].is_number_integer()) {
    r.Problem("", "needs an integer \"version\"");
    return false;
  }
  // A version that does not convert to int is refused with the same message as one above the
  // supported number. Lower versions are accepted.
  if (int v = 0; !data::ToInteger(j["version"], v) || v > kControllerFormatVersion) {
    r.Problem("", "version " + j["version"].dump() + " is newer than this build reads (" +
                      std::to_string(kControllerFormatVersion) + ")");
    return false;
  }
  r.Keys(j, "", {"format", "version", "comment", "parameters", "layers", "clips"});
  if (j.contains("parameters")) {
    const Json& pj = j["parameters"];
    if (!pj.is_array()) r.Problem("", "\"parameters\" must be an array");
    for (size_t i = 0; pj.is_array() && i < pj.size(); ++i) {
      std::string where = "parameter " + std::to_string(i);
      const Json& p = pj[i];
      ParamDef d;
      std::string type;
      // Both fields are required. A parameter without them is skipped, and conditions that name it
      // later are reported as unknown and drop their transitions.
      if (!p.is_object() || !r.String(p, "name", d.name, where) || d.name.empty() ||
          !r.String(p, "type", type, where)) {
        r.Problem(where, "needs a \"name\" and a \"type\"");
        continue;
      }
      where = "parameter \"" + d.name + "\"";
      r.Keys(p, where, {"name", "type", "default"});
      // The first definition wins, whatever type the second one has.
      if (out.FindParam(d.name) >= 0) {
        r.Problem(where, "appears twice");
        continue;
      }
      // The pointer is null only if the key is absent. An explicit null is a value that fits no
      // type, so it is reported.
      const Json* dv = p.contains("default") ? &p["default"] : nullptr;
      bool badDefault = false;
      if (type == "float") {
        d.type = ParamType::Float;
        if (dv && dv->is_number())
          badDefault = !data::ToFloat(*dv, d.defaultFloat);
        else
          badDefault = dv != nullptr;
      } else if (type == "int") {
        d.type = ParamType::Int;
        // Only a JSON integer fits: 1 is accepted and 1.0 is not, while a float parameter takes
        // either. Triggers accept no default at all.
        if (dv && dv->is_number_integer())
          badDefault = !data::ToInteger(*dv, d.defaultInt);
        else
          badDefault = dv != nullptr;
      } else if (type == "bool") {
        d.type = ParamType::Bool;
        if (dv && dv->is_boolean())
          d.defaultBool = dv->get<bool>();
        else
          badDefault = dv != nullptr;
      } else if (type == "trigger") {
        d.type = ParamType::Trigger;
        badDefault = dv != nullptr;
      } else {
        r.Problem(where, "unknown type \"" + type + "\" (float, int, bool or trigger)");
        continue;
      }
      // The parameter is added all the same, so that conditions and speed parameters that name it
      // still resolve.
      if (badDefault) r.Problem(where, "\"default\" does not fit the type");
      out.params.push_back(std::move(d));
    }
  }
  // Must stay ahead of the layers, whose states look clips up by name and copy their lengths.
  if (j.contains("clips")) {
    if (!j["clips"].is_object())
      r.Problem("", "\"clips\" must be an object of named clips");
    else
      for (auto it = j["clips"].begin(); it != j["clips"].end(); ++it)
        r.Clip(it.key(), it.value(), out);
  }
  const Json& layers = j.contains("layers") ? j["layers"] : Json();
  if (!layers.is_array() || layers.empty()) {
    r.Problem("", "needs a non-empty \"layers\" list");
  } else {
    for (size_t i = 0; i < layers.size(); ++i) r.Layer(layers[i], i, out);
  }
  return !out.layers.empty();
}

// False means there is no usable controller, and a problem says why. `out` may then be partly
// filled and should not be used.
bool LoadControllerFile(const fs::path& file, ControllerDef& out,
                        std::vector<std::string>& problems) {
  const auto text = ReadContent(file);
  if (!text) {
    problems.push_back(file.string() + ": cannot be opened");
    return false;
  }
  // The arguments mean no callback, no exceptions and comments allowed. A syntax error thus gives
  // a discarded value, tested below, instead of a throw, and controller files may contain
  // comments.
  Json j = Json::parse(*text, nullptr, false, true);
  if (j.is_discarded()) {
    problems.push_back(file.string() + ": not valid JSON");
    return false;
  }
  std::string stem = file.filename().string();
  const std::string suffix = ".controller.json";
  // "Rifle.controller.json" has 21 characters and the suffix 16, which leaves "Rifle". A file name
  // without the suffix, or made of nothing else, is kept whole.
  if (stem.size() > suffix.size() && stem.ends_with(suffix))
    stem.resize(stem.size() - suffix.size());
  out.name = stem;
  try {
    return ParseController(j, file.string(), out, problems);
  } catch (const Json::exception& e) {
    // A shape the reader did not foresee: refused like any other problem, never fatal.
    problems.push_back(file.string() + ": " + e.what());
    return false;
  }
}

// An embedded zero character is refused because system calls would end the path there and open a
// different file from the one named. The caller must handle an empty result.
std::optional<fs::path> ControllerPath(const fs::path& contentDir, const std::string& name) {
  if (name.empty() || name.find('\0') != std::string::npos) return std::nullopt;
  return ResolveContentPath(contentDir, "anim/" + name + ".controller.json");
}

bool LoadNamedController(const fs::path& contentDir, const std::string& name, ControllerDef& out,
                         std::vector<std::string>& problems) {
  auto path = ControllerPath(contentDir, name);
  if (!path) {
    problems.push_back("controller \"" + name + "\" is not a file inside " +
                       (contentDir / "anim").string());
    return false;
  }
  return LoadControllerFile(*path, out, problems);
}

// The returned flag can be ignored, since each way to fail also adds a problem. An empty list
// means the controller loaded without complaint.
std::vector<std::string> CheckController(const fs::path& path) {
  ControllerDef def;
  std::vector<std::string> problems;
  LoadControllerFile(path, def, problems);
  return problems;
}

// Looks only at files directly in "anim", not in its subfolders. A content folder without "anim"
// gives an empty list, not a problem.
std::vector<std::string> CheckControllers(const fs::path& contentDir) {
  std::vector<std::string> out;
  std::error_code ec;
  fs::path dir = contentDir / "anim";
  if (!fs::is_directory(dir, ec)) return out;
  std::vector<fs::path> files;
  for (const auto& e : fs::directory_iterator(dir, ec)) {
    std::string n = e.path().filename().string();
    if (e.is_regular_file(ec) && n.ends_with(".controller.json")) files.push_back(e.path());
  }
  // Directory order is unspecified, so sorting makes the report come out the same on each run.
  std::sort(files.begin(), files.end());
  for (const auto& f : files) {
    auto p = CheckController(f);
    out.insert(out.end(), p.begin(), p.end());
  }
  return out;
}

}  // namespace eng::anim
