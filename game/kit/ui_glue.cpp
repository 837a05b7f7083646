/*
 * Reads and writes single properties of interface elements for callers that may hold null. A
 * setter given null does nothing, and a getter given null returns an empty string, false or null,
 * so callers cannot tell a missing element from an empty one.
 */
#include "game/kit/ui_glue.hpp"

#include "engine/core/object.hpp"
#include "engine/ui/button.hpp"
#include "engine/ui/image.hpp"
#include "engine/ui/text.hpp"

namespace game::kit {

void SetText(eng::ui::Text* text, const std::string& value) {
  if (text) text->text = value;
}

std::string GetText(const eng::ui::Text* text) {
  return text ? text->text : std::string();
}

void SetFill(eng::ui::Image* image, float fill) {
  if (image) image->fillAmount = fill;
}

void SetSprite(eng::ui::Image* image, const std::string& sprite) {
  // Written just on a change, so a call each frame with the same name leaves the image untouched.
  if (image && image->sprite != sprite) image->sprite = sprite;
}

std::string GetSprite(const eng::ui::Image* image) {
  return image ? image->sprite : std::string();
}

void SetColor(eng::ui::Image* image, eng::Color color) {
  if (image) image->color = color;
}

void SetButtonColor(eng::ui::Button* button, eng::Color color) {
  if (!button) return;
  // A button without a target graphic keeps its look.
  if (eng::ui::Graphic* g = button->target()) g->color = color;
}

void SetInteractable(eng::ui::Button* button, bool interactable) {
  if (button) button->interactable = interactable;
}

bool Interactable(const eng::ui::Button* button) {
  return button && button->interactable;
}

void SetImageEnabled(eng::ui::Image* image, bool enabled) {
  // SetEnabled is called just when the state differs, so repeated calls cause no extra switching.
  if (image && image->enabled() != enabled) image->SetEnabled(enabled);
}

eng::ui::Image* ImageOn(eng::GameObject* go) {
  return go ? go->GetComponent<eng::ui::Image>() : nullptr;
}

eng::ui::Text* TextOn(eng::GameObject* go) {
  return go ? go->GetComponent<eng::ui::Text>() : nullptr;
}

}  // namespace game::kit
