#include "game/weapons/mouse_lock.hpp"

#include "engine/core/time.hpp"
#include "engine/input/input.hpp"

namespace game {

void MouseLock::Reflect(eng::Reflector<MouseLock>&) {}

void MouseLock::Update() {
  // The same pause test as the look camera's: frozen time or a zero frame is paused.
  if (eng::Time::timeScale() > 0 && eng::Time::smoothDeltaTime() > 0)
    eng::Cursor::setVisible(false);
}

}  // namespace game
