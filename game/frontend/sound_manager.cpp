#include "game/frontend/sound_manager.hpp"

#include "engine/core/world.hpp"
#include "game/state/game_configuration.hpp"

namespace game {

eng::Ref<ZarvoSoundManager> ZarvoSoundManager::_instance;

bool ZarvoSoundManager::isSoundON() {
  return GameConfiguration::GetIntegerKeyValue(KEY_isSoundON, 1) == 1;
}
bool ZarvoSoundManager::isMusicON() {
  return GameConfiguration::GetIntegerKeyValue(KEY_isMusicON, 1) == 1;
}
void ZarvoSoundManager::setSoundValue(int value) {
  GameConfiguration::SetIntegerKeyValue(KEY_isSoundON, value);
}
void ZarvoSoundManager::setMusicValue(int value) {
  GameConfiguration::SetIntegerKeyValue(KEY_isMusicON, value);
}

void ZarvoSoundManager::Awake() {
  // A copy made from a live manager carries the flag and goes. A scene holding a
  // manager that is loaded again would bring a second one playing its own music: the
  // first one stays the instance and the newcomer goes too.
  if (isFromAwake || (_instance && _instance.get() != this)) {
    world().Destroy(gameObject());
  } else {
    _instance = eng::Ref<ZarvoSoundManager>(this);
    world().DontDestroyOnLoad(gameObject());
  }
  isFromAwake = true;
}

void ZarvoSoundManager::Start() {
  if (gameObject()->destroyPending()) return;
  TakeOutputs();
}

void ZarvoSoundManager::OnDestroy() {
  if (_instance.get() == this) _instance.reset();
}

void ZarvoSoundManager::TakeOutputs() {
  std::vector<eng::AudioSource*> outputs = gameObject()->GetComponents<eng::AudioSource>();
  if (outputs.size() > 0) _audioSourceSFX = eng::Ref<eng::AudioSource>(outputs[0]);
  if (outputs.size() > 1) _audioSourceMusic = eng::Ref<eng::AudioSource>(outputs[1]);
}

const std::string* ZarvoSoundManager::FindClip(const std::string& name) const {
  for (const std::string& c : audioClips)
    if (c == name) return &c;
  return nullptr;
}

void ZarvoSoundManager::PlayEffect(const std::string& clip) {
  // Called before our first frame (another object's Start in the same scene): take the
  // outputs now rather than drop the sound.
  if (!_audioSourceSFX) TakeOutputs();
  eng::AudioSource* sfx = _audioSourceSFX.get();
  if (!sfx) return;
  // Clearing the clip ends what was playing, whether or not the new one plays.
  sfx->Stop();
  sfx->clip = clip;
  if (!sfx->clip.empty() && isSoundON()) sfx->Play();
}

void ZarvoSoundManager::PlayBtnClickSound() {
  PlayEffect(_Clip_Btnclick);
}
void ZarvoSoundManager::PlayBackBtnClickSound() {
  PlayEffect(backBtnClickClip);
}
void ZarvoSoundManager::PlaySoundClip(const std::string& clipToPlay) {
  PlayEffect(clipToPlay);
}
void ZarvoSoundManager::PlaySound(const std::string& fileName) {
  const std::string* found = FindClip(fileName);
  PlayEffect(found ? *found : std::string());
}

void ZarvoSoundManager::PlayBGMusic(const std::string& fileName) {
  if (!_audioSourceMusic) TakeOutputs();
  eng::AudioSource* music = _audioSourceMusic.get();
  if (!music) return;
  // A name not in the library keeps the current clip, so it restarts the current track.
  if (const std::string* found = FindClip(fileName)) music->clip = *found;
  if (music->clip.empty()) return;
  // Volume first so a restart after StopBgMusic never starts silent for a moment.
  music->volume = 0.5f;
  if (isMusicON()) music->Play();
}

void ZarvoSoundManager::StopBgMusic() {
  eng::AudioSource* music = _audioSourceMusic.get();
  if (!music) return;
  music->Stop();
  music->volume = 0;
}

}  // namespace game
