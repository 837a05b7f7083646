#include "engine/ui/notice_banner.hpp"

#include <gtest/gtest.h>

#include <algorithm>

#include "ui_fixture.hpp"

namespace eng::ui {
namespace {

// One frame and the renderer's UI pass, which hands over what OnGUI drew.
bool Shows(testing::UiFixture& f, const std::string& text) {
  f.Frame();
  f.ui->Draw(false);
  const auto& cmds = f.ui->lastGui();
  return std::any_of(cmds.begin(), cmds.end(), [&](const GuiCommand& c) { return c.text == text; });
}

TEST(NoticeBanner, StaysUpForItsRealSecondsEvenWhilePaused) {
  testing::UiFixture f;
  auto* b = f.world.CreateObject("Notice")->AddComponent<NoticeBanner>();
  b->text = "Progress cannot be saved this session";
  b->seconds = 1;
  EXPECT_TRUE(Shows(f, b->text));
  f.world.time().timeScale = 0;  // a pause must not keep it up for ever
  for (int i = 0; i < 50; ++i) Shows(f, b->text);
  EXPECT_TRUE(Shows(f, b->text));
  for (int i = 0; i < 20; ++i) Shows(f, b->text);
  EXPECT_FALSE(b->showing());
  EXPECT_FALSE(Shows(f, b->text));
}

}  // namespace
}  // namespace eng::ui
