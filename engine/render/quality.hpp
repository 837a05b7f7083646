// Graphics quality presets 0 (lowest) to 2, applied by the renderer each frame.
#pragma once

#include <string>
#include <vector>

namespace eng {

struct QualityLevelInfo {
  std::string name;
  float resolutionScale;  // 3D scene resolution against the window; the UI stays sharp
  bool shadows;           // the main directional light casts shadows
  float particleBudget;   // share of each particle system's maximum kept alive
  int pixelLights;        // lights shading a frame (directional ones first)
};

struct QualitySettings {
  static void SetQualityLevel(int level, bool applyExpensiveChanges = true);  // clamped to 0..2
  static int GetQualityLevel();
  static const std::vector<std::string>& names();
  static const QualityLevelInfo& current();
};

}  // namespace eng
