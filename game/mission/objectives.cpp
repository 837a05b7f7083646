/*
 * Runs the opening of a mission, from the frozen objective panel to the first voice lines.
 * OnObjectives stops game time at its start, and its OK handler starts the clock and then either
 * the team countdown or the waves. CutSceneScript separately chooses between a timed cut scene and
 * the play interface, and StartingCam moves the overview camera a step per frame. Since game time
 * stands still until OK, whatever must progress before then counts real time or frames.
 */
#include "game/mission/objectives.hpp"

#include "engine/core/math.hpp"
#include "engine/core/time.hpp"
#include "engine/core/world.hpp"
#include "engine/platform/log.hpp"
#include "game/frontend/sound_manager.hpp"
#include "game/frontend/top_bar.hpp"
#include "game/match/game_stat.hpp"
#include "game/mission/wave_manager.hpp"
#include "game/state/game_configuration.hpp"

namespace game {

namespace {
// Scene references may be left unset; going through here lets callers switch them without a check
// of their own.
void Show(const eng::Ref<eng::GameObject>& go, bool on) {
  if (go) go->SetActive(on);
}
}  // namespace

// ---- OnObjectives ----

void OnObjectives::Reflect(eng::Reflector<OnObjectives>& r) {
  r.Field("ObjectivePanel", &OnObjectives::ObjectivePanel)
      .Field("counter", &OnObjectives::counter)
      .Field("startingCam", &OnObjectives::startingCam)
      .Method("OkButtonWork", &OnObjectives::OkButtonWork)
      .Method("MyFun", &OnObjectives::MyFun)
      .Coroutine("PlayStartSFX", &OnObjectives::PlayStartSFX)
      .Order(5);
}

void OnObjectives::Start() {
  eng::Time::setTimeScale(0);
}

// Sound, top bar, wave manager and match state are each optional, so the panel still closes and
// time still starts in a scene that lacks them.
void OnObjectives::OkButtonWork() {
  if (ZarvoSoundManager::_instance) ZarvoSoundManager::_instance->PlayBtnClickSound();
  Show(ObjectivePanel, false);
  if (TopBarGameplay* bar = TopBarGameplay::_instance.get()) bar->HideTopBar();
  MyNPCWaveManager* waves = MyNPCWaveManager::instance;
  if (waves) waves->TimeCounterStart();
  GameStat* stat = GameStat::instance;
  if (stat) stat->CheckAutoShoot();
  // Running time from here on: the countdown's own waits are in game time too.
  eng::Time::setTimeScale(1);
  // Mode 1 is the team mode; a missing key reads as 0 and takes the other branch. In team mode the
  // play interface and the minimap give way to the countdown, and the teams are not activated
  // here.
  if (GameConfiguration::GetIntegerKeyValue(GameConfiguration::KEY_MODE, 0) == 1) {
    if (stat) {
      for (auto& go : stat->gameplayUI) Show(go, false);
      Show(stat->minimap, false);
    }
    Show(counter, true);
  } else {
    // The countdown hides the overview camera in team mode; here nothing else would.
    Show(startingCam, false);
    if (waves) waves->ActivateTeams();
  }
  // Comes after time is running again, because the routine's waits are in game time and would not
  // end in a frozen game.
  StartCoroutine(PlayStartSFX(), "PlayStartSFX");
}

void OnObjectives::MyFun() {
  if (TopBarGameplay* bar = TopBarGameplay::_instance.get()) bar->ShowTopBar();
}

// The delays add up: with the constants 0.5 and 1.0 the second voice line comes 1.5 seconds of
// game time after the start. The sound manager is checked anew after each wait, as it may be gone
// by then.
eng::Routine OnObjectives::PlayStartSFX() {
  if (ZarvoSoundManager::_instance) ZarvoSoundManager::_instance->PlayBGMusic("Music_Match");
  co_await eng::WaitForSeconds(kGoodLuckDelay);
  if (ZarvoSoundManager::_instance) ZarvoSoundManager::_instance->PlaySound("iSR-Good_Luck");
  co_await eng::WaitForSeconds(kGoGoGoDelay);
  if (ZarvoSoundManager::_instance) ZarvoSoundManager::_instance->PlaySound("iSR-Go_Go_Go");
}

// ---- CutSceneScript ----

void CutSceneScript::Reflect(eng::Reflector<CutSceneScript>& r) {
  r.Field("CutSceneObject", &CutSceneScript::CutSceneObject)
      .Field("GamePlayUI", &CutSceneScript::GamePlayUI)
      .Field("Camera1OfLevels", &CutSceneScript::Camera1OfLevels)
      .Field("Camera2OfLevels", &CutSceneScript::Camera2OfLevels)
      .Field("FadeImage", &CutSceneScript::FadeImage)
      .Field("FadeImage2", &CutSceneScript::FadeImage2)
      .Field("FireButton", &CutSceneScript::FireButton)
      .Field("LevelAssetGroup", &CutSceneScript::LevelAssetGroup)
      .Field("OnCutscene", &CutSceneScript::OnCutscene)
      .Field("BankCutscene", &CutSceneScript::BankCutscene)
      .Field("CutTime", &CutSceneScript::CutTime)
      .Method("OnGamePlay", &CutSceneScript::OnGamePlay)
      .Method("OnSecondCamera", &CutSceneScript::OnSecondCamera)
      .Coroutine("PlayBankCut", &CutSceneScript::PlayBankCut)
      .Order(3);
}

void CutSceneScript::OnDestroy() {
  // A duplicate that Start has rejected is destroyed too; the comparison keeps it from clearing
  // the reference to the live instance.
  if (instance.get() == this) instance.reset();
}

void CutSceneScript::Start() {
  // A second instance removes its whole object and returns before it touches the interface or
  // starts a cut scene.
  if (instance && instance.get() != this) {
    world().Destroy(gameObject());
    return;
  }
  instance = this;
  // The level of the selected environment, as the wave manager plays it.
  SelectedLevel = GameConfiguration::GetSelectedLevel(GameConfiguration::GetSelectedEnvironment());
  // Levels count from 0, so only the first can play the cut scene, and only with OnCutscene set.
  // Both paths end in OnGamePlay, the other one after CutTime seconds.
  if (SelectedLevel != 0 || !OnCutscene)
    OnGamePlay();
  else
    StartCoroutine(PlayBankCut(), "PlayBankCut");
}

eng::Routine CutSceneScript::PlayBankCut() {
  Show(BankCutscene, true);
  co_await eng::WaitForSecondsRealtime(CutTime);
  Show(BankCutscene, false);
  OnGamePlay();
  eng::Debug::Log("CutSceneDone!");
}

void CutSceneScript::OnGamePlay() {
  Show(CutSceneObject, false);
  Show(GamePlayUI, true);
  Show(FadeImage2, true);
  // Sets the full size outright, replacing any scale the button had before.
  if (FireButton) FireButton->transform().setLocalScale(eng::vec3(1, 1, 1));
  Show(LevelAssetGroup, true);
}

void CutSceneScript::OnSecondCamera() {
  auto i = static_cast<size_t>(SelectedLevel);
  // The sign is tested as well as the size, and each list has its own bounds check because their
  // lengths may differ. The fade image is shown even when neither list has an entry for the level.
  if (SelectedLevel >= 0 && i < Camera1OfLevels.size()) Show(Camera1OfLevels[i], false);
  if (SelectedLevel >= 0 && i < Camera2OfLevels.size()) Show(Camera2OfLevels[i], true);
  Show(FadeImage, true);
}

// ---- StartingCam ----

void StartingCam::Reflect(eng::Reflector<StartingCam>& r) {
  r.Field("CamPos", &StartingCam::CamPos).Field("timeToMove", &StartingCam::timeToMove);
}

// Compares positions only, so a rotation still under way doesn't hold up the next leg. Way-point i
// must exist and be set: Start and Update check this before calling any of these helpers.
bool StartingCam::At(int i) const {
  return eng::math::Distance(transform().position(),
                             CamPos[static_cast<size_t>(i)]->transform().position()) <= kAt;
}

void StartingCam::JumpTo(int i) {
  eng::Transform& to = CamPos[static_cast<size_t>(i)]->transform();
  transform().setPosition(to.position());
  transform().setRotation(to.rotation());
}

// One step value serves both movements. With timeToMove 0.1, a leg of 10 units takes about 100
// frames, in which the camera can turn at most 10 degrees. MoveTowards stops at its target instead
// of passing it, which is what lets At succeed.
void StartingCam::StepTowards(int i) {
  eng::Transform& to = CamPos[static_cast<size_t>(i)]->transform();
  transform().setPosition(
      eng::math::MoveTowards(transform().position(), to.position(), timeToMove));
  transform().setRotation(
      eng::math::RotateTowards(transform().rotation(), to.rotation(), timeToMove));
}

void StartingCam::Start() {
  if (CamPos.size() < 6) {
    eng::Debug::LogWarning("StartingCam: fewer than 6 way-points, the camera stays put");
    return;
  }
  if (CamPos[0]) JumpTo(0);
}

void StartingCam::Update() {
  if (CamPos.size() < 6) return;
  // Way-point 0 is left out because only Start uses it; without it the flight begins wherever the
  // camera stands.
  for (int i : {1, 2, 3, 4, 5})
    if (!CamPos[static_cast<size_t>(i)]) return;
  // isChangePos1_ marks the first leg as finished. It is needed because the jump to way-point 4
  // takes the camera away from 1 again, and without the mark this branch would pull it back.
  if (!At(1) && !isChangePos1_) {
    StepTowards(1);
  } else if (!At(3) && isChangePos2_) {
    isChangePos2_ = false;
    JumpTo(2);
    StepTowards(3);
  } else if (At(5)) {
    return;
  } else {
    // Runs once, on the frame after the camera reaches way-point 1: it cuts to 4 and takes the
    // first step towards 5 in the same frame.
    if (!isChangePos1_) {
      isChangePos1_ = true;
      JumpTo(4);
    }
    StepTowards(5);
  }
}

}  // namespace game
