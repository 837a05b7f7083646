/*
 * Checks input scripts from their text to what a game reads. Parse turns the lines into commands
 * or into an error with file and line, a ScriptPlayer made from the commands is handed to the
 * InputSystem, and each World::Frame plays on until a wait holds it. Expectations are counted in
 * frames of 1/60 s, so an added or missing Frame call shifts all that follow. LoadScript takes the
 * same path from a file.
 */
#include "engine/input/script.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "engine/input/input_system.hpp"
#include "tests/support/test_support.hpp"

namespace eng::input {
namespace {

struct Fixture {
  World world;
  InputSystem* in = world.AddSystem(std::make_unique<InputSystem>(world));
  // Hands the input system to Parse, which lets it refuse button names that are not bound. On an
  // error no script is set.
  bool Load(const std::string& text, std::string& error) {
    std::vector<ScriptPlayer::Command> cmds;
    if (!ScriptPlayer::Parse(text, "s.txt", in, cmds, error)) return false;
    in->SetScript(std::make_unique<ScriptPlayer>(std::move(cmds)));
    return true;
  }
  void Frame() { world.Frame(1.0f / 60); }
};

TEST(InputScript, ErrorsNameTheLine) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"# fine\n\njump", "s.txt:3: unknown command \"jump\""},
      {"wait 30", "s.txt:1: wait takes frames (30f) or seconds (0.5s)"},
      {"wait 1.5f", "s.txt:1: frames are whole numbers"},
      {"down \"Fire", "s.txt:1: a quoted name is not closed"},
      {"down \"Fyre\"", "s.txt:1: no button named \"Fyre\""},
      {"axis \"Joystick Move Y\"", "s.txt:1: axis takes a name and a number"},
      {"tap 1 2\ndrag 1 2 3 4 0", "s.txt:2: drag takes X1 Y1 X2 Y2 FRAMES"},
      {"key Spacebar", "s.txt:1: no key named \"Spacebar\""},
      {"wait 1e30f", "s.txt:1: a wait is at most 24 hours"},
  };
  for (const auto& [text, expected] : cases) {
    Fixture f;
    std::string error;
    EXPECT_FALSE(f.Load(text, error)) << text;
    EXPECT_EQ(error.substr(0, expected.size()), expected) << error;
  }
}

TEST(InputScript, ButtonsAxesAndWaits) {
  Fixture f;
  std::string error;
  // Commands run on within a frame until a wait. Frame 1 takes press, down and axis, and wait 2f
  // puts up "Fire" and key R in frame 3. press and key lift by themselves one frame later.
  ASSERT_TRUE(f.Load(R"(press "Jump"   # one frame
down "Fire"
axis "Joystick Move Y" 1
wait 2f
up "Fire"
key R
wait 0.05s
axis "Joystick Move Y" 0
)",
                     error))
      << error;
  f.Frame();  // 1
  EXPECT_TRUE(f.in->GetButtonDown("Jump"));
  EXPECT_TRUE(f.in->GetButtonDown("Fire"));
  EXPECT_FLOAT_EQ(f.in->GetAxisRaw("Joystick Move Y"), 1);
  f.Frame();  // 2
  EXPECT_TRUE(f.in->GetButtonUp("Jump"));
  EXPECT_TRUE(f.in->GetButton("Fire"));
  f.Frame();  // 3: after the wait
  EXPECT_TRUE(f.in->GetButtonUp("Fire"));
  EXPECT_TRUE(f.in->GetButtonDown("Reload"));
  f.Frame();  // 4: the key lifts; 1/60 s of the 0.05 s wait
  EXPECT_TRUE(f.in->GetButtonUp("Reload"));
  f.Frame();  // 5
  EXPECT_FLOAT_EQ(f.in->GetAxisRaw("Joystick Move Y"), 1);
  f.Frame();  // 6: three frames of 1/60 s make 0.05 s
  EXPECT_FLOAT_EQ(f.in->GetAxisRaw("Joystick Move Y"), 0);
  EXPECT_TRUE(f.in->script()->finished());
}

TEST(InputScript, FingersAreScaledFromTheReferenceCanvas) {
  Fixture f;
  // Half of 1920 by 1080 each way, so the script's points are halved: (100, 200) lands on (50,
  // 100).
  f.in->SetScreenSize(960, 540);
  std::string error;
  ASSERT_TRUE(f.Load("drag 100 200 300 400 2\ntap 1920 1080", error)) << error;
  f.Frame();
  // A drag does not hold up the line after it, so both fingers go down in the first frame.
  ASSERT_EQ(f.in->pointerEvents().size(), 2u);
  EXPECT_EQ(f.in->pointerEvents()[0].position, vec2(50, 100));
  EXPECT_EQ(f.in->pointerEvents()[1].position, vec2(960, 540));
  EXPECT_EQ(f.in->touchCount(), 2);
  f.Frame();
  ASSERT_EQ(f.in->pointerEvents().size(), 2u);  // the drag's first step and the tap's lift
  EXPECT_EQ(f.in->pointerEvents()[0].kind, PointerEvent::Kind::Move);
  // One of two steps: halfway from (100, 200) to (300, 400) is (200, 300), halved to (100, 150).
  EXPECT_EQ(f.in->pointerEvents()[0].position, vec2(100, 150));
  EXPECT_EQ(f.in->pointerEvents()[1].kind, PointerEvent::Kind::Up);
  f.Frame();
  // The second step reaches the end of the drag, but the finger lifts only in the frame after.
  EXPECT_EQ(f.in->pointers()[0].position, vec2(150, 200));
  f.Frame();
  ASSERT_EQ(f.in->pointerEvents().size(), 1u);
  EXPECT_EQ(f.in->pointerEvents()[0].kind, PointerEvent::Kind::Up);
  f.Frame();
  EXPECT_EQ(f.in->touchCount(), 0);
}

TEST(InputScript, LoadScriptNeedsAReadableFileAndAnInputService) {
  std::string error;
  {
    // Has no input system. The file is missing too, yet the error must speak of the service. The
    // block ends this world before the fixture makes its own.
    World bare;
    EXPECT_FALSE(LoadScript("/nonexistent", error));
    EXPECT_NE(error.find("input service"), std::string::npos);
  }
  Fixture f;
  EXPECT_FALSE(LoadScript("/nonexistent/script.txt", error));
  EXPECT_NE(error.find("cannot be read"), std::string::npos);
  test::ScratchDir scratch;
  auto path = scratch / "script.txt";
  // The temporary stream is closed at the end of the statement, so the text is written out before
  // LoadScript opens the file.
  std::ofstream(path) << "type \"hi\"\n";
  EXPECT_TRUE(LoadScript(path.string(), error)) << error;
  f.Frame();
  EXPECT_EQ(f.in->inputString(), "hi");
}

}  // namespace
}  // namespace eng::input
