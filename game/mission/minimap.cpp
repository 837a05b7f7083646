/*
 * Draws a top-down map of the level round the player, with an arrow for him and dots for soldiers.
 * The first LateUpdate that finds both the map image and the player builds the picture: Build
 * casts a ray down through each cell and Paint colours the heights. That picture is then kept, and
 * later frames only slide the shown window over it. Each frame also notes when living enemies last
 * fired or were last seen, and places pooled dots for mates and for enemies noticed recently
 * enough. North is +z, and picture rows and map coordinates both run from north to south.
 */
#include "game/mission/minimap.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

#include "engine/core/math.hpp"
#include "engine/core/time.hpp"
#include "engine/core/world.hpp"
#include "engine/physics/collider.hpp"
#include "engine/physics/physics.hpp"
#include "engine/ui/raw_image.hpp"
#include "engine/ui/ui.hpp"
#include "game/kit/camera_rig.hpp"
#include "game/kit/damage.hpp"
#include "game/kit/fps_player.hpp"
#include "game/kit/npc.hpp"

namespace game {

namespace {
const eng::Color kMate(0.24f, 0.55f, 1.0f, 1);
const eng::Color kEnemy(1.0f, 0.23f, 0.19f, 1);
constexpr float kDotSize = 22;
constexpr float kObstacle = 1.0f;  // metres above the floor that block the way
constexpr float kLow = 1.5f;       // metres below it that read as a drop

// A character without any damage component counts as alive as long as he is active.
bool Alive(AI* ai) {
  if (!ai || !ai->gameObject()->activeInHierarchy()) return false;
  CharacterDamage* d = ai->CharacterDamageComponent;
  if (!d) d = ai->GetComponent<CharacterDamage>();
  return !d || (!d->isDead && d->hitPoints > 0);
}

// Characters and anything that moves are not the level's layout.
bool Static(const eng::RaycastHit& h) {
  return h.collider && !h.collider->isTrigger && !h.rigidbody() &&
         !h.gameObject()->GetComponentInParent<CharacterDamage>() &&
         !h.gameObject()->GetComponentInParent<FPSPlayer>();
}
}  // namespace

void Minimap::Reflect(eng::Reflector<Minimap>& r) {
  r.Field("viewSpan", &Minimap::viewSpan)
      .Field("cellSize", &Minimap::cellSize)
      .Field("map", &Minimap::map)
      .Field("arrow", &Minimap::arrow)
      .Field("arrowPicture", &Minimap::arrowPicture);
}

Minimap* Minimap::Find() {
  return eng::World::get().FindObjectOfType<Minimap>();
}

bool Minimap::EnemyShown(const Sighting& s, float now) {
  // The later of the two events counts: a shot at 10 s and a sighting at 12 s keep the enemy shown
  // until kLinger after 12.
  float last = std::max(s.lastShot, s.lastSeen);
  return now >= last && now - last <= kLinger;
}

bool Minimap::InViewCone(eng::vec3 eye, eng::vec3 forward, float halfAngleDeg, float range,
                         eng::vec3 target) {
  eng::vec3 to = target - eye;
  float d = glm::length(to);
  if (d > range) return false;
  if (d < 1e-3f) return true;
  float f = glm::length(forward);
  if (f < 1e-6f) return false;
  // A larger cosine means a smaller angle, so no arccosine is needed. At a half angle of 45
  // degrees the limit is 0.707, and a target 30 degrees off gives 0.866 and passes.
  return glm::dot(to / d, forward / f) >= std::cos(glm::radians(halfAngleDeg));
}

// Degrees clockwise from north seen from above: +x gives 90, +z gives 0. Looking straight up or
// down has no heading and gives 0.
float Minimap::Heading(eng::vec3 forward) {
  if (std::abs(forward.x) < 1e-6f && std::abs(forward.z) < 1e-6f) return 0;
  return glm::degrees(eng::math::Atan2(forward.x, forward.z));
}

// The heights must hold w * h entries, row by row, with NaN where no ground was found; those cells
// keep their zero alpha and stay transparent.
std::vector<uint8_t> Minimap::Paint(const std::vector<float>& heights, int w, int h) {
  std::vector<uint8_t> px(size_t(w) * size_t(h) * 4, 0);
  std::vector<float> found;
  for (float v : heights)
    if (!std::isnan(v)) found.push_back(v);
  if (found.empty()) return px;
  // The floor is the commonest ground: the median height.
  std::nth_element(found.begin(), found.begin() + long(found.size() / 2), found.end());
  // An even count takes the upper middle: heights 0, 0, 2, 5 give index 2, so the floor is 2.
  const float floor = found[found.size() / 2];
  auto at = [&](int x, int y) { return heights[size_t(y) * size_t(w) + size_t(x)]; };
  auto blocked = [&](int x, int y) {
    // Cells beyond the picture do not count as obstacles, so the dark outline drawn round walls
    // does not run along the border.
    if (x < 0 || y < 0 || x >= w || y >= h) return false;
    float v = at(x, y);
    return !std::isnan(v) && v > floor + kObstacle;
  };
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      float v = at(x, y);
      uint8_t* p = &px[(size_t(y) * size_t(w) + size_t(x)) * 4];
      if (std::isnan(v)) continue;
      int r = 70, g = 84, b = 78, a = 235;
      if (v > floor + kObstacle) {
        r = 206, g = 210, b = 200, a = 255;
      } else if (v < floor - kLow) {
        r = 38, g = 48, b = 52;
      } else {
        // Ramps and steps shade a little lighter as they rise.
        int lift = int(std::clamp((v - floor) * 18.0f, -10.0f, 18.0f));
        // At 0.5 above the floor the shade rises by 9; at 1 below it would fall by 18 but is held
        // at 10.
        r += lift, g += lift, b += lift;
        bool edge =
            blocked(x - 1, y) || blocked(x + 1, y) || blocked(x, y - 1) || blocked(x, y + 1);
        if (edge) r = 18, g = 22, b = 26, a = 255;
      }
      p[0] = uint8_t(r), p[1] = uint8_t(g), p[2] = uint8_t(b), p[3] = uint8_t(a);
    }
  }
  return px;
}

