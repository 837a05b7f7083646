/*
 * Implements small, independent scene behaviours that remove objects, turn them, switch panels and
 * show read-outs. Each works from its own fields and the engine's callbacks, and none calls
 * another. What matters most when changing one is its clock: some count game time and stop with a
 * freeze, some count real time, and SelfRotate steps once per frame.
 */
#include "game/mission/scene_components.hpp"

#include <cmath>

#include "engine/anim/animator.hpp"
#include "engine/audio/audio.hpp"
#include "engine/core/time.hpp"
#include "engine/core/world.hpp"
#include "engine/input/input.hpp"
#include "engine/ui/ui.hpp"
#include "game/frontend/sound_manager.hpp"

namespace game {

// ---- removal ----

void DestroyAfterSomeTime::Reflect(eng::Reflector<DestroyAfterSomeTime>& r) {
  r.Field("TimeToDestroy", &DestroyAfterSomeTime::TimeToDestroy)
      .Method("MyFun", &DestroyAfterSomeTime::MyFun);
}
void DestroyAfterSomeTime::Start() {
  // Invoke finds the method by this string, so it must match the name given in Reflect.
  Invoke("MyFun", TimeToDestroy);
}
void DestroyAfterSomeTime::MyFun() {
  world().Destroy(gameObject());
}

void DestroyFadeImage::Reflect(eng::Reflector<DestroyFadeImage>& r) {
  r.Field("flag", &DestroyFadeImage::flag);
}
void DestroyFadeImage::Start() {
  // Arms the check in Update, whatever value the scene stored in flag.
  flag = true;
}
void DestroyFadeImage::Update() {
  auto* img = gameObject()->GetComponent<eng::ui::Image>();
  // Alpha is tested as "at or below 0" so that a fade that overshoots still counts. Clearing flag
  // makes the switch-off happen once per arming.
  if (img && img->color.a <= 0 && flag) {
    flag = false;
    gameObject()->SetActive(false);
  }
}

void DestrySceneObject::Reflect(eng::Reflector<DestrySceneObject>& r) {
  r.Field("destroyTime", &DestrySceneObject::destroyTime);
}
void DestrySceneObject::Start() {
  world().Destroy(gameObject(), destroyTime);
}

void DisableObject::Reflect(eng::Reflector<DisableObject>& r) {
  r.Field("delay", &DisableObject::delay);
}
void DisableObject::OnEnable() {
  world().Destroy(gameObject(), delay);
}

void EnableDisable::Reflect(eng::Reflector<EnableDisable>& r) {
  r.Field("onEnable", &EnableDisable::onEnable).Field("onDisable", &EnableDisable::onDisable);
}
void EnableDisable::OnEnable() {
  onEnable.Invoke();
}
void EnableDisable::OnDisable() {
  onDisable.Invoke();
}

// ---- motion ----

void Rotate::Reflect(eng::Reflector<Rotate>&) {}
void Rotate::Start() {
  // The angles are read once and then kept here. Update writes all three back each frame, so a
  // turn applied to this object from elsewhere is overwritten.
  angle_ = transform().eulerAngles();
}
void Rotate::Update() {
  angle_.y += eng::Time::deltaTime() * kDegreesPerSecond;
  transform().setEulerAngles(angle_);
}

void SelfRotate::Reflect(eng::Reflector<SelfRotate>& r) {
  r.Field("rotationSpeed", &SelfRotate::rotationSpeed)
      .Field("autoRotateSpeed", &SelfRotate::autoRotateSpeed)
      .Method("Drag", &SelfRotate::Drag)
      .Method("Release", &SelfRotate::Release);
}
void SelfRotate::OnEnable() {
  // Taken at every switch-on and restored at switch-off, so drags and self-turning don't carry
  // over to the next showing.
  initialRot_ = transform().localRotation();
}
void SelfRotate::OnDisable() {
  transform().setLocalRotation(initialRot_);
}
void SelfRotate::DragBy(float mouseX) {
  // The amount is kept for Release. With the default 0.2, an axis value of 10 gives 2 degrees. The
  // pivot is the object's own position, so it turns without moving, and the downward axis makes a
  // positive drag turn against a positive autoRotateSpeed.
  XaxisRotation_ = mouseX * rotationSpeed;
  transform().RotateAround(transform().position(), {0, -1, 0}, XaxisRotation_);
}
void SelfRotate::Drag() {
  DragBy(eng::Input::GetAxis("Mouse X"));
}
void SelfRotate::Release() {
  // Only the last drag step decides: a positive or zero one flips the sign of the self-turning
  // speed, a negative one leaves it.
  if (XaxisRotation_ >= 0) autoRotateSpeed = -autoRotateSpeed;
}
void SelfRotate::Update() {
  // Not scaled by frame time: the default 2 gives 120 degrees per second at 60 frames per second.
  transform().Rotate({0, 1, 0}, autoRotateSpeed);
}

void ItemRotationScript::Reflect(eng::Reflector<ItemRotationScript>& r) {
  r.Field("speed", &ItemRotationScript::speed);
}
// A physics step lasts fixedDeltaTime in game time, so dividing by the time scale gives its real
// length. At scale 0.5 a 0.02 s step counts as 0.04 s, and a speed of 90 turns 3.6 degrees. At
// scale 0 the plain step is used, which avoids a division by zero.
void ItemRotationScript::FixedUpdate() {
  // Unscaled: the gift box keeps turning behind a frozen game's panels.
  float step = eng::Time::timeScale() > 0 ? eng::Time::fixedDeltaTime() / eng::Time::timeScale()
                                          : eng::Time::fixedDeltaTime();
  transform().Rotate({0, 1, 0}, static_cast<float>(speed) * step, true);
}

// ---- panels ----

void OnAnimationOnStart::Reflect(eng::Reflector<OnAnimationOnStart>& r) {
  r.Field("AnimationName", &OnAnimationOnStart::AnimationName);
}
void OnAnimationOnStart::Start() {
  if (auto* a = gameObject()->GetComponent<eng::Animator>()) a->SetBool(AnimationName, true);
}

void OpenVictoryPanel::Reflect(eng::Reflector<OpenVictoryPanel>& r) {
  r.Field("VictoryEffect", &OpenVictoryPanel::VictoryEffect)
      .Field("VictoryPanel", &OpenVictoryPanel::VictoryPanel)
      .Method("OpenPanel", &OpenVictoryPanel::OpenPanel);
}
void OpenVictoryPanel::OpenPanel() {
  if (VictoryEffect) VictoryEffect->SetActive(false);
  if (VictoryPanel) VictoryPanel->SetActive(true);
}

void onEnableScorePanel::Reflect(eng::Reflector<onEnableScorePanel>& r) {
  r.Field("killspanel", &onEnableScorePanel::killspanel);
}
void onEnableScorePanel::OnEnable() {
  if (killspanel) killspanel->SetActive(false);
}

void ScriptToClose::Reflect(eng::Reflector<ScriptToClose>& r) {
  r.Field("panel", &ScriptToClose::panel)
      .Field("time", &ScriptToClose::time)
      .Field("offpanel", &ScriptToClose::offpanel);
}
void ScriptToClose::Start() {
  // The sound setting decides about the animator as well as the audio source. The closing routine
  // below starts either way.
  if (ZarvoSoundManager::Instance() && ZarvoSoundManager::isSoundON()) {
    if (auto* a = gameObject()->GetComponent<eng::Animator>()) a->SetEnabled(true);
    if (auto* s = gameObject()->GetComponent<eng::AudioSource>()) s->SetEnabled(true);
  }
  StartCoroutine(Close(), "Close");
}
eng::Routine ScriptToClose::Close() {
  co_await eng::WaitForSeconds(time);
  if (offpanel) {
    if (panel) panel->SetActive(false);
    co_return;
  }
  eng::Transform* parent = transform().parent();
  // Without a parent there is nothing to hand over, and the object stays as it is.
  if (!parent) co_return;
  // No wait follows, so the remaining switches still run although this one turns off the object's
  // own parent.
  parent->gameObject()->SetActive(false);
  if (parent->childCount() > 1) parent->GetChild(1)->gameObject()->SetActive(true);
  gameObject()->SetActive(false);
}

void scriptToClose::Reflect(eng::Reflector<scriptToClose>& r) {
  r.Field("timeMax", &scriptToClose::timeMax)
      .Field("currentTime", &scriptToClose::currentTime)
      .Field("USeEnable", &scriptToClose::USeEnable)
      .Method("closeFunction", &scriptToClose::closeFunction);
}
void scriptToClose::OnEnable() {
  // Update counts scaled time, so in a frozen game the panel would never reach timeMax and close.
  eng::Time::setTimeScale(1);
  currentTime = 0;
  if (!USeEnable) {
    // A timeMax set in the scene counts only with USeEnable on; otherwise each showing resets it
    // to 2.49 seconds.
    timeMax = 2.49f;
    gameObject()->SetActive(true);
  }
}
void scriptToClose::Update() {
  currentTime += eng::Time::deltaTime();
  if (currentTime > timeMax) closeFunction();
}
void scriptToClose::closeFunction() {
  gameObject()->SetActive(false);
}

// ---- read-outs ----

void fps3::Reflect(eng::Reflector<fps3>& r) {
  r.Field("label", &fps3::label).Field("count", &fps3::count);
}
void fps3::Start() {
  StartCoroutine(Loop(), "Loop");
}
eng::Routine fps3::Loop() {
  while (true) {
    // Any scale other than exactly 1 reads as a pause, slow motion included. Both paths through
    // the loop must wait, or it would never hand control back to the engine.
    if (eng::Time::timeScale() != 1) {
      label = "Pause";
      // Game time on purpose: at scale 0 the routine rests here with "Pause" on screen until time
      // runs again.
      co_await eng::WaitForSeconds(0.5f);
      continue;
    }
    // Real time here: a wait in game time begun just before a freeze would hold the rate
    // on screen for the whole pause.
    co_await eng::WaitForSecondsRealtime(0.1f);
    // The rate comes from one frame, not an average: 0.02 s gives 50. The check for 0 avoids a
    // division by zero, and the two real-time waits make a new reading about every 0.6 s.
    float dt = eng::Time::unscaledDeltaTime();
    count = dt > 0 ? 1 / dt : 0;
    label = "FPS :";
    label += std::to_string(static_cast<long>(std::nearbyint(count)));
    co_await eng::WaitForSecondsRealtime(0.5f);
  }
}
void fps3::OnGUI() {
  eng::GUI::setDepth(2);
  eng::GUI::Label(recc, label, gui1);
}

void OnFixedStep::Reflect(eng::Reflector<OnFixedStep>& r) {
  r.Field("onStep", &OnFixedStep::onStep);
}
void OnFixedStep::FixedUpdate() {
  onStep.Invoke();
}

void FillBar::Reflect(eng::Reflector<FillBar>& r) {
  r.Field("FillValue", &FillBar::FillValue).Field("FillImage", &FillBar::FillImage);
}
void FillBar::OnEnable() {
  // Starting from 0 at each switch-on replays the filling. The amount is tracked here, so it
  // advances even without an image.
  currentFill_ = 0;
  if (eng::ui::Image* img = FillImage) img->fillAmount = 0;
}
void FillBar::Update() {
  // Stops once the target is reached; a FillValue of 0.56 takes about half a second of game time
  // at 1.12 per second.
  if (currentFill_ >= FillValue) return;
  currentFill_ += eng::Time::deltaTime() * kSpeed;
  if (eng::ui::Image* img = FillImage) img->fillAmount = currentFill_;
}

}  // namespace game
