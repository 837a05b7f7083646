#include "engine/render/quality.hpp"

#include <algorithm>

namespace eng {

namespace {
// Low draws at full resolution: its frames are bound by vertices, not pixels, so a smaller
// picture saved less than its extra target and present pass cost.
const QualityLevelInfo kLevels[] = {
    {"Low", 1.0f, false, 0.25f, 2},
    {"Medium", 1.0f, false, 0.5f, 4},
    {"High", 1.0f, true, 1.0f, 8},
};
int g_level = 2;
}  // namespace

void QualitySettings::SetQualityLevel(int level, bool) {
  g_level = std::clamp(level, 0, 2);
}
int QualitySettings::GetQualityLevel() {
  return g_level;
}
const std::vector<std::string>& QualitySettings::names() {
  static const std::vector<std::string> n = {kLevels[0].name, kLevels[1].name, kLevels[2].name};
  return n;
}
const QualityLevelInfo& QualitySettings::current() {
  return kLevels[g_level];
}

}  // namespace eng