void Minimap::Build(eng::vec3 centre) {
  const float inf = std::numeric_limits<float>::infinity();
  eng::vec3 lo(inf), hi(-inf);
  for (eng::Collider* c : world().FindObjectsOfType<eng::Collider>()) {
    if (c->isTrigger || c->attachedRigidbody()) continue;
    eng::vec3 a, b;
    if (!c->GetBounds(a, b)) continue;
    lo = glm::min(lo, a);
    hi = glm::max(hi, b);
  }
  // With no static collider lo is still infinite and the test fails, so the area collapses to the
  // player's position; the widening below then gives it a size.
  if (!(lo.x <= hi.x)) lo = hi = centre;
  // A ground plane may run for kilometres: keep the part round the player.
  lo.x = std::max(lo.x, centre.x - kMaxHalfExtent),
  hi.x = std::min(hi.x, centre.x + kMaxHalfExtent);
  lo.z = std::max(lo.z, centre.z - kMaxHalfExtent),
  hi.z = std::min(hi.z, centre.z + kMaxHalfExtent);
  // At least the shown square, so the window never runs off the picture.
  for (int axis : {0, 2}) {
    float span = hi[axis] - lo[axis];
    // A level from 10 to 40 with a viewSpan of 60 is widened about its middle, 25, to run from -5
    // to 55.
    if (span < viewSpan) {
      float mid = 0.5f * (lo[axis] + hi[axis]);
      lo[axis] = mid - 0.5f * viewSpan;
      hi[axis] = mid + 0.5f * viewSpan;
    }
  }
  spanX_ = hi.x - lo.x;
  spanZ_ = hi.z - lo.z;
  west_ = lo.x;
  north_ = hi.z;
  // Cells grow when the level is too large for the pixel limit: if that were 500, a 1000 m side
  // would need cells of 2 m.
  float cell = std::max(cellSize, std::max(spanX_, spanZ_) / float(kMaxPixels));
  int w = std::max(1, int(std::ceil(spanX_ / cell)));
  int h = std::max(1, int(std::ceil(spanZ_ / cell)));
  // Rays start 1 above the highest bound and end 1 below the lowest: bounds 0 to 10 give a start
  // at 11 and a length of 12.
  const float top = hi.y + 1, depth = hi.y - lo.y + 2;
  std::vector<float> heights(size_t(w) * size_t(h), std::numeric_limits<float>::quiet_NaN());
  std::vector<eng::RaycastHit> hits;
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      eng::vec3 from(west_ + (float(x) + 0.5f) * spanX_ / float(w), top,
                     north_ - (float(y) + 0.5f) * spanZ_ / float(h));
      eng::Physics::RaycastNonAlloc(from, eng::vec3(0, -1, 0), hits, depth,
                                    eng::Physics::kDefaultRaycastLayers, eng::Physics::QTI::Ignore);
      for (const eng::RaycastHit& hit : hits)
        if (Static(hit)) {
          heights[size_t(y) * size_t(w) + size_t(x)] = hit.point.y;
          break;
        }
    }
  }
  picture_ = eng::render::MakeTexture("(minimap)", w, h, Paint(heights, w, h));
  if (eng::ui::RawImage* m = map) m->texture = picture_;
}

