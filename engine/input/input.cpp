/*
 * Forwards the static input and cursor calls of game code to the InputSystem of the current world.
 * The reads go through Ask, which finds the service and falls back to a neutral value when there
 * is none, while the two cursor setters then do nothing. No state is kept here, so the answers
 * follow whichever world is current at the time of the call.
 */
#include "engine/input/input.hpp"

namespace eng {

// Null when there is no world or the world has no input system. Looked up again on each call,
// because worlds and systems can go away; don't hold on to the pointer.
input::InputSystem* Input::system() {
  World* w = World::current();
  return w ? w->GetSystem<input::InputSystem>() : nullptr;
}

namespace {
// R is deduced from the fallback, so its type fixes what the read returns: 0.0f makes it a float,
// and std::string() makes inputString return its own copy of the text.
template <class R, class F>
R Ask(F&& f, R otherwise) {
  input::InputSystem* s = Input::system();
  return s ? f(*s) : otherwise;
}
}  // namespace

bool Input::GetButton(const std::string& n) {
  return Ask([&](auto& s) { return s.GetButton(n); }, false);
}
bool Input::GetButtonDown(const std::string& n) {
  return Ask([&](auto& s) { return s.GetButtonDown(n); }, false);
}
bool Input::GetButtonUp(const std::string& n) {
  return Ask([&](auto& s) { return s.GetButtonUp(n); }, false);
}
float Input::GetAxis(const std::string& n) {
  return Ask([&](auto& s) { return s.GetAxis(n); }, 0.0f);
}
float Input::GetAxisRaw(const std::string& n) {
  return Ask([&](auto& s) { return s.GetAxisRaw(n); }, 0.0f);
}
bool Input::GetKey(const std::string& k) {
  return Ask([&](auto& s) { return s.GetKey(k); }, false);
}
bool Input::GetKeyDown(const std::string& k) {
  return Ask([&](auto& s) { return s.GetKeyDown(k); }, false);
}
bool Input::GetKeyUp(const std::string& k) {
  return Ask([&](auto& s) { return s.GetKeyUp(k); }, false);
}
bool Input::GetMouseButton(int b) {
  return Ask([&](auto& s) { return s.GetMouseButton(b); }, false);
}
bool Input::GetMouseButtonDown(int b) {
  return Ask([&](auto& s) { return s.GetMouseButtonDown(b); }, false);
}
bool Input::GetMouseButtonUp(int b) {
  return Ask([&](auto& s) { return s.GetMouseButtonUp(b); }, false);
}
vec2 Input::mousePosition() {
  return Ask([](auto& s) { return s.mousePosition(); }, vec2(0, 0));
}
bool Input::anyKey() {
  return Ask([](auto& s) { return s.anyKey(); }, false);
}
bool Input::anyKeyDown() {
  return Ask([](auto& s) { return s.anyKeyDown(); }, false);
}
std::string Input::inputString() {
  return Ask([](auto& s) { return s.inputString(); }, std::string());
}
int Input::touchCount() {
  return Ask([](auto& s) { return s.touchCount(); }, 0);
}
Touch Input::GetTouch(int i) {
  return Ask([i](auto& s) { return s.GetTouch(i); }, Touch{});
}

CursorLockMode Cursor::lockState() {
  return Ask([](auto& s) { return s.lockState; }, CursorLockMode::None);
}
void Cursor::setLockState(CursorLockMode mode) {
  // Only stores the wish; InputSystem::BeginFrame compares it with the mode last applied and makes
  // the switch there.
  if (auto* s = Input::system()) s->lockState = mode;
}
bool Cursor::visible() {
  return Ask([](auto& s) { return s.cursorVisible; }, true);
}
void Cursor::setVisible(bool v) {
  if (auto* s = Input::system()) s->cursorVisible = v;
}

}  // namespace eng
