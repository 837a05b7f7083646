/*
 * Carries the game through its opening scenes and reports the device it runs on. LoadSplash and
 * SplashScreen each start a timed coroutine from Start, one ending in a scene load and the other
 * in the loading screen. The free functions turn memory size into a quality level and device facts
 * into log lines, and SplashScreen applies the one and logs the other.
 */
#include "game/frontend/boot.hpp"

#include "engine/core/time.hpp"
#include "engine/platform/application.hpp"
#include "engine/platform/log.hpp"
#include "engine/render/quality.hpp"
#include "engine/scene/scene_manager.hpp"
#include "game/state/game_configuration.hpp"

namespace game {

void LoadSplash::Start() {
  StartCoroutine(Boot(), "Boot");
}

eng::Routine LoadSplash::Boot() {
  co_await eng::WaitForSeconds(0.5f);
  // The canvas is optional; without it the scene still loads.
  if (canvasObj) canvasObj->SetActive(true);
  eng::SceneManager::LoadScene(1);
}

// The upper bound is inclusive and the lower one is not: 3000 MB gives 2, 2999 and 1001 give 1,
// and 1000 gives 0. An unknown size reported as 0 therefore gets the lowest level.
int QualityLevelForMemory(int memoryMB) {
  if (memoryMB >= 3000) return 2;
  if (memoryMB > 1000) return 1;
  return 0;
}

std::string QualityLogText(int level) {
  switch (level) {
    case 2:
      return "QUALITY SETTING: Very High";
    case 1:
      return "QUALITY SETTING: MEDIUM";
    default:
      return "QUALITY SETTING: Very LOW";
  }
}

namespace {
// A value of 0 or less with a reason becomes, for example, "0 (unknown: reason)"; without a reason
// the bare number is printed.
std::string KnownOrWhy(int value, const std::string& whyUnknown) {
  if (value > 0 || whyUnknown.empty()) return std::to_string(value);
  return std::to_string(value) + " (unknown: " + whyUnknown + ")";
}
}  // namespace

DeviceReport CurrentDeviceReport() {
  DeviceReport r;
  r.info = eng::QueryDeviceInfo();
  // Every platform name other than "Android" counts as a desktop.
  r.deviceType = eng::Application::platform() == "Android" ? "Handheld" : "Desktop";
  return r;
}

// One line a row, in the order of the table, each starting with the prefix.
std::vector<std::string> DeviceLogLines(const std::string& prefix, const DeviceReport& r) {
  const eng::DeviceInfo& d = r.info;
  const std::pair<const char*, std::string> rows[] = {
      {"deviceModel: ", d.model},
      {"deviceName: ", d.deviceName},
      {"deviceType: ", r.deviceType},
      {"graphicsDeviceID: ", std::to_string(d.graphicsDeviceID)},
      {"graphicsDeviceName: ", d.graphicsDeviceName},
      {"graphicsDeviceType: ", d.graphicsDeviceType},
      {"graphicsDeviceVendor: ", d.graphicsDeviceVendor},
      {"graphicsDeviceVersion: ", d.graphicsDeviceVersion},
      {"graphicsMemorySize: ", KnownOrWhy(d.graphicsMemoryMB, d.graphicsMemoryUnknown)},
      {"maxTextureSize: ", KnownOrWhy(d.maxTextureSize, d.maxTextureSizeUnknown)},
      {"operatingSystem: ", d.operatingSystem},
      {"processorCount: ", std::to_string(d.processorCount)},
      {"processorFrequency: ", std::to_string(d.processorFrequencyMHz)},
      {"processorType: ", d.processorType},
      {"systemMemorySize: ", std::to_string(d.systemMemoryMB)},
  };
  std::vector<std::string> lines;
  for (const auto& [label, value] : rows) lines.push_back(prefix + label + value);
  return lines;
}

void SplashScreen::Start() {
  eng::Application::setTargetFrameRate(60);
  GameConfiguration::SetFirstTimePlay();
  StartCoroutine(Splash(), "Splash");
}

eng::Routine SplashScreen::Splash() {
  // Real time: the splash shows for 1.5 s even while time is frozen.
  co_await eng::WaitForSecondsRealtime(0.5f);
  // Follows the first half second, so the loading screen appears after 1.5 s in total.
  co_await eng::WaitForSecondsRealtime(1.0f);
  ShowLoading();
}

// Swaps the splash picture for the loading screen; either may be unset and is then skipped.
void SplashScreen::ShowLoading() {
  if (_SplashImg) _SplashImg->gameObject()->SetActive(false);
  if (_LoadingScreen) _LoadingScreen->SetActive(true);
}

void SplashScreen::SetQualitySettings() {
  int level = QualityLevelForMemory(eng::QueryDeviceInfo().systemMemoryMB);
  // Any value from 0 up overrides the memory-based choice, so 0 forces the lowest level and a
  // negative value means no override.
  if (commandLineQuality >= 0) level = commandLineQuality;
  eng::QualitySettings::SetQualityLevel(level, true);
  eng::Debug::Log(deviceInfo + QualityLogText(level));
}

void SplashScreen::LogDeviceInfo() {
  for (const std::string& line : DeviceLogLines(deviceInfo, CurrentDeviceReport()))
    eng::Debug::Log(line);
}

void SplashScreen::LoadMenu() {
  // By name: build index 2 is environment 0's gameplay scene, not the menu.
  eng::SceneManager::LoadScene("MainMenu");
}

void StartGame::Game() {
  eng::SceneManager::LoadScene("VideoScene");
}

}  // namespace game
