// Start-up: the boot scene's hand-over, the splash screen and the intro button.
#pragma once

#include <string>
#include <vector>

#include "engine/core/component.hpp"
#include "engine/platform/device_info.hpp"
#include "engine/ui/image.hpp"

namespace game {

// Boot scene: shows its canvas, then loads the splash (build index 1) at once.
class LoadSplash : public eng::Behaviour {
  SL_COMPONENT(LoadSplash)
 public:
  eng::Ref<eng::GameObject> canvasObj;

  void Start() override;
  eng::Routine Boot();

  static void Reflect(eng::Reflector<LoadSplash>& r) {
    r.Field("canvasObj", &LoadSplash::canvasObj).Coroutine("Boot", &LoadSplash::Boot);
  }
};

// Graphics quality preset by system memory in MB: 2 from 3000 MB, 1 above 1000 MB, else 0.
int QualityLevelForMemory(int memoryMB);
// The log text for a preset, without the prefix.
std::string QualityLogText(int level);

// What the device log reports: the engine's device information and the kind of device.
struct DeviceReport {
  eng::DeviceInfo info;
  std::string deviceType;  // "Handheld", "Desktop", ...
};
DeviceReport CurrentDeviceReport();
// The fifteen log lines, each `prefix` + label + value. A value the device cannot tell
// reads 0 with the reason: "maxTextureSize: 0 (unknown: no GL context)".
std::vector<std::string> DeviceLogLines(const std::string& prefix, const DeviceReport& r);

class SplashScreen : public eng::Behaviour {
  SL_COMPONENT(SplashScreen)
 public:
  eng::Ref<eng::Image> _SplashImg;
  eng::Ref<eng::GameObject> _LoadingScreen;
  std::string deviceInfo = "DEVICE INFO: ";
  // A preset given on the command line wins over the memory rule (-1: none given).
  static inline int commandLineQuality = -1;

  void Start() override;
  eng::Routine Splash();
  void ShowLoading();
  void SetQualitySettings();
  void LogDeviceInfo();
  // Loads the menu ("MainMenu") at once.
  void LoadMenu();

  static void Reflect(eng::Reflector<SplashScreen>& r) {
    r.Field("_SplashImg", &SplashScreen::_SplashImg)
        .Field("_LoadingScreen", &SplashScreen::_LoadingScreen)
        .Field("deviceInfo", &SplashScreen::deviceInfo)
        .Method("ShowLoading", &SplashScreen::ShowLoading)
        .Method("SetQualitySettings", &SplashScreen::SetQualitySettings)
        .Method("LogDeviceInfo", &SplashScreen::LogDeviceInfo)
        .Method("LoadMenu", &SplashScreen::LoadMenu)
        .Coroutine("Splash", &SplashScreen::Splash);
  }
};

// Bound to a button: plays the intro scene.
class StartGame : public eng::Behaviour {
  SL_COMPONENT(StartGame)
 public:
  void Game();
  static void Reflect(eng::Reflector<StartGame>& r) { r.Method("Game", &StartGame::Game); }
};

}  // namespace game
