// Arbitrary text as an input script: parsed against the real names, then played for a few
// hundred frames.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/input/input_system.hpp"
#include "engine/input/script.hpp"
#include "engine/platform/log.hpp"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  eng::InitLogging({}, "off", false);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using eng::input::InputSystem;
  using eng::input::ScriptPlayer;
  eng::World world;
  InputSystem* in = world.AddSystem(std::make_unique<InputSystem>(world));
  std::vector<ScriptPlayer::Command> cmds;
  std::string error;
  const std::string text(reinterpret_cast<const char*>(data), size);
  if (!ScriptPlayer::Parse(text, "fuzz.input", in, cmds, error)) return 0;
  in->SetScript(std::make_unique<ScriptPlayer>(std::move(cmds)));
  for (int i = 0; i < 300; ++i) world.Frame(1.0f / 60);
  return 0;
}
