// The spoken five-second count before a team match (the game frozen, real-time waits),
// then the versus card for four seconds.
#pragma once

#include <string>
#include <vector>

#include "engine/core/component.hpp"

namespace eng {
class AudioSource;
}
namespace eng::ui {
class Image;
class Text;
}  // namespace eng::ui

namespace game {

class CountDownScript : public eng::Behaviour {
  SL_COMPONENT(CountDownScript)
 public:
  int timeLeft = 5;
  eng::Ref<eng::ui::Text> text;
  // Clip k plays when k + 1 seconds are left.
  std::vector<std::string> countDownClips;
  eng::Ref<eng::AudioSource> audioSource;
  eng::Ref<eng::GameObject> VersusScreen;
  // Declared for the scene; the count does not use them.
  eng::Ref<eng::ui::Text> tipsText;
  eng::Ref<eng::ui::Image> loadingImage;
  std::vector<std::string> tips;

  void OnEnable() override;
  void OnDisable() override;
  void Start() override;
  eng::Routine Count();

  static void Reflect(eng::Reflector<CountDownScript>& r);

 private:
  void Begin();
  bool started_ = false;
};

class versusScreenScript : public eng::Behaviour {
  SL_COMPONENT(versusScreenScript)
 public:
  // Hidden with the card when it ends (the line-ups and the count around it).
  std::vector<eng::Ref<eng::GameObject>> introPanels;
  // Called once the card has hidden itself (the menu goes on to the weapons).
  eng::Event onFinished;

  void OnEnable() override;
  void Start() override;
  eng::Routine Hold();
  float secondsLeft() const { return timeLeft; }

  static void Reflect(eng::Reflector<versusScreenScript>& r);

 private:
  void Begin();
  float timeLeft = 0;
  bool started_ = false;
};

}  // namespace game
