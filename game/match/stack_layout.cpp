/*
 * Restacks the children every frame in child order: heights 40 and 30 with spacing 5 give y
 * positions 0 and 45.
 */
#include "game/match/stack_layout.hpp"

#include "engine/ui/rect_transform.hpp"

namespace game {

void StackLayout::LateUpdate() {
  float y = 0;
  for (eng::Transform* child : transform().children()) {
    eng::GameObject* go = child->gameObject();
    // Hidden or dying children take no room, so the gap closes at once.
    if (!go->activeSelf() || go->destroyPending()) continue;
    auto* rt = go->GetComponent<eng::ui::RectTransform>();
    if (!rt) continue;
    rt->anchoredPosition.y = y;
    y += rt->sizeDelta.y + spacing;
  }
}

}  // namespace game
