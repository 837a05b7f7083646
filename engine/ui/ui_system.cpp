/*
 * Places UI objects, routes pointer events to controls and paints graphics and immediate-mode
 * commands through Dear ImGui draw lists. Layout writes the RectTransforms and fills order_ with
 * parents before children; Draw walks that list forwards and Raycast backwards, so what is painted
 * last is hit first. BeginFrame runs layout, dispatch and navigation in that order, because hit
 * testing needs current rectangles. GUI calls go to the current world's system and wait in gui_
 * until Draw sorts, paints and clears them.
 */
#include "engine/ui/ui_system.hpp"

#include <imgui.h>

#include <algorithm>
#include <cfloat>

#include "engine/core/screen.hpp"
#include "engine/input/input.hpp"
#include "engine/render/render_system.hpp"
#include "engine/render/texture.hpp"
#include "engine/ui/canvas.hpp"
#include "engine/ui/raw_image.hpp"
#include "engine/ui/touch_controls.hpp"

namespace eng::ui {

UISystem::UISystem(World& world) : world_(world) {}

// ---- layout ------------------------------------------------------------------------------

void UISystem::Layout() {
  // Both lists are rebuilt on each pass, so several layouts in one frame add no duplicates.
  order_.clear();
  canvases_.clear();
  int sw = Screen::width(), sh = Screen::height();
  for (Canvas* c : world_.FindObjectsOfType<Canvas>()) {
    if (!c->enabled()) continue;
    Transform* p = c->transform().parent();
    // The search starts at the parent, or the canvas would find itself. A nested canvas is not a
    // root and is placed by LayoutNode like other children.
    bool nested = p && p->gameObject()->GetComponentInParent<Canvas>();
    if (!nested) canvases_.push_back(c);
  }
  // Higher orders come later and so end up on top; the stable sort keeps equal ones in the order
  // found.
  std::stable_sort(canvases_.begin(), canvases_.end(), [](const Canvas* a, const Canvas* b) {
    return a->sortingOrder < b->sortingOrder;
  });
  // Sliders move their fill and handle before anything is placed.
  for (Slider* s : world_.FindObjectsOfType<Slider>()) s->UpdateVisuals();
  for (Canvas* c : canvases_) {
    float k = c->ScaleFor(sw, sh);
    // Children are laid out in canvas units: a 1920x1080 screen at scale 1.5 gives them 1280x720.
    vec2 size(sw / k, sh / k);
    c->SetLayout(k, size);
    // A root canvas covers the screen whatever its own anchors say.
    if (RectTransform* rt = c->GetComponent<RectTransform>()) rt->SetLayout({0, 0}, {k, k}, size);
    for (Graphic* g : c->gameObject()->GetComponents<Graphic>())
      if (g->enabled()) order_.push_back(g);
    for (Transform* ch : c->transform().children())
      LayoutNode(ch->gameObject(), {0, 0}, {k, k}, size);
  }
}

// Origin, scale and size arrive as copies, so a node can replace them with its own for its
// children without disturbing its siblings. A node without an enabled RectTransform hands its
// parent's values on. An inactive one drops its whole branch from order_, and the rectangles in it
// keep their earlier values.
void UISystem::LayoutNode(GameObject* go, vec2 origin, vec2 scale, vec2 size) {
  if (!go->activeSelf()) return;
  if (RectTransform* rt = go->GetComponent<RectTransform>(); rt && rt->enabled()) {
    vec2 lo = size * rt->anchorMin, hi = size * rt->anchorMax;
    // In a 400x300 parent at origin 0 and scale 1, a centred 100x100 child has its pivot at (200,
    // 150). With local scale 2 its origin becomes (100, 50) and it covers 200x200 pixels.
    vec2 own = (hi - lo) + rt->sizeDelta;
    vec2 pivotAt = lo + (hi - lo) * rt->pivot + rt->anchoredPosition;
    vec3 s3 = go->transform().localScale();
    vec2 k = scale * vec2(s3.x, s3.y);
    // The pivot is placed with the parent's scale and the object's extent with its own, which
    // keeps the pivot still while the object is scaled.
    vec2 pivotScreen = origin + pivotAt * scale;
    origin = pivotScreen - k * (own * rt->pivot);
    scale = k;
    size = own;
    rt->SetLayout(origin, scale, size);
  }
  for (Graphic* g : go->GetComponents<Graphic>())
    if (g->enabled()) order_.push_back(g);
  for (Transform* ch : go->transform().children())
    LayoutNode(ch->gameObject(), origin, scale, size);
}

// ---- pointers ----------------------------------------------------------------------------

PointerTarget* UISystem::Raycast(vec2 screen, Graphic** hit) {
  if (hit) *hit = nullptr;
  for (auto it = order_.rbegin(); it != order_.rend(); ++it) {
    Graphic* g = *it;
    // Activity is tested again because an object may have been hidden since the layout that listed
    // it.
    if (!g->raycastTarget || !g->isActiveAndEnabled() || !g->screenRect().Contains(screen))
      continue;
    PointerTarget* target = nullptr;
    // Climbs from the graphic to the nearest enabled target, so a press on a button's label
    // reaches the button.
    for (Transform* t = &g->transform(); t && !target; t = t->parent()) {
      for (auto& c : t->gameObject()->components()) {
        auto* pt = dynamic_cast<PointerTarget*>(c.get());
        if (pt && c->enabled()) {
          target = pt;
          break;
        }
      }
    }
    if (!target) {
      if (hit) *hit = g;
      return nullptr;  // a plain picture: it covers what is beneath
    }
    // A target that refuses pointers lets the search go on to graphics beneath it, unlike a plain
    // picture.
    if (!target->AcceptsPointers()) continue;
    if (hit) *hit = g;
    return target;
  }
  return nullptr;
}

void UISystem::SetFocus(InputField* f) {
  InputField* old = focused_.get();
  // The new focus is stored first, so whatever the old field does while closing already sees it.
  // Focusing the same field again does not close it.
  focused_ = Ref<InputField>(f);
  if (old && old != f) old->DeactivateInputField();
}

void UISystem::BeginFrame() {
  Layout();
  Dispatch();
  Navigate();
}

void UISystem::Dispatch() {
  // Taps last for one dispatch, and are dropped even when there is no input system.
  taps_.clear();
  input::InputSystem* in = Input::system();
  if (!in) return;
  std::map<int, vec2>& last = lastAt_;
  for (const input::PointerEvent& e : in->pointerEvents()) {
    PointerData pd;
    pd.id = e.id;
    pd.position = e.position;
    auto lp = last.find(e.id);
    pd.delta = lp != last.end() ? e.position - lp->second : vec2(0);
    auto da = downAt_.find(e.id);
    pd.pressPosition = da != downAt_.end() ? da->second : e.position;
    // Looks the captured control up afresh on each call, because a handler may have disabled or
    // destroyed it. The Up case relies on this by asking once before the final drag and again
    // after it.
    auto live = [&]() -> PointerTarget* {
      auto c = captured_.find(e.id);
      if (c == captured_.end()) return nullptr;
      Component* comp = c->second.get();
      if (!comp || !comp->isActiveAndEnabled()) return nullptr;
      return dynamic_cast<PointerTarget*>(comp);
    };
    switch (e.kind) {
      case input::PointerEvent::Kind::Down: {
        downAt_[e.id] = e.position;
        last[e.id] = e.position;
        pd.pressPosition = e.position;
        PointerTarget* t = Raycast(e.position);
        // A press on anything but the focused field, empty space included, closes that field.
        if (InputField* f = focused_.get(); f && static_cast<PointerTarget*>(f) != t)
          f->DeactivateInputField();
        captured_.erase(e.id);
        if (t) {
          // The pressed control keeps this finger until release, so drags still reach it after the
          // finger leaves its rectangle.
          captured_[e.id] = Ref<Component>(dynamic_cast<Component*>(t));
          t->OnPointerDown(pd);
        }
        break;
      }
      case input::PointerEvent::Kind::Move:
        last[e.id] = e.position;
        if (PointerTarget* t = live()) t->OnPointerDrag(pd);
        break;
      case input::PointerEvent::Kind::Up:
      case input::PointerEvent::Kind::Cancel: {
        bool up = e.kind == input::PointerEvent::Kind::Up;
        // The release may be at a new position without a Move before it, so the control gets that
        // last step as a drag first.
        if (up && pd.delta != vec2(0))
          if (PointerTarget* t = live()) t->OnPointerDrag(pd);
        if (PointerTarget* t = live()) {
          if (up)
            t->OnPointerUp(pd, Raycast(e.position) == t);
          else
            t->OnPointerCancel(pd);
        }
        // Recorded whether or not a control took the press, but not for a cancelled pointer.
        if (up) taps_.push_back(Tap{pd.pressPosition, e.position});
        captured_.erase(e.id);
        downAt_.erase(e.id);
        last.erase(e.id);
        break;
      }
    }
  }
  // Forgets captures whose component no longer exists.
  std::erase_if(captured_, [](const auto& kv) { return !kv.second; });
}

bool UISystem::TappedInside(const Rect& r) const {
  // Both ends must lie inside, so sliding onto or off a rectangle is not a tap.
  for (const Tap& t : taps_)
    if (r.Contains(t.down) && r.Contains(t.up)) return true;
  return false;
}

// ---- immediate mode ----------------------------------------------------------------------

void UISystem::AddGui(GuiCommand c) {
  // Depth and colour are copied when the command is queued, so changing them later affects only
  // later commands.
  c.depth = guiDepth;
  c.color = guiColor;
  gui_.push_back(std::move(c));
}

// ---- drawing -----------------------------------------------------------------------------

namespace {

ImU32 ToImColor(const Color& c) {
  return ImGui::ColorConvertFloat4ToU32(
      ImVec4(std::clamp(c.r, 0.0f, 1.0f), std::clamp(c.g, 0.0f, 1.0f), std::clamp(c.b, 0.0f, 1.0f),
             std::clamp(c.a, 0.0f, 1.0f)));
}

render::RenderDevice* Device(World& w) {
  auto* r = w.GetSystem<render::RenderSystem>();
  return r ? &r->device() : nullptr;
}

void DrawTriangles(ImDrawList* dl, ImTextureID tex, const std::vector<FillVertex>& tris,
                   const Rect& uvRect, ImU32 col) {
  if (tris.empty()) return;
  bool white = tex == nullptr;
  // Without a texture, the font atlas's white pixel is used, which leaves the vertex colour as it
  // is.
  if (white) tex = ImGui::GetIO().Fonts->TexID;
  dl->PushTextureID(tex);
  int n = static_cast<int>(tris.size());
  dl->PrimReserve(n, n);
  ImVec2 wp = ImGui::GetFontTexUvWhitePixel();
  // Read after PrimReserve, which can restart vertex numbering, and before the writes, which
  // advance the counter.
  ImDrawIdx base = static_cast<ImDrawIdx>(dl->_VtxCurrentIdx);
  for (int i = 0; i < n; ++i) {
    // Fill coordinates are fractions of uvRect: 0.5 in a part that starts at 0.5 and is 0.5 wide
    // gives 0.75.
    vec2 uv = uvRect.min() + tris[i].uv * uvRect.size();
    dl->PrimWriteVtx(ImVec2(tris[i].position.x, tris[i].position.y),
                     white ? wp : ImVec2(uv.x, uv.y), col);
    dl->PrimWriteIdx(static_cast<ImDrawIdx>(base + i));
  }
  dl->PopTextureID();
}

// Draws `text` in `r` (wrapping, alignment); used by both passes.
void DrawTextBlock(ImDrawList* dl, ImFont* font, float sizePx, const Rect& r, TextAnchor align,
                   bool wrap, const Color& color, const std::string& text, bool caret = false) {
  if (!font || sizePx <= 0.5f) return;
  struct Line {
    const char *b, *e;
    float w;
  };
  // Lines are collected before drawing because vertical alignment needs their number.
  std::vector<Line> lines;
  const char* s = text.c_str();
  const char* end = s + text.size();
  float scale = sizePx / font->FontSize;
  // Including the end gives empty text, or text ending in a newline, one empty last line where the
  // caret can stand.
  while (s <= end) {
    const char* nl = std::find(s, end, '\n');
    const char* le = nl;
    if (wrap && r.width > 0) {
      const char* w = font->CalcWordWrapPositionA(scale, s, nl, r.width);
      // In a rectangle narrower than a character the wrap makes no progress, so one byte is forced
      // to avoid an endless loop. The next step then skips UTF-8 continuation bytes so that no
      // character is split.
      if (w == s && s < nl) w = s + 1;
      while (w > s && w < nl && (static_cast<unsigned char>(*w) & 0xC0) == 0x80) ++w;
      le = w;
    }
    // Trailing spaces are left out of the width, or they would shift centred and right-aligned
    // lines.
    const char* trimmed = le;
    while (trimmed > s && trimmed[-1] == ' ') --trimmed;
    lines.push_back({s, trimmed, font->CalcTextSizeA(sizePx, FLT_MAX, 0, s, trimmed).x});
    if (le == nl) {
      if (nl == end) break;
      s = nl + 1;
    } else {
      // Spaces at a wrap are swallowed, while those after a real newline stay as indentation.
      s = le;
      while (s < nl && *s == ' ') ++s;
    }
  }
  // The anchor's number is read as row times three plus column, so 5 is the middle row at the
  // right. Changing the enum's order would break this.
  int a = static_cast<int>(align);
  float total = sizePx * static_cast<float>(lines.size());
  float y = r.y;
  if (a / 3 == 1) y = r.y + (r.height - total) * 0.5f;
  if (a / 3 == 2) y = r.y + r.height - total;
  ImU32 col = ToImColor(color);
  for (const Line& l : lines) {
    float x = r.x;
    if (a % 3 == 1) x = r.x + (r.width - l.w) * 0.5f;
    if (a % 3 == 2) x = r.x + r.width - l.w;
    if (l.e > l.b) dl->AddText(font, sizePx, ImVec2(x, y), col, l.b, l.e);
    if (caret && &l == &lines.back()) {
      float cx = x + l.w + sizePx * 0.05f;
      dl->AddRectFilled(ImVec2(cx, y + sizePx * 0.1f),
                        ImVec2(cx + std::max(1.0f, sizePx * 0.06f), y + sizePx * 0.95f), col);
    }
    y += sizePx;
  }
}

}  // namespace

// Bundles a draw list and font with the system, so the same code paints graphics behind and
// immediate-mode commands in front.
struct UISystem::Painter {
  UISystem& ui;
  ImDrawList* dl;
  ImFont* font;
  void Draw(Graphic* g);
  void Draw(const GuiCommand& c);
};

void UISystem::Painter::Draw(Graphic* g) {
  Rect r = g->screenRect();
  if (r.width <= 0 || r.height <= 0) return;
  Color c = g->drawColor();
  if (auto* img = dynamic_cast<Image*>(g)) {
    ImTextureID tex = nullptr;
    if (!img->sprite.empty()) {
      render::RenderDevice* d = Device(ui.world_);
      // With no device the texture is null and the image becomes a plain rectangle in its colour.
      tex = d ? d->TextureId(render::FindTexture(img->sprite)) : nullptr;
    }
    Rect pr = img->PictureRect(r);
    DrawTriangles(
        dl, tex,
        FillTriangles(pr, img->fillMethod, img->fillOrigin, img->fillClockwise, img->fillAmount),
        Rect(0, 0, 1, 1), ToImColor(c));
  } else if (auto* raw = dynamic_cast<RawImage*>(g)) {
    render::RenderDevice* d = raw->texture ? Device(ui.world_) : nullptr;
    ImTextureID tex = d ? d->TextureId(raw->texture) : nullptr;
    std::array<vec2, 4> q = raw->Corners(r);
    const Rect& uv = raw->uvRect;
    // Two triangles share the diagonal from top left to bottom right. Rotation is already in the
    // corners, and DrawTriangles applies uvRect.
    std::vector<FillVertex> tris = {
        {q[0], {0, 0}}, {q[1], {1, 0}}, {q[2], {1, 1}},
        {q[0], {0, 0}}, {q[2], {1, 1}}, {q[3], {0, 1}},
    };
    DrawTriangles(dl, tex, tris, uv, ToImColor(c));
  } else if (auto* t = dynamic_cast<Text*>(g)) {
    RectTransform* rt = t->rectTransform();
    // Font size is in canvas units, so the vertical scale turns it into pixels; a mirrored scale
    // still gives a positive size.
    float px = t->fontSize * (rt ? std::fabs(rt->pixelsPerUnit().y) : 1.0f);
    bool caret = false;
    // The caret shows for the first 0.6 of each unscaled second, so it blinks while the game is
    // paused.
    if (InputField* f = ui.focused_.get(); f && f->textComponent.get() == t)
      caret = std::fmod(ui.world_.time().unscaledTime, 1.0) < 0.6;
    DrawTextBlock(dl, font, px, r, t->alignment, t->wrap, c, t->text, caret);
  }
}

void UISystem::Painter::Draw(const GuiCommand& c) {
  const Rect& r = c.rect;
  switch (c.kind) {
    case GuiCommand::Kind::Box:
      dl->AddRectFilled(
          ImVec2(r.x, r.y), ImVec2(r.x + r.width, r.y + r.height),
          ToImColor(Color(0.1f * c.color.r, 0.1f * c.color.g, 0.1f * c.color.b, 0.6f * c.color.a)),
          3);
      if (!c.text.empty())
        DrawTextBlock(dl, font, 14, r, TextAnchor::UpperCenter, false, c.color, c.text);
      break;
    case GuiCommand::Kind::Label: {
      Color tc(c.style.textColor.r * c.color.r, c.style.textColor.g * c.color.g,
               c.style.textColor.b * c.color.b, c.style.textColor.a * c.color.a);
      DrawTextBlock(dl, font, c.style.fontSize, r, c.style.alignment, c.style.wordWrap, tc, c.text);
      break;
    }
    case GuiCommand::Kind::Texture: {
      render::RenderDevice* d = Device(ui.world_);
      // For this kind of command the text field carries the picture's name.
      ImTextureID tex = d ? d->TextureId(render::FindTexture(c.text)) : nullptr;
      DrawTriangles(dl, tex, FillTriangles(r, FillMethod::None, 0, true, 1), Rect(0, 0, 1, 1),
                    ToImColor(c.color));
      break;
    }
  }
}

void UISystem::Draw(bool imgui) {
  // Lower depths are painted later and so lie on top; equal depths keep the order of the calls.
  std::stable_sort(gui_.begin(), gui_.end(),
                   [](const GuiCommand& a, const GuiCommand& b) { return a.depth > b.depth; });
  // Runs on both ways out, since without it the queue would grow each frame when nothing is shown.
  // It also resets depth and colour for the next frame's GUI calls.
  auto endGui = [this] {
    lastGui_.swap(gui_);
    gui_.clear();
    guiDepth = 0;
    guiColor = Color::white();
  };
  // Nothing is shown headless: BeginFrame's layout serves hit testing, and tints show nowhere.
  if (!imgui) return endGui();
  // Game code may have moved or shown objects since BeginFrame, so the rectangles are computed
  // again before painting.
  Layout();
  for (Selectable* s : world_.FindObjectsOfType<Selectable>()) s->ApplyTint();
  render::RenderDevice* d = Device(world_);
  ImFont* font = d ? d->font() : nullptr;
  Painter back{*this, ImGui::GetBackgroundDrawList(), font};
  for (Graphic* g : order_)
    if (g->isActiveAndEnabled()) back.Draw(g);
  Painter front{*this, ImGui::GetForegroundDrawList(), font};
  if (Selectable* f = navFocus_.get(); f && keyboardMode_ && Reachable(f)) {
    RectTransform* rt = f->GetComponent<RectTransform>();
    Rect r = rt ? rt->screenRect() : Rect();
    // The focus frame lies outside the control and grows with it: 100 pixels high gives a 5 pixel
    // line, and small controls get at least 3.
    float w = std::max(3.0f, r.height * 0.05f);
    front.dl->AddRect(ImVec2(r.x - w, r.y - w), ImVec2(r.x + r.width + w, r.y + r.height + w),
                      ToImColor(Color(1.0f, 0.85f, 0.2f, 1)), w, 0, w);
  }
  for (const GuiCommand& c : gui_) front.Draw(c);
  endGui();
}

}  // namespace eng::ui

