/*
 * Counts unscaled time in Update and, until it reaches the limit, queues a box and a centred label
 * in OnGUI.
 */
#include "engine/ui/notice_banner.hpp"

#include "engine/core/screen.hpp"
#include "engine/core/time.hpp"
#include "engine/ui/gui.hpp"

namespace eng::ui {

void NoticeBanner::Update() {
  if (showing()) shownFor_ += Time::unscaledDeltaTime();
}

void NoticeBanner::OnGUI() {
  // Empty text draws nothing, though its time still runs.
  if (!showing() || text.empty()) return;
  const float w = static_cast<float>(Screen::width());
  const float h = fontSize * 1.8f;
  // Depth is shared by later GUI calls, so it is put back afterwards.
  const int oldDepth = GUI::depth();
  GUI::setDepth(-1000);  // above every other immediate-mode drawing
  GUI::Box(Rect(0, 0, w, h));
  GUIStyle style;
  style.fontSize = fontSize;
  style.alignment = TextAnchor::MiddleCenter;
  style.textColor = Color(1.0f, 0.85f, 0.3f, 1.0f);
  GUI::Label(Rect(0, 0, w, h), text, style);
  GUI::setDepth(oldDepth);
}

}  // namespace eng::ui
