// The kit's small level with the weapon controller's own needs: the three audio sources
// on the weapon holder, a live sound manager, and (on request) the audio clock.
// The input sampler is switched off; tests set its record directly.
#pragma once

#include <filesystem>
#include <memory>
#include <vector>

#include "engine/audio/audio_system.hpp"
#include "engine/core/time.hpp"
#include "game/frontend/sound_manager.hpp"
#include "tests/game/kit/kit_fixture.hpp"

namespace weapons_test {

using eng::GameObject;
using eng::vec3;

class WeaponWorld : public kit_test::KitWorld {
 protected:
  eng::audio::AudioSystem* audio = nullptr;
  game::FPSRigidBodyWalker* walker = nullptr;
  game::Ironsights* sights = nullptr;

  // With `withAudio`, the audio clock runs (headless, with the frames); without it the
  // clock stands still and the weapon keeps its rhythm on game time.
  void Build(bool withAudio) {
    if (withAudio) {
      eng::audio::AudioOptions options;
      options.contentDir = (std::filesystem::path(STRIKELINE_SOURCE_DIR_PATH) / "content").string();
      audio = world.AddSystem(std::make_unique<eng::audio::AudioSystem>(world, options));
    }
    GameObject* sm = world.CreateObject("Sound Manager");
    sm->AddComponent<game::ZarvoSoundManager>();
    BuildLevel();
    GameObject* holder = weapons->gameObject();
    for (int i = 0; i < 3; ++i) holder->AddComponent<eng::AudioSource>()->playOnAwake = false;
    sights = holder->GetComponent<game::Ironsights>();
    walker = player->GetComponent<game::FPSRigidBodyWalker>();
    rifle->fireSnd = "shot_rifle";
    input->SetEnabled(false);
    Begin();
  }

  // Past the first draw's switching window and the level's first two seconds.
  void Settle() { RunSeconds(2.2f); }

  void Frames(int n, float dt) {
    for (int i = 0; i < n; ++i) world.Frame(dt);
  }

  // Audio-clock start times of the shots scheduled so far.
  std::vector<double> ShotStarts() const {
    std::vector<double> out;
    if (!audio) return out;
    for (const auto& r : audio->history())
      if (r.kind == "scheduled" && r.clip == "shot_rifle") out.push_back(r.start);
    return out;
  }

  void Hold(bool fire) {
    input->firePress = fire && !input->fireHold;
    input->fireHold = fire;
  }
};

}  // namespace weapons_test