// ---- the immediate-mode facade -------------------------------------------------------------

namespace eng {

namespace {
ui::GuiCommand Cmd(ui::GuiCommand::Kind k, const Rect& r, const std::string& text,
                   const GUIStyle& style = {}) {
  ui::GuiCommand c;
  c.kind = k;
  c.rect = r;
  c.text = text;
  c.style = style;
  return c;
}
ui::UISystem* Ui() {
  World* w = World::current();
  // Without a world or UI system this is null; drawing calls then do nothing and getters return
  // defaults.
  return w ? w->GetSystem<ui::UISystem>() : nullptr;
}
}  // namespace

void GUI::Label(const Rect& r, const std::string& text, const GUIStyle& style) {
  if (auto* u = Ui()) u->AddGui(Cmd(ui::GuiCommand::Kind::Label, r, text, style));
}
void GUI::Box(const Rect& r, const std::string& text) {
  if (auto* u = Ui()) u->AddGui(Cmd(ui::GuiCommand::Kind::Box, r, text));
}
void GUI::DrawTexture(const Rect& r, const std::string& picture) {
  if (auto* u = Ui()) u->AddGui(Cmd(ui::GuiCommand::Kind::Texture, r, picture));
}
bool GUI::Button(const Rect& r, const std::string& text) {
  auto* u = Ui();
  if (!u) return false;
  u->AddGui(Cmd(ui::GuiCommand::Kind::Box, r, {}));
  GUIStyle s;
  s.alignment = TextAnchor::MiddleCenter;
  u->AddGui(Cmd(ui::GuiCommand::Kind::Label, r, text, s));
  // Taps come from this frame's dispatch, so the button reports true in the frame of the release,
  // not of the press.
  return u->TappedInside(r);
}
int GUI::depth() {
  auto* u = Ui();
  return u ? u->guiDepth : 0;
}
void GUI::setDepth(int d) {
  if (auto* u = Ui()) u->guiDepth = d;
}
Color GUI::color() {
  auto* u = Ui();
  return u ? u->guiColor : Color::white();
}
void GUI::setColor(const Color& c) {
  if (auto* u = Ui()) u->guiColor = c;
}

}  // namespace eng
