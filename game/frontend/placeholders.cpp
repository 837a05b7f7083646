#include "game/frontend/placeholders.hpp"

#include "engine/platform/application.hpp"
#include "engine/scene/scene_manager.hpp"
#include "game/frontend/sound_manager.hpp"
#include "game/state/game_configuration.hpp"

namespace game {

namespace {
void Click() {
  if (ZarvoSoundManager::_instance) ZarvoSoundManager::_instance->PlayBtnClickSound();
}
void BackClick() {
  if (ZarvoSoundManager::_instance) ZarvoSoundManager::_instance->PlayBackBtnClickSound();
}
}  // namespace

void MenuPlaceholder::Start() {
  if (ZarvoSoundManager::_instance) ZarvoSoundManager::_instance->PlayBGMusic("Music_MainMenu");
  ShowEnvironment();
}

void MenuPlaceholder::ShowEnvironment() {
  if (environmentLabel)
    environmentLabel->text =
        "Environment " + std::to_string(GameConfiguration::GetSelectedEnvironment());
}

void MenuPlaceholder::Play() {
  Click();
  if (loadingScreen) loadingScreen->SetActive(true);
}

void MenuPlaceholder::NextEnvironment() {
  Click();
  int count = environmentCount > 0 ? environmentCount : 1;
  GameConfiguration::SetSelectedEnvironment((GameConfiguration::GetSelectedEnvironment() + 1) %
                                            count);
  ShowEnvironment();
}

void MenuPlaceholder::Exit() {
  Click();
  eng::Application::Quit();
}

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
  co_await eng::WaitForSecondsRealtime(duration);
  Skip();
}

void IntroCard::Skip() {
  eng::SceneManager::LoadScene(menuScene);
}

}  // namespace game
