#include "game/frontend/placeholders.hpp"

#include "engine/scene/scene_manager.hpp"
#include "game/frontend/sound_manager.hpp"

namespace game {

namespace {
void BackClick() {
  if (ZarvoSoundManager::_instance) ZarvoSoundManager::_instance->PlayBackBtnClickSound();
}
}  // namespace

void LevelPlaceholder::Start() {
  // A match starts in silence.
  if (ZarvoSoundManager::_instance) ZarvoSoundManager::_instance->StopBgMusic();
  if (label) label->text = "Environment " + std::to_string(environment);
}

void LevelPlaceholder::Back() {
  BackClick();
  if (loadingScreen) loadingScreen->SetActive(true);
}

void IntroCard::Start() {
  StartCoroutine(Run(), "Run");
}

eng::Routine IntroCard::Run() {
  // Counts real time, so a paused game clock does not hold the card.
  co_await eng::WaitForSecondsRealtime(duration);
  Skip();
}

void IntroCard::Skip() {
  eng::SceneManager::LoadScene(menuScene);
}

}  // namespace game
