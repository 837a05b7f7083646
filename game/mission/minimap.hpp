// The corner minimap: the level's static geometry seen from above (a picture made once the
// level has loaded, by casting rays down through its colliders), the player's arrow turning
// with his view, team mates in blue, and enemies in red only while they shoot or the player
// can see them. North (+z) is up.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/core/component.hpp"
#include "engine/physics/collision.hpp"
#include "engine/render/texture.hpp"

namespace eng::ui {
class Image;
class RawImage;
}  // namespace eng::ui

namespace game {

class AI;
class NPCRegistry;

// When an enemy last gave himself away: his last shot, and the last frame the player saw him.
struct Sighting {
  float lastShot = -1e9f;
  float lastSeen = -1e9f;
  int shotsFired = 0;  // his attack's count when last looked at
};

class Minimap : public eng::Behaviour {
  SL_COMPONENT(Minimap)
 public:
  // An enemy stays marked this long after his last shot or sighting, so a burst or a glimpse
  // reads as a mark rather than a flicker.
  static constexpr float kLinger = 1.0f;
  static constexpr float kSightRange = 70;
  static constexpr float kSightHalfAngle = 40;  // degrees either side of the view
  static constexpr float kMaxHalfExtent = 100;  // metres either side of the player
  static constexpr int kMaxPixels = 200;

  float viewSpan = 60;    // metres across the square shown
  float cellSize = 0.8f;  // metres per picture pixel
  eng::Ref<eng::ui::RawImage> map;
  eng::Ref<eng::ui::RawImage> arrow;
  std::string arrowPicture = "ui/hud/arrow";

  static bool EnemyShown(const Sighting& s, float now);
  // Within range and the view cone of an eye looking along `forward` (walls not considered).
  static bool InViewCone(eng::vec3 eye, eng::vec3 forward, float halfAngleDeg, float range,
                         eng::vec3 target);
  // Degrees clockwise from north for a view direction: the arrow's turn.
  static float Heading(eng::vec3 forward);
  // RGBA pixels from ground heights, row 0 the north edge; NaN where nothing was hit. Cells
  // well above the common floor are obstacles, outlined so walls read as lines.
  static std::vector<uint8_t> Paint(const std::vector<float>& heights, int w, int h);

  bool built() const { return picture_ != nullptr; }
  eng::render::TexturePtr picture() const { return picture_; }
  int matesShown() const { return matesShown_; }
  int enemiesShown() const { return enemiesShown_; }
  int enemiesHidden() const { return enemiesHidden_; }
  static Minimap* Find();

  void LateUpdate() override;

  static void Reflect(eng::Reflector<Minimap>& r);

 private:
  void Build(eng::vec3 centre);
  bool Sees(eng::vec3 eye, eng::vec3 forward, AI* enemy) const;
  eng::ui::Image* Dot(size_t i);

  eng::render::TexturePtr picture_;
  float west_ = 0, north_ = 0;  // world x and z of the picture's top left corner
  float spanX_ = 0, spanZ_ = 0;
  std::vector<std::pair<eng::Ref<AI>, Sighting>> sightings_;
  std::vector<eng::Ref<eng::ui::Image>> dots_;
  mutable std::vector<eng::RaycastHit> sightHits_;  // reused by every sight line
  eng::Ref<NPCRegistry> registry_;                  // looked up by name once, not every frame
  int matesShown_ = 0, enemiesShown_ = 0, enemiesHidden_ = 0;
};

}  // namespace game