bool Minimap::Sees(eng::vec3 eye, eng::vec3 forward, AI* enemy) const {
  eng::vec3 chest = enemy->transform().position() + eng::vec3(0, 1.2f, 0);
  if (!InViewCone(eye, forward, kSightHalfAngle, kSightRange, chest)) return false;
  eng::vec3 to = chest - eye;
  float d = glm::length(to);
  if (d < 1e-3f) return true;
  // Every hit, not the nearest: the line ends in the soldier's chest, so the nearest is
  // mostly his own body, and a cast for it first only doubles the work.
  eng::Physics::RaycastNonAlloc(eye, to / d, sightHits_, d, eng::Physics::kDefaultRaycastLayers,
                                eng::Physics::QTI::Ignore);
  // Soldiers in the way do not block the view, since Static leaves characters out.
  for (const eng::RaycastHit& h : sightHits_)
    if (Static(h)) return false;
  return true;
}

// The caller must have checked map, which is used here without a test. Dots are made on demand and
// reused; anchored to the map's corner, they take positions from local() unchanged.
eng::ui::Image* Minimap::Dot(size_t i) {
  while (dots_.size() <= i) {
    eng::ui::RawImage* m = map;
    eng::GameObject* go = world().CreateObject("Dot", &m->transform());
    auto* rt = go->AddComponent<eng::RectTransform>();
    rt->SetAnchors({0, 0}, {0, 0});
    rt->sizeDelta = {kDotSize, kDotSize};
    auto* img = go->AddComponent<eng::ui::Image>();
    img->sprite = "ui/pictures/circle";
    img->raycastTarget = false;
    dots_.emplace_back(img);
  }
  return dots_[i];
}

