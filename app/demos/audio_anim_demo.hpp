// The audio-and-animation demo: an automatic weapon whose shots are scheduled on the
// audio clock, alternating between two sources, and an animator driven through its
// states by trigger, int, bool and exit time. State changes are logged.
#pragma once

#include <string>
#include <vector>

#include "engine/anim/animator.hpp"
#include "engine/audio/audio.hpp"
#include "engine/core/component.hpp"

namespace app {

class AudioAnimDemo : public eng::Behaviour {
  SL_COMPONENT(AudioAnimDemo)
 public:
  eng::Ref<eng::AudioSource> sourceA, sourceB;
  eng::Ref<eng::Animator> animator;
  std::string shotClip = "shot_rifle";
  std::string reloadClip = "reload_magazine";
  float fireRate = 0.097f;
  float schedulingTime = 0.1f;            // how far ahead a shot may be scheduled
  float firingPauseMinimumTime = 0.097f;  // a longer pause restarts the rhythm
  float fireVolume = 0.9f;
  int burstShots = 12;
  float startDelay = 0.5f;

  // Audio-clock times of every scheduled shot, for tests and the summary.
  std::vector<double> shotTimes;
  int stateChanges = 0;

  void Start() override;
  void Update() override;
  void LateUpdate() override;
  eng::Routine Cycle();
  void OnReloadClick();  // an animation event of the reload clip

  static void Reflect(eng::Reflector<AudioAnimDemo>& r) {
    r.Field("sourceA", &AudioAnimDemo::sourceA)
        .Field("sourceB", &AudioAnimDemo::sourceB)
        .Field("animator", &AudioAnimDemo::animator)
        .Field("shotClip", &AudioAnimDemo::shotClip)
        .Field("reloadClip", &AudioAnimDemo::reloadClip)
        .Field("fireRate", &AudioAnimDemo::fireRate)
        .Field("schedulingTime", &AudioAnimDemo::schedulingTime)
        .Field("firingPauseMinimumTime", &AudioAnimDemo::firingPauseMinimumTime)
        .Field("fireVolume", &AudioAnimDemo::fireVolume)
        .Field("burstShots", &AudioAnimDemo::burstShots)
        .Field("startDelay", &AudioAnimDemo::startDelay)
        .Method("OnReloadClick", &AudioAnimDemo::OnReloadClick)
        .Coroutine("Cycle", &AudioAnimDemo::Cycle);
  }

 private:
  void TryShot();
  bool firing_ = false;
  int burstLeft_ = 0;
  bool useA_ = true;
  double lastFireTime_ = -16, nextFireTime_ = 0;
  std::string lastState_;
};

}  // namespace app
