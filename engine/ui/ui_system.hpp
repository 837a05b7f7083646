// The UI service. At the start of each frame it lays out every canvas and delivers this
// frame's pointer events (from the input service) to the controls; in the renderer's UI
// frame it draws the canvases and then the immediate-mode commands of OnGUI.
//
// Hit testing: graphics are tried from the topmost down (canvas sortingOrder, then later
// siblings and children over earlier ones); objects inactive in the hierarchy, disabled
// graphics and those with raycastTarget off are skipped. A hit belongs to the first control
// on the graphic's object or above it: an interactable control takes the press, a
// non-interactable one lets it through to what is beneath, and a graphic under no control
// blocks it (a panel covers the buttons behind it).
#pragma once

#include <map>
#include <string>
#include <vector>

#include "engine/core/world.hpp"
#include "engine/ui/controls.hpp"
#include "engine/ui/gui.hpp"

namespace eng::ui {

class Canvas;

struct GuiCommand {
  enum class Kind { Label, Box, Texture };
  Kind kind = Kind::Label;
  Rect rect;
  std::string text;  // label text, or the picture path
  GUIStyle style;
  Color color = Color::white();
  int depth = 0;
};

class UISystem : public System {
 public:
  explicit UISystem(World& world);
  const char* name() const override { return "ui"; }
  void BeginFrame() override;

  void Layout();
  // The control that would take a press at `screen`, or null.
  PointerTarget* Raycast(vec2 screen, Graphic** hit = nullptr);
  // With `imgui`: lays out again, tints controls by state and draws canvases and
  // immediate-mode commands into the renderer's UI frame. Always: hands the commands to
  // lastGui().
  void Draw(bool imgui);
  const std::vector<Graphic*>& drawOrder() const { return order_; }

  // Immediate-mode pass.
  void AddGui(GuiCommand c);
  const std::vector<GuiCommand>& lastGui() const { return lastGui_; }
  int guiDepth = 0;
  Color guiColor = Color::white();
  bool TappedInside(const Rect& r) const;

  InputField* focused() const { return focused_.get(); }
  void SetFocus(InputField* f);

  // Keyboard and controller focus, apart from the game's named buttons: Tab (Shift+Tab
  // back), the arrows and a controller's d-pad move among the controls a tap could reach
  // now (the topmost panel's); Return, Space and A press the focused one; Esc, B and the
  // phone's back key click the topmost reachable Button marked `cancel`. Nothing moves
  // while the cursor is locked (play) or a text field takes typing. A ring shows it.
  // Reachable controls in reading order: rows top to bottom, each left to right.
  std::vector<Selectable*> FocusOrder();
  Selectable* focusedControl() const { return navFocus_.get(); }
  void SetFocusedControl(Selectable* s);
  // Its centre in screen pixels and whether a tap there reaches it.
  bool Reachable(Selectable* s);

 private:
  void LayoutNode(GameObject* go, vec2 origin, vec2 scale, vec2 size);
  void Dispatch();
  void Navigate();
  // The drawing itself, in ui_system.cpp, so the UI's users never see the GUI library.
  struct Painter;

  World& world_;
  std::vector<Graphic*> order_;
  std::vector<Canvas*> canvases_;
  std::map<int, Ref<Component>> captured_;
  std::vector<GuiCommand> gui_, lastGui_;
  struct Tap {
    vec2 down, up;
  };
  std::vector<Tap> taps_;
  std::map<int, vec2> downAt_, lastAt_;
  Ref<InputField> focused_;
  Ref<Selectable> navFocus_;
  bool keyboardMode_ = false;  // navigation keys in use since the last pointer
  std::map<std::string, bool> padHeld_;
};

}  // namespace eng::ui
