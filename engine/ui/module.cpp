#include "engine/ui/module.hpp"

#include "engine/render/render_system.hpp"
#include "engine/ui/notice_banner.hpp"
#include "engine/ui/ui.hpp"

namespace eng::ui {

void Install(EngineContext& ctx) {
  Register<RectTransform>();
  Register<Canvas>();
  Register<Graphic>();
  Register<Image>();
  Register<Text>();
  Register<Selectable>();
  Register<Button>();
  Register<Slider>();
  Register<InputField>();
  Register<TouchButton>();
  Register<Joystick>();
  Register<TouchPad>();
  Register<InputMonitor>();
  Register<NoticeBanner>();
  auto* ui = ctx.world.AddSystem(std::make_unique<UISystem>(ctx.world));
  if (auto* r = ctx.world.GetSystem<render::RenderSystem>())
    r->AddOverlayPass([ui](bool imgui) { ui->Draw(imgui); });
}

}  // namespace eng::ui
