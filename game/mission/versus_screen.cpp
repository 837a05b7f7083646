#include "game/mission/versus_screen.hpp"

#include "engine/audio/audio.hpp"
#include "engine/core/time.hpp"
#include "engine/platform/log.hpp"
#include "engine/ui/image.hpp"
#include "engine/ui/text.hpp"

namespace game {

void CountDownScript::Reflect(eng::Reflector<CountDownScript>& r) {
  r.Field("timeLeft", &CountDownScript::timeLeft)
      .Field("text", &CountDownScript::text)
      .Field("countDownClips", &CountDownScript::countDownClips)
      .Field("audioSource", &CountDownScript::audioSource)
      .Field("VersusScreen", &CountDownScript::VersusScreen)
      .Field("tipsText", &CountDownScript::tipsText)
      .Field("loadingImage", &CountDownScript::loadingImage)
      .Field("tips", &CountDownScript::tips)
      .Coroutine("Count", &CountDownScript::Count);
}

void CountDownScript::OnEnable() {
  timeLeft = 5;
  if (text) text->text = "5";
  // A second team match from the same menu visit shows the intro again: count again, or
  // the player is left on a frozen intro.
  if (started_) Begin();
}

void CountDownScript::OnDisable() {
  timeLeft = 5;
  if (text) text->text = "5";
}

void CountDownScript::Start() {
  started_ = true;
  Begin();
}

void CountDownScript::Begin() {
  StartCoroutine(Count(), "Count");
  // The match behind stays frozen; the count waits in real time.
  eng::Time::setTimeScale(0);
}

eng::Routine CountDownScript::Count() {
  while (true) {
    if (timeLeft <= 0) {
      // Hiding our own object ends this sequence only at its next wait, so the versus
      // card is still shown.
      gameObject()->SetActive(false);
      if (VersusScreen) VersusScreen->SetActive(true);
      co_return;
    }
    int clip = timeLeft - 1;
    if (clip < static_cast<int>(countDownClips.size())) {
      if (audioSource) audioSource->PlayOneShot(countDownClips[clip]);
    } else {
      std::string line = "count: no clip ";
      line += std::to_string(clip);
      eng::Debug::LogWarning(line);
    }
    if (text) text->text = std::to_string(timeLeft);
    --timeLeft;
    co_await eng::WaitForSecondsRealtime(1);
  }
}

void versusScreenScript::Reflect(eng::Reflector<versusScreenScript>& r) {
  r.Field("introPanels", &versusScreenScript::introPanels)
      .Field("onFinished", &versusScreenScript::onFinished)
      .Coroutine("Hold", &versusScreenScript::Hold);
}

void versusScreenScript::OnEnable() {
  if (started_) Begin();
}

void versusScreenScript::Start() {
  started_ = true;
  Begin();
}

void versusScreenScript::Begin() {
  timeLeft = 4;
  StartCoroutine(Hold(), "Hold");
}

eng::Routine versusScreenScript::Hold() {
  while (timeLeft > 0) {
    timeLeft -= 1;
    co_await eng::WaitForSecondsRealtime(1);
  }
  // The count froze the game; the menu's scaled waits need it running again.
  eng::Time::setTimeScale(1);
  for (auto& p : introPanels)
    if (p) p->SetActive(false);
  gameObject()->SetActive(false);
  onFinished.Invoke();
}

}  // namespace game
