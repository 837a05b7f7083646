// The two ways of changing scene: a loading screen with progress and a tip, and a short
// real-time pause followed by a plain load.
#pragma once

#include <string>
#include <vector>

#include "engine/core/component.hpp"
#include "engine/scene/scene_manager.hpp"
#include "engine/ui/image.hpp"
#include "engine/ui/text.hpp"

namespace game {

// The tips both loaders show by default.
const std::vector<std::string>& DefaultTips();
// Load progress 0..1 as shown on a loading screen: whole percent, rounded, then "%".
std::string FormatProgress(float progress);

class LoadingScene : public eng::Behaviour {
  SL_COMPONENT(LoadingScene)
 public:
  eng::AsyncOperation ref_Loading_Sync;
  bool canLoad = false;
  float sceneStartDelay = 3;
  bool isGamePlay = false;
  std::string next_Scene;
  eng::Ref<eng::Image> fillBar;
  eng::Ref<eng::Text> loadingText;
  eng::Ref<eng::Text> TextforTips;
  std::vector<std::string> AllTips = DefaultTips();
  // Our own store page, opened by ShowCPAd.
  std::string storePageUrl = "https://play.google.com/store/apps/details?id=com.strikeline.game";

  void Start() override;
  void Update() override;
  void startnextScene();
  void ShowCPAd();

  static void Reflect(eng::Reflector<LoadingScene>& r) {
    r.Field("canLoad", &LoadingScene::canLoad)
        .Field("sceneStartDelay", &LoadingScene::sceneStartDelay)
        .Field("isGamePlay", &LoadingScene::isGamePlay)
        .Field("next_Scene", &LoadingScene::next_Scene)
        .Field("fillBar", &LoadingScene::fillBar)
        .Field("loadingText", &LoadingScene::loadingText)
        .Field("TextforTips", &LoadingScene::TextforTips)
        .Field("AllTips", &LoadingScene::AllTips)
        .Field("storePageUrl", &LoadingScene::storePageUrl)
        .Method("startnextScene", &LoadingScene::startnextScene)
        .Method("ShowCPAd", &LoadingScene::ShowCPAd);
  }
};

class Loading : public eng::Behaviour {
  SL_COMPONENT(Loading)
 public:
  eng::Ref<eng::Text> TextforTips;
  std::vector<std::string> AllTips = DefaultTips();

  void OnEnable() override;
  void Start() override;
  // Sequences for the caller to start on its own component: after more than one second
  // of real time (time scale 0 included) they load the scene.
  eng::Routine LoadScene(std::string name);
  eng::Routine LoadScene(int no);

  static void Reflect(eng::Reflector<Loading>& r) {
    r.Field("TextforTips", &Loading::TextforTips)
        .Field("AllTips", &Loading::AllTips)
        .Coroutine("LoadScene",
                   static_cast<eng::Routine (Loading::*)(std::string)>(&Loading::LoadScene));
  }

 private:
  void ShowTip();
};

}  // namespace game
