/*
 * Fires repeating bursts while stepping an animator through its states. Start launches Cycle, a
 * coroutine that sets burstLeft_ and firing_ and then waits. Update calls TryShot while firing_
 * holds, and the burst's last shot clears firing_, which lets Cycle go on to the reload and
 * movement steps. LateUpdate watches the animator's state and logs changes.
 */
#include "app/demos/audio_anim_demo.hpp"

#include <spdlog/spdlog.h>

#include "engine/core/time.hpp"

namespace app {

using eng::AudioSettings;
using eng::AudioSource;
using eng::NextFrame;
using eng::Routine;
using eng::Time;
using eng::WaitForSeconds;

void AudioAnimDemo::Start() {
  StartCoroutine(Cycle(), "Cycle");
}

Routine AudioAnimDemo::Cycle() {
  co_await WaitForSeconds(startDelay);
  while (true) {
    burstLeft_ = burstShots;
    firing_ = true;
    while (firing_) co_await NextFrame{};
    if (animator) animator->SetTrigger("Reload");  // Reload's exit time brings Idle back
    co_await WaitForSeconds(1.5f);
    if (animator) animator->SetInteger("AnimState", 2);
    co_await WaitForSeconds(1.0f);
    if (animator) animator->SetInteger("AnimState", 0);
    if (animator) animator->SetBool("Sprinting", true);
    co_await WaitForSeconds(0.6f);
    if (animator) animator->SetBool("Sprinting", false);
    co_await WaitForSeconds(0.5f);
  }
}

void AudioAnimDemo::Update() {
  if (firing_) TryShot();
}

// The automatic weapon's rhythm: a shot is scheduled up to schedulingTime ahead on the
// audio clock, fireRate after the previous one, so the spacing does not depend on the
// frame rate.
void AudioAnimDemo::TryShot() {
  const double now = AudioSettings::dspTime();
  // Times here are those of shots, not of calls. With the default rates, after a shot at 10.000
  // the next is due at 10.097; this line holds it back until 10.0776, then it is queued ahead for
  // 10.097.
  if (now < lastFireTime_ + 0.8 * fireRate) return;
  // A later call, past 10.097 in that example, restarts the rhythm from now, so missed shots are
  // not fired in a clump.
  if (now > lastFireTime_ + firingPauseMinimumTime) nextFireTime_ = now;
  if (!(now > nextFireTime_ - schedulingTime)) return;
  AudioSource* src = useA_ ? sourceA.get() : sourceB.get();
  useA_ = !useA_;
  if (src) {
    src->clip = shotClip;
    src->volume = fireVolume;
    src->PlayScheduled(nextFireTime_);
  }
  shotTimes.push_back(nextFireTime_);
  if (animator) animator->SetTrigger("Fire");
  lastFireTime_ = nextFireTime_;
  nextFireTime_ += fireRate;
  if (--burstLeft_ <= 0) firing_ = false;
}

void AudioAnimDemo::LateUpdate() {
  if (!animator || !animator->isInitialized()) return;
  std::string state = animator->currentStateName(0);
  if (state == lastState_) return;
  spdlog::info("AudioAnimDemo: animator state {} -> {} at {:.3f} s (audio clock {:.4f} s)",
               lastState_.empty() ? "(start)" : lastState_, state, Time::timeAsDouble(),
               AudioSettings::dspTime());
  lastState_ = state;
  ++stateChanges;
}

void AudioAnimDemo::OnReloadClick() {
  if (sourceB) sourceB->PlayOneShot(reloadClip, 1.0f);
}

}  // namespace app
