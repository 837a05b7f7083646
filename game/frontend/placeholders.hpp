// Stand-ins for the gameplay scenes and the intro until the real ones arrive, plus a
// small hook that calls scene-bound methods once a scene starts.
#pragma once

#include <string>

#include "engine/core/component.hpp"
#include "engine/ui/text.hpp"

namespace game {

// Runs its bound calls once, before the first frame (a scene's own start-up steps).
class StartEvents : public eng::Behaviour {
  SL_COMPONENT(StartEvents)
 public:
  eng::Event onStart;
  void Start() override { onStart.Invoke(); }
  static void Reflect(eng::Reflector<StartEvents>& r) { r.Field("onStart", &StartEvents::onStart); }
};

class LevelPlaceholder : public eng::Behaviour {
  SL_COMPONENT(LevelPlaceholder)
 public:
  int environment = 0;
  eng::Ref<eng::Text> label;
  // An inactive loading screen that goes back to the menu.
  eng::Ref<eng::GameObject> loadingScreen;

  void Start() override;
  void Back();

  static void Reflect(eng::Reflector<LevelPlaceholder>& r) {
    r.Field("environment", &LevelPlaceholder::environment)
        .Field("label", &LevelPlaceholder::label)
        .Field("loadingScreen", &LevelPlaceholder::loadingScreen)
        .Method("Back", &LevelPlaceholder::Back);
  }
};

// The intro card: back to the menu when skipped or after `duration` seconds of real time.
class IntroCard : public eng::Behaviour {
  SL_COMPONENT(IntroCard)
 public:
  float duration = 6;
  std::string menuScene = "MainMenu";

  void Start() override;
  eng::Routine Run();
  void Skip();

  static void Reflect(eng::Reflector<IntroCard>& r) {
    r.Field("duration", &IntroCard::duration)
        .Field("menuScene", &IntroCard::menuScene)
        .Method("Skip", &IntroCard::Skip)
        .Coroutine("Run", &IntroCard::Run);
  }
};

}  // namespace game
