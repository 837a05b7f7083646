#include "game/frontend/loading.hpp"

#include <spdlog/spdlog.h>

#include <cmath>

#include "engine/core/time.hpp"
#include "engine/platform/application.hpp"
#include "engine/platform/random.hpp"
#include "game/state/game_configuration.hpp"

namespace game {

const std::vector<std::string>& DefaultTips() {
  static const std::vector<std::string> tips = {
      "Tips for Sniper: Press the aim button to aim and press fire button to shoot",
      "Tips: Bonus Contains many free weapons, Don't forget to claim!",
      "Tips: Options contains many usefull settings, please take a look!",
  };
  return tips;
}

std::string FormatProgress(float progress) {
  // Halves round away from zero.
  return std::to_string(static_cast<long>(std::lround(progress * 100.0f))) + "%";
}

namespace {
// One tip drawn uniformly; an empty list leaves the text as it is.
void ShowRandomTip(const std::vector<std::string>& tips, eng::Text* text) {
  if (tips.empty()) return;
  int i = eng::Random::Range(0, static_cast<int>(tips.size()));
  if (text) text->text = tips[static_cast<size_t>(i)];
}

// Counts each frame's unscaled duration once, the current frame included, and loads at
// the first end of frame past one second.
template <class Load>
eng::Routine LoadAfterASecond(Load load) {
  double elapsed = eng::Time::unscaledDeltaTime();
  uint64_t counted = eng::Time::frameCount();
  while (true) {
    co_await eng::WaitForEndOfFrame{};
    if (eng::Time::frameCount() != counted) {
      elapsed += eng::Time::unscaledDeltaTime();
      counted = eng::Time::frameCount();
    }
    if (elapsed > 1.0) {
      load();
      co_return;
    }
  }
}
}  // namespace

void LoadingScene::Start() {
  ShowRandomTip(AllTips, TextforTips.get());
  // A paused match that opens a loading screen resumes time.
  eng::Time::setTimeScale(1);
  Invoke("startnextScene", sceneStartDelay);
}

void LoadingScene::startnextScene() {
  if (isGamePlay) {
    // Only the five environments are gameplay scenes: anything else stored plays the first
    // rather than a demo scene further down the build list.
    int env = GameConfiguration::GetSelectedEnvironment();
    if (env < 0 || env > 4) {
      spdlog::warn("loading: stored environment {} is not 0-4; playing environment 0", env);
      env = 0;
    }
    ref_Loading_Sync = eng::SceneManager::LoadSceneAsync(env + 2);
  } else
    ref_Loading_Sync = eng::SceneManager::LoadSceneAsync(next_Scene);
  canLoad = true;
}

void LoadingScene::Update() {
  if (!canLoad) return;
  float p = ref_Loading_Sync.progress();
  if (fillBar) fillBar->fillAmount = p;
  if (loadingText) loadingText->text = FormatProgress(p);
}

void LoadingScene::ShowCPAd() {
  eng::Application::OpenURL(storePageUrl);
}

void Loading::OnEnable() {
  ShowTip();
}
void Loading::Start() {
  ShowTip();
}
void Loading::ShowTip() {
  ShowRandomTip(AllTips, TextforTips.get());
}

eng::Routine Loading::LoadScene(std::string name) {
  return LoadAfterASecond([name] { eng::SceneManager::LoadScene(name); });
}
eng::Routine Loading::LoadScene(int no) {
  return LoadAfterASecond([no] { eng::SceneManager::LoadScene(no); });
}

}  // namespace game
