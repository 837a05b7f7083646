// Reads come from memory, and a write that changes nothing costs nothing; a write that changes
// something still reaches the disk at once.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include "engine/prefs/pref_store.hpp"
#include "tests/engine/prefs/shim_vfs.hpp"
#include "tests/support/test_support.hpp"

namespace eng {
namespace {

using test::ScratchDir;
using test::ShimVfs;

// Reads one value through a connection of its own, as another process would.
std::string RawValue(const std::filesystem::path& file, const char* key) {
  sqlite3* db = nullptr;
  std::string out = "<none>";
  if (sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READONLY, "unix") == SQLITE_OK) {
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(db, "SELECT value FROM prefs WHERE key = ?1", -1, &st, nullptr) ==
        SQLITE_OK) {
      sqlite3_bind_text(st, 1, key, -1, SQLITE_STATIC);
      if (sqlite3_step(st) == SQLITE_ROW)
        out = reinterpret_cast<const char*>(sqlite3_column_text(st, 0));
    }
    sqlite3_finalize(st);
  }
  sqlite3_close_v2(db);
  return out;
}

TEST(PrefStoreCache, ReadsAndUnchangedWritesTouchNoFileAndChangesAreSyncedAtOnce) {
  ScratchDir dir;
  {
    auto seed = PrefStore::Open(dir.path());
    ASSERT_TRUE(seed);
    seed->SetInt("TotalGernades", 3);
    seed->SetString("InfiniteMode", "No");
    seed->SetFloat("touchsmooths", 0.5f);
  }
  ShimVfs shim;
  auto store = PrefStore::Open(dir.path());
  ASSERT_TRUE(store);
  EXPECT_EQ(store->GetInt("TotalGernades"), 3);  // loaded at open

  shim.calls = shim.syncs = 0;
  for (int frame = 0; frame < 600; ++frame) {
    store->SetInt("TotalGernades", 3);
    store->SetString("InfiniteMode", "No");
    EXPECT_EQ(store->GetInt("TotalGernades"), 3);
    EXPECT_EQ(store->GetString("InfiniteMode"), "No");
    EXPECT_EQ(store->GetFloat("touchsmooths"), 0.5f);
    EXPECT_FALSE(store->HasKey("absent"));
    store->DeleteKey("absent");
  }
  EXPECT_EQ(store->List().size(), 3u);
  EXPECT_EQ(shim.calls, 0) << "reads and unchanged writes went to the file";

  struct Change {
    const char* name;
    void (*apply)(PrefStore&);
    const char* key;
    const char* onDisk;
  };
  const Change changes[] = {
      {"new value", [](PrefStore& s) { s.SetInt("TotalGernades", 2); }, "TotalGernades", "2"},
      {"same text, other kind", [](PrefStore& s) { s.SetString("TotalGernades", "2"); },
       "TotalGernades", "2"},
      {"new key", [](PrefStore& s) { s.SetInt("Cash", 50); }, "Cash", "50"},
      {"delete", [](PrefStore& s) { s.DeleteKey("InfiniteMode"); }, "InfiniteMode", "<none>"},
  };
  for (const Change& c : changes) {
    SCOPED_TRACE(c.name);
    shim.syncs = 0;
    c.apply(*store);
    EXPECT_GE(shim.syncs, 1) << "a change must be durable before the call returns";
    EXPECT_EQ(RawValue(dir / "prefs.db", c.key), c.onDisk);
  }
  EXPECT_EQ(store->Find("TotalGernades")->kind, PrefStore::Kind::String);
}

// `prefs set` beside a running game: the game keeps what it read at open, and its own writes
// of other keys leave the outside change in place for the next start.
TEST(PrefStoreCache, OutsideChangeShowsAtNextOpenAndIsNotOverwrittenByOtherKeys) {
  ScratchDir dir;
  auto game = PrefStore::Open(dir.path());
  ASSERT_TRUE(game);
  game->SetInt("Cash", 10);
  {
    auto cli = PrefStore::Open(dir.path());
    ASSERT_TRUE(cli);
    cli->SetInt("Cash", 999);
  }
  EXPECT_EQ(game->GetInt("Cash"), 10);
  game->SetInt("TotalGernades", 4);
  game.reset();
  auto next = PrefStore::Open(dir.path());
  ASSERT_TRUE(next);
  EXPECT_EQ(next->GetInt("Cash"), 999);
  EXPECT_EQ(next->GetInt("TotalGernades"), 4);
}

}  // namespace
}  // namespace eng
