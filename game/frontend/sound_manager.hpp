// The game's one place for interface sounds and background music, and the owner of the
// sound and music switches. Everything reaches it through `_instance`; callers that
// play through it test that `_instance` is live first.
#pragma once

#include <string>
#include <vector>

#include "engine/audio/audio.hpp"
#include "engine/core/component.hpp"

namespace game {

class ZarvoSoundManager : public eng::Behaviour {
  SL_COMPONENT(ZarvoSoundManager)
 public:
  static inline const std::string KEY_isSoundON = "isSoundON";
  static inline const std::string KEY_isMusicON = "isMusicON";
  // Never set until a manager wakes up, so it tests as not live: a placeholder with no
  // outputs.
  static eng::Ref<ZarvoSoundManager> _instance;
  static eng::Ref<ZarvoSoundManager> Instance() { return _instance; }

  std::string _Clip_Btnclick;
  std::string backBtnClickClip;
  std::string nextBtnClickClip;
  // The library searched by name, first match in list order.
  std::vector<std::string> audioClips;
  eng::Ref<eng::AudioSource> _audioSourceSFX;
  eng::Ref<eng::AudioSource> _audioSourceMusic;
  bool isFromAwake = false;

  // The switches touch only the store, so they work without a live manager. Exactly 1
  // is on; absent reads as on.
  static bool isSoundON();
  static bool isMusicON();
  static void setSoundValue(int value);
  static void setMusicValue(int value);

  void PlayBtnClickSound();
  void PlayBackBtnClickSound();
  void PlaySoundClip(const std::string& clipToPlay);
  void PlaySound(const std::string& fileName);
  void PlayBGMusic(const std::string& fileName);
  void StopBgMusic();

  void Awake() override;
  void Start() override;
  void OnDestroy() override;

  static void Reflect(eng::Reflector<ZarvoSoundManager>& r) {
    r.Field("_Clip_Btnclick", &ZarvoSoundManager::_Clip_Btnclick)
        .Field("backBtnClickClip", &ZarvoSoundManager::backBtnClickClip)
        .Field("nextBtnClickClip", &ZarvoSoundManager::nextBtnClickClip)
        .Field("audioClips", &ZarvoSoundManager::audioClips)
        .Field("isFromAwake", &ZarvoSoundManager::isFromAwake)
        .Method("PlayBtnClickSound", &ZarvoSoundManager::PlayBtnClickSound)
        .Method("PlayBackBtnClickSound", &ZarvoSoundManager::PlayBackBtnClickSound)
        .Method("PlaySoundClip", &ZarvoSoundManager::PlaySoundClip)
        .Method("PlaySound", &ZarvoSoundManager::PlaySound)
        .Method("PlayBGMusic", &ZarvoSoundManager::PlayBGMusic)
        .Method("StopBgMusic", &ZarvoSoundManager::StopBgMusic)
        // Before everything else, so a scene's first frame can already play through it.
        .Order(-100);
  }

 private:
  void TakeOutputs();
  void PlayEffect(const std::string& clip);
  const std::string* FindClip(const std::string& name) const;
};

}  // namespace game
