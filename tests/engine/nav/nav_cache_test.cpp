/*
 * Saves the navigation mesh of one small level to a cache file, damages the bytes in chosen and
 * random ways, and checks that loading copes. The helpers read and write fields at fixed offsets,
 * and resealing recomputes size and checksum so that damage reaches the structural checks behind
 * them. Each round writes the damaged file, makes a new world over the same data directory and
 * builds again, which makes the nav system look at the file. A rejected file has to lead to one
 * warning, a rebuild and the same bytes on disk as before.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <functional>
#include <random>

#include "engine/nav/nav_build.hpp"
#include "engine/nav/nav_system.hpp"
#include "engine/physics/physics_system.hpp"
#include "tests/support/test_support.hpp"

namespace {

namespace fs = std::filesystem;
using eng::vec3;
using Bytes = std::string;

// Offsets into a cache file of this level (see nav_build.hpp), and into the Detour data of
// its first tile.
constexpr size_t kMaxTilesAt = 60, kTileCountAt = 76, kFirstTileSizeAt = 80, kFirstTile = 84;
// Counts in the Detour tile header, given from the start of the tile: the polygon count is at 84 +
// 24 = 108 in the file.
constexpr size_t kPolyCountAt = kFirstTile + 24, kVertCountAt = kFirstTile + 28,
                 kLinkCountAt = kFirstTile + 32, kBvNodeCountAt = kFirstTile + 48;
constexpr size_t kTileHeaderBytes = 100, kPolyBytes = 32, kDetailBytes = 12, kLinkBytes = 12;

template <class T>
T Get(const Bytes& b, size_t at) {
  // Copied with memcpy because an offset into the string need not be aligned for T. The caller
  // keeps at + sizeof(T) within the string.
  T v;
  std::memcpy(&v, b.data() + at, sizeof v);
  return v;
}
template <class T>
void Put(Bytes& b, size_t at, T v) {
  std::memcpy(b.data() + at, &v, sizeof v);
}
size_t Align4(size_t n) {
  // Rounds up to a multiple of four: 5 becomes 8, and 8 stays 8.
  return (n + 3) & ~size_t(3);
}
// The checksum written for the payload as it is now: damage that gets past it.
void Reseal(Bytes& b) {
  // Has to come after the last change to the payload, since both fields describe the bytes behind
  // the header. The string must be at least as long as the header, or the unsigned subtraction
  // wraps.
  Put<uint64_t>(b, 24, b.size() - eng::nav_detail::kCacheHeaderBytes);
  Put<uint64_t>(b, 32,
                eng::nav_detail::Fnv1a(b.data() + eng::nav_detail::kCacheHeaderBytes,
                                       b.size() - eng::nav_detail::kCacheHeaderBytes));
}
size_t FirstPoly(const Bytes& b) {
  // Vertices come right after the tile header, three floats each. With 5 vertices the polygons
  // would start at 84 + 100 + 60 = 244.
  return kFirstTile + kTileHeaderBytes + Align4(12 * Get<int32_t>(b, kVertCountAt));
}
size_t FirstBvNode(const Bytes& b) {
  const auto count = [&](size_t at) { return static_cast<size_t>(Get<int32_t>(b, at)); };
  // Adds up the sections that Detour stores before the bounding volume tree: polygons, links,
  // detail meshes, detail vertices (12 bytes each) and detail triangles (4 bytes each). The counts
  // are read from the file, so this must run before any of them is damaged.
  return FirstPoly(b) + count(kPolyCountAt) * kPolyBytes + count(kLinkCountAt) * kLinkBytes +
         count(kFirstTile + 36) * kDetailBytes + count(kFirstTile + 40) * 12 +
         count(kFirstTile + 44) * 4;
}

// A floor with a wall across its middle: paths bend round the wall's end.
class NavCache : public ::testing::Test {
 protected:
  // Kept through every MakeWorld call, which is how a new world finds the cache file of the one
  // before.
  eng::test::ScratchDir data;
  std::unique_ptr<eng::World> world;
  eng::NavSystem* nav = nullptr;

  void MakeWorld() {
    // Ends the old world before the new one is constructed; the assignment alone would have both
    // alive for a while.
    world.reset();
    world = std::make_unique<eng::World>();
    world->AddSystem(std::make_unique<eng::PhysicsSystem>(*world));
    nav = world->AddSystem(std::make_unique<eng::NavSystem>(*world, data.path().string()));
    Solid({0, -0.5f, 0}, {20, 1, 20}, true);
    Solid({0, 1, 0}, {1, 2, 10}, false);
  }
  void Solid(vec3 pos, vec3 size, bool walkable) {
    eng::GameObject* go = world->CreateObject("Solid");
    go->transform().setPosition(pos);
    go->AddComponent<eng::BoxCollider>()->size = size;
    go->AddComponent<eng::NavMeshStatic>()->walkable = walkable;
  }
  std::vector<vec3> Path() {
    eng::NavMeshPath path;
    // The straight line between these points runs through the wall, so a path over an intact mesh
    // needs corners besides its two ends.
    EXPECT_TRUE(nav->CalculatePath({-5, 0, 0}, {5, 0, 0}, path));
    return path.corners;
  }
  fs::path CacheFile() {
    std::vector<fs::path> files;
    for (auto& e : fs::directory_iterator(data / "navcache")) files.push_back(e.path());
    EXPECT_EQ(files.size(), 1u);  // and no temporary file left behind
    return files.empty() ? fs::path() : files[0];
  }
};

TEST_F(NavCache, EveryDamagedFileIsRebuiltToTheSameMesh) {
  MakeWorld();
  ASSERT_TRUE(nav->BuildNow());
  const std::vector<vec3> fresh = Path();
  ASSERT_GT(fresh.size(), 2u);  // round the wall
  const fs::path file = CacheFile();
  const Bytes good = eng::test::ReadBytes(file);
  ASSERT_EQ(good.substr(kFirstTile, 4), "VAND");  // the offsets above hold for this file
  // With a single tile, "tile count - 1" would be the same damage as "tile count 0".
  ASSERT_GT(Get<uint32_t>(good, kTileCountAt), 1u);

  struct Case {
    std::string name;
    std::function<void(Bytes&)> damage;
  };
  std::vector<Case> cases = {
      {"bad magic", [](Bytes& b) { b[0] ^= 0x20; }},
      {"other version", [](Bytes& b) { Put<uint32_t>(b, 4, Get<uint32_t>(b, 4) + 1); }},
      {"empty", [](Bytes& b) { b.clear(); }},
      {"header only", [](Bytes& b) { b.resize(eng::nav_detail::kCacheHeaderBytes); }},
      {"cut in half", [](Bytes& b) { b.resize(b.size() / 2); }},
      {"cut in half, resealed",
       [](Bytes& b) {
         // Size and checksum match the shortened payload again, so the cut can only be noticed
         // while the tiles are read.
         b.resize(b.size() / 2);
         Reseal(b);
       }},
      {"one byte short", [](Bytes& b) { b.pop_back(); }},
      {"bytes appended, resealed",
       [](Bytes& b) {
         b += "junk";
         Reseal(b);
       }},
      {"payload byte changed", [](Bytes& b) { b[b.size() / 2] ^= 1; }},
      {"tile count + 1, resealed",
       [](Bytes& b) {
         Put(b, kTileCountAt, Get<uint32_t>(b, kTileCountAt) + 1);
         Reseal(b);
       }},
      {"tile count - 1, resealed",
       [](Bytes& b) {
         Put(b, kTileCountAt, Get<uint32_t>(b, kTileCountAt) - 1);
         Reseal(b);
       }},
      {"tile count huge, resealed",
       [](Bytes& b) {
         Put<uint32_t>(b, kTileCountAt, 0xffffffffu);
         Reseal(b);
       }},
      {"tile count 0, resealed",
       [](Bytes& b) {
         Put<uint32_t>(b, kTileCountAt, 0);
         Reseal(b);
       }},
      {"max tiles changed, resealed",
       [](Bytes& b) {
         Put<int32_t>(b, kMaxTilesAt, 1 << 20);
         Reseal(b);
       }},
      {"tile size past the end, resealed",
       [](Bytes& b) {
         Put<uint32_t>(b, kFirstTileSizeAt, 0x7fffffff);
         Reseal(b);
       }},
      {"link count 0, resealed",
       [](Bytes& b) {
         Put<int32_t>(b, kLinkCountAt, 0);
         Reseal(b);
       }},
      {"link count + 1, resealed",
       [](Bytes& b) {
         Put(b, kLinkCountAt, Get<int32_t>(b, kLinkCountAt) + 1);
         Reseal(b);
       }},
      {"link count - 1, resealed",
       [](Bytes& b) {
         Put(b, kLinkCountAt, Get<int32_t>(b, kLinkCountAt) - 1);
         Reseal(b);
       }},
      {"link count negative, resealed",
       [](Bytes& b) {
         Put<int32_t>(b, kLinkCountAt, -1);
         Reseal(b);
       }},
      {"polygon count huge, resealed",
       [](Bytes& b) {
         Put<int32_t>(b, kPolyCountAt, 1 << 20);
         Reseal(b);
       }},
      {"polygon vertex out of range, resealed",
       [](Bytes& b) {
         // The polygon's first vertex index, which follows the four bytes of its first link.
         Put<uint16_t>(b, FirstPoly(b) + 4, 0xfff0);
         Reseal(b);
       }},
      {"polygon neighbour out of range, resealed",
       [](Bytes& b) {
         // The polygon's first neighbour entry. The top bit stays clear, because Detour reads a
         // set one as a border to another tile and not as a polygon number.
         Put<uint16_t>(b, FirstPoly(b) + 16, 0x7ff0);
         Reseal(b);
       }},
      {"bounding volume escape out of range, resealed",
       [](Bytes& b) {
         // A failure here leaves only this lambda; the copy is then unchanged, and the comparison
         // with the good bytes ends the test.
         ASSERT_GT(Get<int32_t>(b, kBvNodeCountAt), 0);
         // Detour takes a negative index in a tree node as the distance to skip when the node's
         // box is missed, so this one would leap far beyond the tree.
         Put<int32_t>(b, FirstBvNode(b) + 12, -100000);
         Reseal(b);
       }},
      {"tile moved off the grid, resealed",
       [](Bytes& b) {
         Put<int32_t>(b, kFirstTile + 8, 1000);
         Reseal(b);
       }},
  };
  for (uint32_t seed = 1; seed <= 40; ++seed) {
    // The seed is captured by value, since the loop is over by the time the case runs. mt19937
    // gives the same numbers for a seed on every platform, so a failing case can be repeated.
    cases.push_back({"random flips, seed " + std::to_string(seed), [seed](Bytes& b) {
                       std::mt19937 rng(seed);
                       const int flips = 1 + static_cast<int>(rng() % 4);
                       for (int i = 0; i < flips; ++i)
                         b[rng() % b.size()] ^= static_cast<char>(1 + rng() % 255);
                     }});
  }

  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Bytes bad = good;
    c.damage(bad);
    // Flips that hit the same byte may cancel out, and a case without damage would prove nothing.
    ASSERT_NE(bad, good);
    eng::test::WriteBytes(file, bad);
    eng::test::LogCapture log;
    MakeWorld();
    ASSERT_TRUE(nav->BuildNow());
    EXPECT_FALSE(nav->stats().lastFromCache);
    EXPECT_EQ(log.LinesAt("warning").size(), 1u) << log.Joined();
    EXPECT_EQ(Path(), fresh);
    EXPECT_EQ(eng::test::ReadBytes(CacheFile()), good);  // replaced by the rebuild
  }

  // The file left by the last rebuild must load without another build, which shows that the checks
  // accept a good file too.
  MakeWorld();
  ASSERT_TRUE(nav->BuildNow());
  EXPECT_TRUE(nav->stats().lastFromCache);
  EXPECT_EQ(Path(), fresh);
}

// Damage behind a correct checksum that the structural checks may let through (a vertex
// moved a little) must still never crash Detour or the queries.
TEST_F(NavCache, ResealedRandomDamageNeverCrashes) {
  MakeWorld();
  ASSERT_TRUE(nav->BuildNow());
  const fs::path file = CacheFile();
  const Bytes good = eng::test::ReadBytes(file);
  for (uint32_t seed = 1; seed <= 60; ++seed) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    std::mt19937 rng(seed);
    Bytes bad = good;
    const int flips = 1 + static_cast<int>(rng() % 4);
    for (int i = 0; i < flips; ++i) {
      // Picks from byte 76 to the last one, so the fields before the tile count, such as the
      // maximum at 60, keep their values.
      const size_t at = kTileCountAt + rng() % (bad.size() - kTileCountAt);
      bad[at] ^= static_cast<char>(1 + rng() % 255);
    }
    Reseal(bad);
    eng::test::WriteBytes(file, bad);
    eng::test::LogCapture log;
    MakeWorld();
    ASSERT_TRUE(nav->BuildNow());
    eng::NavMeshPath path;
    // The results are ignored on purpose: a mesh that was accepted with a moved vertex may give
    // another path or none.
    nav->CalculatePath({-5, 0, 0}, {5, 0, 0}, path);
    eng::NavMeshHit hit;
    nav->SamplePosition({3, 0, 3}, 2, hit);
  }
}

}  // namespace