void Minimap::LateUpdate() {
  eng::ui::RawImage* m = map;
  FPSPlayer* player = FPSPlayer::Find();
  if (!m || !player) return;
  const eng::vec3 pos = player->transform().position();
  if (!picture_) Build(pos);
  if (spanX_ <= 0 || spanZ_ <= 0) return;

  // The shown square follows the player and stops at the picture's edges.
  const float half = 0.5f * std::min({viewSpan, spanX_, spanZ_});
  // With west_ at -100, spanX_ 200 and half 30, a player at x = -95 gives cx = -70: the window
  // stops at the edge and the arrow moves off its centre. The value of half is never more than
  // half a span, so the clamp bounds stay in order.
  const float cx = std::clamp(pos.x, west_ + half, west_ + spanX_ - half);
  const float cz = std::clamp(pos.z, north_ - spanZ_ + half, north_ - half);
  m->uvRect = eng::Rect((cx - half - west_) / spanX_, (north_ - (cz + half)) / spanZ_,
                        2 * half / spanX_, 2 * half / spanZ_);
  eng::RectTransform* mapRect = m->GetComponent<eng::RectTransform>();
  const eng::vec2 size = mapRect ? mapRect->size() : eng::vec2(0);
  auto local = [&](eng::vec3 p) {
    return eng::vec2((p.x - (cx - half)) / (2 * half) * size.x,
                     ((cz + half) - p.z) / (2 * half) * size.y);
  };
  auto inside = [&](eng::vec2 l) { return l.x >= 0 && l.y >= 0 && l.x <= size.x && l.y <= size.y; };

  eng::vec3 eye = pos, forward(0, 0, 1);
  if (CameraControl* rig = CameraControl::Main()) {
    eye = rig->transform().position();
    forward = rig->transform().forward();
  }
  if (eng::ui::RawImage* a = arrow) {
    if (!a->texture && !arrowPicture.empty()) a->texture = eng::render::FindTexture(arrowPicture);
    a->rotation = Heading(forward);
    if (auto* rt = a->GetComponent<eng::RectTransform>()) {
      // The arrow is the map's sibling: offset by the map's inset in its frame.
      eng::RectTransform* frame =
          a->transform().parent()
              ? a->transform().parent()->gameObject()->GetComponent<eng::RectTransform>()
              : nullptr;
      eng::vec2 inset = frame ? 0.5f * (frame->size() - size) : eng::vec2(0);
      rt->anchoredPosition = inset + local(pos);
    }
  }

  const float now = eng::Time::time();
  std::vector<AI*> npcs;
  if (!registry_) registry_ = eng::Ref<NPCRegistry>(NPCRegistry::Find());
  if (NPCRegistry* reg = registry_) {
    for (auto& ref : reg->Npcs)
      if (AI* ai = ref) npcs.push_back(ai);
  } else {
    npcs = world().FindObjectsOfType<AI>();
  }
  // Entries whose soldier is gone are dropped, or the list would grow for as long as the map
  // lives.
  std::erase_if(sightings_, [](auto& s) { return !s.first; });
  size_t used = 0;
  matesShown_ = enemiesShown_ = enemiesHidden_ = 0;
  for (AI* ai : npcs) {
    if (!Alive(ai)) continue;
    const eng::vec3 at = ai->transform().position();
    bool mate = ai->factionNum == 1;
    if (!mate) {
      auto it = std::find_if(sightings_.begin(), sightings_.end(),
                             [ai](auto& s) { return s.first.get() == ai; });
      if (it == sightings_.end()) {
        sightings_.emplace_back(eng::Ref<AI>(ai), Sighting{});
        it = sightings_.end() - 1;
      }
      Sighting& s = it->second;
      if (NPCAttack* attack = ai->NPCAttackComponent) {
        if (attack->shotsFired > s.shotsFired) s.lastShot = now;
        s.shotsFired = attack->shotsFired;
      }
      if (Sees(eye, forward, ai)) s.lastSeen = now;
      if (!EnemyShown(s, now)) {
        ++enemiesHidden_;
        continue;
      }
    }
    eng::vec2 l = local(at);
    if (!inside(l)) continue;
    // Dots are handed out from the front each frame, so a dot does not belong to one soldier and
    // its colour must be set again.
    eng::ui::Image* dot = Dot(used++);
    dot->gameObject()->SetActive(true);
    dot->color = mate ? kMate : kEnemy;
    dot->GetComponent<eng::RectTransform>()->anchoredPosition = l;
    ++(mate ? matesShown_ : enemiesShown_);
  }
  // Dots left over from a frame with more soldiers would otherwise stay on the map.
  for (size_t i = used; i < dots_.size(); ++i)
    if (eng::ui::Image* d = dots_[i]) d->gameObject()->SetActive(false);
}

}  // namespace game
