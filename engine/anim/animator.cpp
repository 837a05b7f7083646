/*
 * Plays a controller's layered state machines and writes the resulting pose to the transforms
 * below the animator. Each Update runs Evaluate, which per layer advances time, fires clip events,
 * picks at most one transition and calls the state hooks; then queued plays run, the layers are
 * blended over the rest pose, and IK goals are applied last. Hooks and events may call back into
 * the animator, so evaluating_ makes Play wait in a queue, and initialized_ is tested after each
 * callback, since the callback may have disabled the animator.
 */
#include "engine/anim/animator.hpp"

#include <spdlog/spdlog.h>

#include <algorithm>
#include <cmath>
#include <set>

#include "engine/anim/anim_system.hpp"
#include "engine/core/math.hpp"
#include "engine/core/time.hpp"
#include "engine/render/renderers.hpp"

namespace eng {

using anim::CondMode;
using anim::ParamType;

namespace {

// One line per distinct problem for the whole run: setters are called every frame.
void LogOnce(const std::string& key, const std::string& line) {
  // Shared by all animators of the process, so the key must name what makes a problem distinct:
  // two animators with the same missing parameter in the same controller give one line.
  static std::set<std::string> seen;
  if (seen.insert(key).second) spdlog::warn("anim: {}", line);
}

const char* TypeName(ParamType t) {
  switch (t) {
    case ParamType::Float:
      return "float";
    case ParamType::Int:
      return "int";
    case ParamType::Bool:
      return "bool";
    case ParamType::Trigger:
      return "trigger";
  }
  return "?";
}

}  // namespace

Animator::Animator() = default;
Animator::~Animator() = default;

// ---- controller and parameters ---------------------------------------------------

bool Animator::EnsureController() {
  // The flag is set before the lookup, so a failed load is not tried again; later calls return
  // false at once. Parameter calls may come before the first enable and load the controller here
  // themselves.
  if (def_) return true;
  if (triedLoad_) return false;
  triedLoad_ = true;
  auto* sys = world().GetSystem<anim::AnimSystem>();
  if (!sys) {
    LogOnce("nosystem", "the world has no animation system; animators stay still");
    return false;
  }
  def_ = sys->Get(controller);
  if (!def_) {
    LogOnce("ctl/" + controller,
            "the animator of \"" + name() + "\" has no controller \"" + controller + "\"");
    return false;
  }
  ResetParams();
  return true;
}

// Fills the values from the controller's defaults, one slot per parameter in the definition's
// order, so an index from FindParam fits both lists.
void Animator::ResetParams() {
  params_.assign(def_->params.size(), {});
  for (size_t i = 0; i < params_.size(); ++i) {
    const auto& p = def_->params[i];
    params_[i] = {p.defaultFloat, p.defaultInt, p.defaultBool};
  }
  paramsStale_ = false;
}

// Turns a name into a parameter index, or -1 after logging an unknown name or a wrong type.
// Setters then do nothing and getters return false or zero. With anyBool a bool or a trigger fits,
// which lets GetBool read a trigger that SetBool refuses to write.
int Animator::Param(const std::string& pname, ParamType want, bool anyBool) {
  if (!EnsureController()) return -1;
  int i = def_->FindParam(pname);
  if (i < 0) {
    LogOnce("param/" + def_->name + "/" + pname,
            "controller \"" + def_->name + "\" has no parameter \"" + pname + "\"");
    return -1;
  }
  ParamType t = def_->params[size_t(i)].type;
  bool fits = t == want || (anyBool && (t == ParamType::Bool || t == ParamType::Trigger));
  if (!fits) {
    LogOnce("type/" + def_->name + "/" + pname + "/" + TypeName(want),
            "parameter \"" + pname + "\" of controller \"" + def_->name + "\" is a " + TypeName(t) +
                ", not a " + TypeName(want));
    return -1;
  }
  return i;
}

void Animator::SetTrigger(const std::string& n) {
  if (int i = Param(n, ParamType::Trigger); i >= 0) params_[size_t(i)].b = true;
}
void Animator::ResetTrigger(const std::string& n) {
  if (int i = Param(n, ParamType::Trigger); i >= 0) params_[size_t(i)].b = false;
}
void Animator::SetBool(const std::string& n, bool v) {
  if (int i = Param(n, ParamType::Bool); i >= 0) params_[size_t(i)].b = v;
}
void Animator::SetFloat(const std::string& n, float v) {
  if (int i = Param(n, ParamType::Float); i >= 0) params_[size_t(i)].f = v;
}
void Animator::SetInteger(const std::string& n, int v) {
  if (int i = Param(n, ParamType::Int); i >= 0) params_[size_t(i)].i = v;
}
bool Animator::GetBool(const std::string& n) {
  int i = Param(n, ParamType::Bool, true);
  return i >= 0 && params_[size_t(i)].b;
}
float Animator::GetFloat(const std::string& n) {
  int i = Param(n, ParamType::Float);
  return i >= 0 ? params_[size_t(i)].f : 0.0f;
}
int Animator::GetInteger(const std::string& n) {
  int i = Param(n, ParamType::Int);
  return i >= 0 ? params_[size_t(i)].i : 0;
}
bool Animator::HasParameter(const std::string& n) {
  return EnsureController() && def_->FindParam(n) >= 0;
}

// ---- lifecycle ----------------------------------------------------------------------

void Animator::Awake() {
  EnsureController();
}

void Animator::OnEnable() {
  if (!EnsureController()) return;
  if (initialized_) return;  // kept across a disable
  // Stale only after a disable that dropped the state. On the first enable, values set beforehand
  // are kept; on a later one everything returns to the defaults, including values set while
  // disabled.
  if (paramsStale_) ResetParams();
  Begin();
}

void Animator::OnDisable() {
  if (!initialized_ || keepStateOnDisable) return;
  // The passes end here; a dying object gets no hooks (what they would touch is going too).
  if (!gameObject()->destroyPending()) {
    // Exit hooks run while initialized_ is still true, because CallHooks stops without it. The old
    // value of evaluating_ is put back, as the disable may come from a hook in the middle of
    // Evaluate.
    bool was = evaluating_;
    evaluating_ = true;
    for (int l = 0; l < int(layers_.size()) && initialized_; ++l) CallHooks(l, 2);
    evaluating_ = was;
  }
  initialized_ = false;
  paramsStale_ = true;
  pendingPlays_.clear();
}

void Animator::Begin() {
  // Built once per animator: hooks keep their members across passes, and a hook that
  // re-enables the animator from inside a callback must not lose its own instance.
  if (layers_.size() != def_->layers.size()) {
    layers_.clear();
    layers_.resize(def_->layers.size());
    for (size_t l = 0; l < layers_.size(); ++l) {
      const auto& ld = def_->layers[l];
      layers_[l].behaviours.resize(ld.states.size());
      for (size_t s = 0; s < ld.states.size(); ++s)
        for (const auto& bn : ld.states[s].behaviours)
          if (auto b = MakeStateBehaviour(bn)) layers_[l].behaviours[s].push_back(std::move(b));
    }
    BindCurves();
  }
  // Each enable starts every layer in its default state at time 0 without a fade, and a weight set
  // through SetLayerWeight goes back to the controller's.
  for (size_t l = 0; l < layers_.size(); ++l) {
    layers_[l].state = def_->layers[l].defaultState;
    layers_[l].norm = 0;
    layers_[l].fresh = true;
    layers_[l].from = -1;
    layers_[l].weight = def_->layers[l].weight;
  }
  // Has to come before the enter hooks, which CallHooks skips while it is false.
  initialized_ = true;
  bool was = evaluating_;
  evaluating_ = true;
  for (int l = 0; l < int(layers_.size()) && initialized_; ++l) CallHooks(l, 0);
  evaluating_ = was;
  // If Begin ran inside another pass, the outer pass runs the queue when it is done.
  if (!was) RunQueuedPlays();
}

// Play() asked for from inside a hook or an event waits until the current pass change
// is complete, so no hook sees its state left twice.
void Animator::RunQueuedPlays() {
  while (!pendingPlays_.empty() && initialized_) {
    auto [layer, st] = pendingPlays_.front();
    // The entry is copied and removed before Switch, because its hooks may call Play and grow the
    // list. Such a play goes to the back and runs in this same loop.
    pendingPlays_.erase(pendingPlays_.begin());
    evaluating_ = true;
    Switch(layer, st.first, st.second, nullptr);
    evaluating_ = false;
  }
  pendingPlays_.clear();
}

// Links each curve to a transform. Curves that move the same object share one entry of bound_,
// which holds its rest pose, the properties that are animated and the layers allowed to move it.
// curveBinding_ keeps one index per curve, in curve order.
void Animator::BindCurves() {
  bound_.clear();
  curveBinding_.assign(def_->clips.size(), {});
  for (size_t c = 0; c < def_->clips.size(); ++c) {
    for (const auto& curve : def_->clips[c].curves) {
      Transform* t = BindTarget(curve);
      int index = -1;
      if (!t) {
        LogOnce("bind/" + def_->name + "/" + name() + "/" + curve.path,
                "clip \"" + def_->clips[c].name + "\" animates \"" + curve.path + "\", which \"" +
                    name() + "\" does not have");
      } else {
        for (size_t b = 0; b < bound_.size(); ++b)
          if (bound_[b].target.get() == t->gameObject()) index = int(b);
        if (index < 0) {
          Bound b;
          b.target = t->gameObject()->ref();
          b.restPosition = t->localPosition();
          b.restRotation = t->localRotation();
          b.restScale = t->localScale();
          for (const auto& ld : def_->layers) {
            // An empty mask lets the layer move everything. Otherwise the target or one of its
            // parents below the animator must be named in the mask, so naming an arm takes in its
            // hand and fingers. The animator's own object is not compared, so a masked layer never
            // moves it.
            bool in = ld.mask.empty();
            for (Transform* up = t; !in && up && up != &transform(); up = up->parent())
              in = std::find(ld.mask.begin(), ld.mask.end(), up->gameObject()->name) !=
                   ld.mask.end();
            b.inLayer.push_back(in ? 1 : 0);
          }
          bound_.push_back(b);
          index = int(bound_.size()) - 1;
        }
        Bound& b = bound_[size_t(index)];
        b.position |= curve.property == anim::CurveProperty::Position;
        b.rotation |= curve.property == anim::CurveProperty::Rotation;
        b.scale |= curve.property == anim::CurveProperty::Scale;
      }
      // A curve without a target still adds its -1; SampleClip looks bindings up by curve
      // position, and a gap would shift the ones after it.
      curveBinding_[c].push_back(index);
    }
  }
}

// A model's clip names paths below the skinned renderer made of that model's skin, which
// may sit on this object or below it (its bones are made here if it has not woken yet).
Transform* Animator::BindTarget(const anim::Curve& curve) {
  if (curve.path.empty()) return &transform();
  if (Transform* t = transform().Find(curve.path)) return t;
  if (!curve.model) return nullptr;
  for (SkinnedMeshRenderer* r : gameObject()->GetComponentsInChildren<SkinnedMeshRenderer>(true)) {
    r->EnsureBones();
    if (Transform* t = r->transform().Find(curve.path)) return t;
  }
  return nullptr;
}

bool Animator::isInitialized() const {
  return initialized_ && isActiveAndEnabled();
}

void Animator::Update() {
  if (!initialized_) return;
  const TimeState& t = world().time();
  Evaluate(unscaledTime ? t.unscaledDeltaTime : t.deltaTime);
}

// ---- the state machine ---------------------------------------------------------------

AnimatorStateInfo Animator::Info(int layer) const {
  AnimatorStateInfo info;
  // layers_ stays empty until the first enable, so its size is what guards the lookup; a bad layer
  // or an early call gets a default info.
  if (!def_ || layer < 0 || layer >= int(layers_.size())) return info;
  const auto& s = def_->layers[size_t(layer)].states[size_t(layers_[size_t(layer)].state)];
  info.name = s.name;
  info.normalizedTime = layers_[size_t(layer)].norm;
  info.length = s.length;
  info.speed = s.speed;
  info.loop = s.loop;
  return info;
}

AnimatorStateInfo Animator::GetCurrentAnimatorStateInfo(int layer) const {
  return Info(layer);
}
std::string Animator::currentStateName(int layer) const {
  return Info(layer).name;
}
float Animator::normalizedTime(int layer) const {
  return Info(layer).normalizedTime;
}
bool Animator::IsInTransition(int layer) const {
  return def_ && layer >= 0 && layer < int(layers_.size()) && layers_[size_t(layer)].from >= 0;
}

float Animator::GetTransitionWeight(int layer) const {
  if (!IsInTransition(layer)) return 1;
  const LayerState& ls = layers_[size_t(layer)];
  // The share of the state being entered: 0.05 s into a fade of 0.2 s gives 0.25. The duration is
  // above zero here, since Switch sets from only for such a fade.
  return std::clamp(ls.fade / ls.fadeDuration, 0.0f, 1.0f);
}

std::string Animator::previousStateName(int layer) const {
  if (!IsInTransition(layer)) return "";
  return def_->layers[size_t(layer)].states[size_t(layers_[size_t(layer)].from)].name;
}

float Animator::GetLayerWeight(int layer) const {
  return def_ && layer >= 0 && layer < int(layers_.size()) ? layers_[size_t(layer)].weight : 0;
}

void Animator::SetLayerWeight(int layer, float weight) {
  if (!def_ || layer < 0 || layer >= int(layers_.size())) return;
  // Tested for finiteness first, because clamp would let a NaN through and the pose would be
  // blended with it; a value that is not finite counts as full weight.
  layers_[size_t(layer)].weight = std::isfinite(weight) ? std::clamp(weight, 0.0f, 1.0f) : 1.0f;
}

int Animator::layerCount() const {
  return def_ ? int(def_->layers.size()) : 0;
}

// The pointers belong to the animator's layers and must not be deleted. The list is empty before
// the first enable.
std::vector<StateMachineBehaviour*> Animator::GetBehaviours(int layer, const std::string& state) {
  std::vector<StateMachineBehaviour*> out;
  if (!def_ || layer < 0 || layer >= int(layers_.size())) return out;
  int s = def_->layers[size_t(layer)].FindState(state);
  if (s < 0) return out;
  for (auto& b : layers_[size_t(layer)].behaviours[size_t(s)]) out.push_back(b.get());
  return out;
}

// Calls the hooks of the layer's current state: which is 0 for enter, 1 for update, 2 for exit.
// The info is taken once, so all hooks of a pass see the same state and time even if one of them
// changes the animator.
void Animator::CallHooks(int layer, int which) {
  LayerState& ls = layers_[size_t(layer)];
  AnimatorStateInfo info = Info(layer);
  // Hooks may change the state machine; walk a copy of the list of this pass's hooks.
  std::vector<StateMachineBehaviour*> hooks;
  for (auto& b : ls.behaviours[size_t(ls.state)]) hooks.push_back(b.get());
  for (StateMachineBehaviour* h : hooks) {
    if (!initialized_) return;
    if (which == 0)
      h->OnStateEnter(*this, info, layer);
    else if (which == 1)
      h->OnStateUpdate(*this, info, layer);
    else
      h->OnStateExit(*this, info, layer);
  }
}

// Leaves the current state and enters another, by a transition or, with by null, by a direct Play
// that neither fades nor uses up triggers. The exit hooks run before the state index changes and
// the enter hooks after, so each set sees its own state.
void Animator::Switch(int layer, int to, float offset, const anim::TransitionDef* by) {
  // Triggers are used up before the exit hooks run, so a trigger that a hook sets again survives
  // for the next evaluation.
  if (by)
    for (const auto& c : by->conditions)
      if (def_->params[size_t(c.param)].type == ParamType::Trigger)
        params_[size_t(c.param)].b = false;
  CallHooks(layer, 2);
  if (!initialized_) return;
  LayerState& ls = layers_[size_t(layer)];
  if (by && by->duration > 0) {
    // A switch during a fade starts a new fade from the state that was being entered; the older
    // state drops out of the blend.
    ls.from = ls.state;
    ls.fromNorm = ls.norm;
    ls.fade = 0;
    ls.fadeDuration = by->duration;
  } else {
    ls.from = -1;
  }
  ls.state = to;
  ls.norm = std::max(0.0f, offset);
  // Marks that nothing of this state has been evaluated yet, so that events and exit times lying
  // exactly on its start still count.
  ls.fresh = true;
  CallHooks(layer, 0);
}

// True when every condition holds and the exit time, if there is one, has been reached. A
// transition with neither holds at once. prev and cur are the state's normalized times before and
// after this step.
bool Animator::Holds(const anim::TransitionDef& t, const anim::StateDef& s, float prev, float cur,
                     bool fresh) const {
  for (const auto& c : t.conditions) {
    const ParamValue& v = params_[size_t(c.param)];
    const bool isInt = def_->params[size_t(c.param)].type == ParamType::Int;
    const float x = isInt ? float(v.i) : v.f;
    bool ok = false;
    switch (c.mode) {
      case CondMode::If:
        ok = v.b;
        break;
      case CondMode::IfNot:
        ok = !v.b;
        break;
      case CondMode::Greater:
        ok = x > c.threshold;
        break;
      case CondMode::Less:
        ok = x < c.threshold;
        break;
      case CondMode::Equals:
        // Compares the integer value with the threshold rounded to the nearest whole number, so
        // 2.6 stands for 3.
        ok = v.i == int(std::lround(c.threshold));
        break;
      case CondMode::NotEqual:
        ok = v.i != int(std::lround(c.threshold));
        break;
    }
    if (!ok) return false;
  }
  if (!t.hasExitTime) return true;
  const float e = t.exitTime;
  // Normalized time is not wrapped in a loop, so an exit time of 2 means two full rounds. Once
  // reached, it stays reached.
  if (!s.loop || e >= 1) return cur >= e;
  // Looping: each time the state passes e, 1 + e, 2 + e, ...
  float at = std::max(std::ceil(prev - e), 0.0f) + e;
  // With e = 0.75, a step from 1.7 to 1.8 finds at = 1.75 and holds. A step that starts exactly at
  // 1.75 already counted that passing, so it waits for 2.75.
  if (at <= prev && !fresh) at += 1;  // passed exactly at the end of the last evaluation
  return at <= cur;
}

// Sends the clip events that lie after prev and up to cur, so an event on the border of two steps
// fires once. With inclusive, on a state's first step, one exactly at prev counts too.
void Animator::FireEvents(int layer, float prev, float cur, bool inclusive) {
  const auto& s = def_->layers[size_t(layer)].states[size_t(layers_[size_t(layer)].state)];
  if (s.clip < 0) return;
  const auto& clip = def_->clips[size_t(s.clip)];
  if (clip.events.empty() || !(cur > prev || inclusive)) return;
  Ref<GameObject> self = gameObject()->ref();
  auto fire = [&](const anim::ClipEvent& e) {
    if (!gameObject()->SendMessage(e.function, e.arg))
      LogOnce("event/" + def_->name + "/" + e.function,
              "animation event \"" + e.function + "\" of clip \"" + clip.name +
                  "\" has no receiver on \"" + name() + "\"");
  };
  const float lo = std::max(prev, 0.0f);
  const int firstLoop = s.loop ? int(std::floor(lo)) : 0;
  const int lastLoop = s.loop ? int(std::floor(cur)) : 0;
  // Goes through every loop the step touches. From 0.9 to 1.1, an event at 0.1 s of a 2 s clip is
  // tried at 0.05 and at 1.05, and fires for the second. A long step over several loops fires it
  // once for each.
  for (int k = firstLoop; k <= lastLoop; ++k) {
    for (const auto& e : clip.events) {
      const float at = float(k) + e.time / clip.length;
      if (!s.loop && at > 1.0f) continue;
      if ((at > prev || (inclusive && at >= prev)) && at <= cur) {
        fire(e);
        // The receiver may have destroyed the object or disabled the animator; self goes null in
        // the first case, so it is tested before any member.
        if (!self || !initialized_) return;
      }
    }
  }
}

void Animator::Evaluate(float deltaTime) {
  if (!initialized_ || !def_) return;
  const float dt = deltaTime * speed;
  evaluating_ = true;
  for (int l = 0; l < int(layers_.size()); ++l) {
    const auto& ld = def_->layers[size_t(l)];
    LayerState& ls = layers_[size_t(l)];
    const auto& s = ld.states[size_t(ls.state)];
    // The state's speed, times the live value of a float parameter if the state names one; at 0
    // the state stands still.
    float rate = s.speed * (s.speedParam >= 0 ? params_[size_t(s.speedParam)].f : 1.0f);
    if (ls.from >= 0) {
      const auto& fs = ld.states[size_t(ls.from)];
      float fromRate = fs.speed * (fs.speedParam >= 0 ? params_[size_t(fs.speedParam)].f : 1.0f);
      ls.fromNorm += dt * fromRate / fs.length;
      // The fade runs in seconds scaled by the animator's speed, not by that of the state, so a
      // state standing still can still fade.
      ls.fade += dt;
      if (ls.fade >= ls.fadeDuration) ls.from = -1;
    }
    const float prev = ls.norm;
    const bool fresh = ls.fresh;
    // Time counts in lengths of the state: 0.02 s in a state 0.5 s long adds 0.04.
    ls.norm = prev + dt * rate / s.length;
    ls.fresh = false;
    FireEvents(l, prev, ls.norm, fresh);
    if (!initialized_) break;
    const anim::TransitionDef* pick = nullptr;
    // Transitions from any state are tried before the state's own, and in both lists the first
    // that holds wins, so their order in the controller is their priority.
    for (const auto& t : ld.anyState) {
      if (t.to == ls.state && !t.canTransitionToSelf) continue;
      if (Holds(t, s, prev, ls.norm, fresh)) {
        pick = &t;
        break;
      }
    }
    for (size_t i = 0; !pick && i < s.transitions.size(); ++i)
      if (Holds(s.transitions[i], s, prev, ls.norm, fresh)) pick = &s.transitions[i];
    // One switch per layer and evaluation. The new state does not advance until the next call, and
    // the update hooks are skipped in this one.
    if (pick)
      Switch(l, pick->to, pick->offset, pick);
    else
      CallHooks(l, 1);
    if (!initialized_) break;
  }
  evaluating_ = false;
  // Run before Pose, so a Play asked for by a hook or an event already shows in this frame.
  RunQueuedPlays();
  if (!initialized_) return;
  Pose();
  RunIK();
}

void Animator::Play(const std::string& stateName, int layer, float normalizedTime) {
  if (!EnsureController()) return;
  if (layer < 0 || layer >= int(def_->layers.size())) {
    LogOnce("layer/" + def_->name + "/" + std::to_string(layer),
            "controller \"" + def_->name + "\" has no layer " + std::to_string(layer));
    return;
  }
  int s = def_->layers[size_t(layer)].FindState(stateName);
  if (s < 0) {
    LogOnce("state/" + def_->name + "/" + stateName,
            "controller \"" + def_->name + "\" has no state \"" + stateName + "\"");
    return;
  }
  // Names are checked first, so a wrong one is logged even on a disabled animator, but the request
  // itself is then dropped. Playing the current state restarts it, with its exit and enter hooks.
  if (!initialized_) return;
  pendingPlays_.push_back({layer, {s, normalizedTime}});
  if (!evaluating_) RunQueuedPlays();
}

// ---- poses and IK -----------------------------------------------------------------------

namespace {
// Hands sample the two keys around t and the share between them. The curve needs at least one key,
// sorted by time; outside its range the first or last key holds. Between keys at 0 and 0.5, t =
// 0.125 gives 0.25.
template <class Sample>
void SampleKeys(const anim::Curve& curve, float t, Sample&& sample) {
  const auto& keys = curve.keys;
  if (t <= keys.front().time) return sample(keys.front(), keys.front(), 0.0f);
  if (t >= keys.back().time) return sample(keys.back(), keys.back(), 0.0f);
  if (curve.step) {
    // The last key at or before t holds until the next.
    auto at = std::upper_bound(keys.begin(), keys.end(), t,
                               [](float x, const anim::Keyframe& k) { return x < k.time; });
    return sample(*(at - 1), *(at - 1), 0.0f);
  }
  // t lies strictly between the first and last key here, so the search finds a key that has one
  // before it.
  auto it = std::lower_bound(keys.begin(), keys.end(), t,
                             [](const anim::Keyframe& k, float x) { return k.time < x; });
  const auto& a = *(it - 1);
  const auto& b = *it;
  float span = b.time - a.time;
  sample(a, b, span > 0 ? (t - a.time) / span : 1.0f);
}
}  // namespace

void Animator::SampleClip(int clipIndex, float n, bool loop, std::vector<Sampled>& out) const {
  const auto& clip = def_->clips[size_t(clipIndex)];
  // A looping state uses the fraction, so 2.25 samples at a quarter of the clip; any other stays
  // on its last frame after 1.
  float local = loop ? n - std::floor(n) : std::clamp(n, 0.0f, 1.0f);
  float t = local * clip.length;
  for (size_t c = 0; c < clip.curves.size(); ++c) {
    int bi = curveBinding_[size_t(clipIndex)][c];
    if (bi < 0) continue;
    Sampled& o = out[size_t(bi)];
    const auto& curve = clip.curves[c];
    SampleKeys(curve, t, [&](const anim::Keyframe& a, const anim::Keyframe& b, float u) {
      switch (curve.property) {
        case anim::CurveProperty::Position:
          o.position = glm::mix(a.value, b.value, u);
          // Bits of has: 1 position, 2 rotation, 4 scale. Pose reads them to tell a sampled value
          // from one left over from an earlier sample.
          o.has |= 1;
          break;
        case anim::CurveProperty::Rotation:
          o.rotation = eng::math::SlerpUnclamped(a.rotation, b.rotation, u);
          o.has |= 2;
          break;
        case anim::CurveProperty::Scale:
          o.scale = glm::mix(a.value, b.value, u);
          o.has |= 4;
          break;
      }
    });
  }
}

void Animator::Pose() {
  if (bound_.empty()) return;
  // Animated properties go back to rest first. Otherwise a layer of partial weight would blend
  // over its own result of the last frame and creep towards its full pose.
  for (Bound& b : bound_) {
    GameObject* go = b.target.get();
    if (!go) continue;
    if (b.position) go->transform().setLocalPosition(b.restPosition);
    if (b.rotation) go->transform().setLocalRotation(b.restRotation);
    if (b.scale) go->transform().setLocalScale(b.restScale);
  }
  toPose_.resize(bound_.size());
  fromPose_.resize(bound_.size());
  for (size_t l = 0; l < layers_.size(); ++l) {
    const LayerState& ls = layers_[l];
    const auto& ld = def_->layers[l];
    const auto& s = ld.states[size_t(ls.state)];
    const int fromClip = ls.from >= 0 ? ld.states[size_t(ls.from)].clip : -1;
    if ((s.clip < 0 && fromClip < 0) || ls.weight <= 0) continue;
    for (auto& p : toPose_) p.has = 0;
    for (auto& p : fromPose_) p.has = 0;
    if (s.clip >= 0) SampleClip(s.clip, ls.norm, s.loop, toPose_);
    if (fromClip >= 0)
      SampleClip(fromClip, ls.fromNorm, ld.states[size_t(ls.from)].loop, fromPose_);
    // The current state's share; what a state leaves alone keeps the pose below.
    const float w = GetTransitionWeight(int(l));
    const bool fading = ls.from >= 0 && w < 1;
    const float lw = ls.weight;
    for (size_t bi = 0; bi < bound_.size(); ++bi) {
      const Sampled& to = toPose_[bi];
      const Sampled& from = fromPose_[bi];
      const uint8_t has = to.has | (fading ? from.has : 0);
      if (!has || !bound_[bi].inLayer[l]) continue;
      GameObject* go = bound_[bi].target.get();
      if (!go) continue;
      Transform& tr = go->transform();
      // Blends twice: between the two states by w, then over the layers below by the layer's
      // weight. From 0 to 10 at w = 0.25 gives 2.5; over a value of 4 at layer weight 0.5 that
      // becomes 3.25. A state without this property stands in with the value below.
      if (has & 1) {
        const vec3 below = tr.localPosition();
        vec3 v = to.has & 1 ? to.position : below;
        if (fading) v = glm::mix(from.has & 1 ? from.position : below, v, w);
        tr.setLocalPosition(lw < 1 ? glm::mix(below, v, lw) : v);
      }
      if (has & 2) {
        const quat below = tr.localRotation();
        quat v = to.has & 2 ? to.rotation : below;
        if (fading) v = eng::math::SlerpUnclamped(from.has & 2 ? from.rotation : below, v, w);
        tr.setLocalRotation(lw < 1 ? eng::math::SlerpUnclamped(below, v, lw) : v);
      }
      if (has & 4) {
        const vec3 below = tr.localScale();
        vec3 v = to.has & 4 ? to.scale : below;
        if (fading) v = glm::mix(from.has & 4 ? from.scale : below, v, w);
        tr.setLocalScale(lw < 1 ? glm::mix(below, v, lw) : v);
      }
    }
  }
}

void Animator::RunIK() {
  bool any = false;
  for (const auto& l : def_->layers) any = any || l.ikPass;
  if (!any) return;
  // Weights start at zero on each pass, so a receiver has to set them every time to keep a goal.
  // Goal positions and rotations are kept.
  for (auto& g : ik_) g.positionWeight = g.rotationWeight = 0;
  Ref<GameObject> self = gameObject()->ref();
  for (int l = 0; l < int(def_->layers.size()); ++l) {
    if (!def_->layers[size_t(l)].ikPass) continue;
    // Held as weak references in a list of their own, because a receiver may add or destroy
    // components while the loop runs.
    std::vector<Ref<Component>> receivers;
    for (auto& c : gameObject()->components())
      if (dynamic_cast<AnimatorIKReceiver*>(c.get())) receivers.emplace_back(c.get());
    for (auto& r : receivers) {
      Component* c = r.get();
      if (!c || !c->enabled()) continue;
      dynamic_cast<AnimatorIKReceiver*>(c)->OnAnimatorIK(l);
      if (!self || !initialized_) return;
    }
  }
  // One index picks both the bone name and the goal, so this order has to match the values of
  // AvatarIKGoal.
  const std::string* bones[4] = {&leftFootBone, &rightFootBone, &leftHandBone, &rightHandBone};
  for (int g = 0; g < 4; ++g) {
    const IKGoal& goal = ik_[size_t(g)];
    if (bones[g]->empty() || (goal.positionWeight <= 0 && goal.rotationWeight <= 0)) continue;
    Transform* t = transform().Find(*bones[g]);
    if (!t) {
      LogOnce("ikbone/" + name() + "/" + *bones[g],
              "IK bone \"" + *bones[g] + "\" is not a child of \"" + name() + "\"");
      continue;
    }
    // Moves the bone itself towards the goal in world space; its parents are not bent to reach it.
    // The goals of all layers share ik_, so the last value written wins.
    if (goal.positionWeight > 0)
      t->setPosition(glm::mix(t->position(), goal.position, std::min(goal.positionWeight, 1.0f)));
    if (goal.rotationWeight > 0)
      t->setRotation(eng::math::SlerpUnclamped(t->rotation(), goal.rotation,
                                               std::min(goal.rotationWeight, 1.0f)));
  }
}

void Animator::SetIKPosition(AvatarIKGoal g, const vec3& p) {
  ik_[size_t(g)].position = p;
}
void Animator::SetIKRotation(AvatarIKGoal g, const quat& q) {
  ik_[size_t(g)].rotation = q;
}
void Animator::SetIKPositionWeight(AvatarIKGoal g, float w) {
  ik_[size_t(g)].positionWeight = std::clamp(w, 0.0f, 1.0f);
}
void Animator::SetIKRotationWeight(AvatarIKGoal g, float w) {
  ik_[size_t(g)].rotationWeight = std::clamp(w, 0.0f, 1.0f);
}
vec3 Animator::GetIKPosition(AvatarIKGoal g) const {
  return ik_[size_t(g)].position;
}
quat Animator::GetIKRotation(AvatarIKGoal g) const {
  return ik_[size_t(g)].rotation;
}
float Animator::GetIKPositionWeight(AvatarIKGoal g) const {
  return ik_[size_t(g)].positionWeight;
}
float Animator::GetIKRotationWeight(AvatarIKGoal g) const {
  return ik_[size_t(g)].rotationWeight;
}

}  // namespace eng
