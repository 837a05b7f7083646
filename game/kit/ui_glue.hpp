// The few interface operations the kit and its neighbours perform, in one place: each
// skips a missing element.
#pragma once

#include <string>

#include "engine/core/math.hpp"

namespace eng {
class GameObject;
}
namespace eng::ui {
class Text;
class Image;
class Button;
}  // namespace eng::ui

namespace game::kit {

void SetText(eng::ui::Text* text, const std::string& value);
std::string GetText(const eng::ui::Text* text);
void SetFill(eng::ui::Image* image, float fill);
void SetSprite(eng::ui::Image* image, const std::string& sprite);
std::string GetSprite(const eng::ui::Image* image);
void SetColor(eng::ui::Image* image, eng::Color color);
// The image on the button's object (its face).
void SetButtonColor(eng::ui::Button* button, eng::Color color);
void SetInteractable(eng::ui::Button* button, bool interactable);
bool Interactable(const eng::ui::Button* button);
void SetImageEnabled(eng::ui::Image* image, bool enabled);
// The image or text on an object, or null.
eng::ui::Image* ImageOn(eng::GameObject* go);
eng::ui::Text* TextOn(eng::GameObject* go);

}  // namespace game::kit
