// The four-picture countdown: before a team match in the menu, and at the start of a
// team match with its intro cameras.
#pragma once

#include <string>
#include <vector>

#include "engine/core/component.hpp"
#include "engine/ui/image.hpp"

namespace game {

class CountDownMM : public eng::Behaviour {
  SL_COMPONENT(CountDownMM)
 public:
  bool isGameplay = false;
  eng::Ref<eng::Image> counter;
  std::vector<std::string> countingSprites;     // four, one a second
  eng::Ref<eng::GameObject> waitingScreen;      // optional, shown at the end
  std::vector<eng::Ref<eng::GameObject>> Cams;  // three intro cameras, or none

  void OnEnable() override;
  eng::Routine Count();

  static void Reflect(eng::Reflector<CountDownMM>& r) {
    r.Field("isGameplay", &CountDownMM::isGameplay)
        .Field("counter", &CountDownMM::counter)
        .Field("countingSprites", &CountDownMM::countingSprites)
        .Field("waitingScreen", &CountDownMM::waitingScreen)
        .Field("Cams", &CountDownMM::Cams)
        .Coroutine("Count", &CountDownMM::Count);
  }

 private:
  void Finish();
  void Cam(size_t i, bool on);
};

}  // namespace game
