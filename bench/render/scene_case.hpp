// The render benchmark on the game's own content: a scene loaded as the game loads it.
#pragma once

#include <string>
#include <vector>

struct SceneCase {
  std::string scene = "Arena";
  std::vector<int> levels = {0, 1, 2};
  int frames = 300, warmup = 30, width = 1280, height = 720, soldiers = 12;
};

// Prints the figures beside their goals; 0 also when there is no GL context to measure on.
int RunSceneCase(const SceneCase& c);
