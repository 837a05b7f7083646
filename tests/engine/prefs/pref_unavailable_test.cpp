// A store that cannot be used right now (full disk, failing disk, no permission, odd side
// files, a symlink) is left exactly where and as it is: the run plays on defaults in memory,
// and the next healthy open finds every value. Only real damage is set aside.
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <functional>
#include <map>
#include <random>
#include <regex>

#include "engine/prefs/pref_store.hpp"
#include "tests/engine/prefs/shim_vfs.hpp"
#include "tests/support/test_support.hpp"

namespace eng {
namespace {

namespace fs = std::filesystem;
using test::LogCapture;
using test::ReadBytes;
using test::ScratchDir;
using test::ShimVfs;
using test::WriteBytes;

void MakeStore(const fs::path& dir) {
  auto store = PrefStore::Open(dir);
  ASSERT_TRUE(store);
  store->SetInt("Cash", 1234);
  store->SetString("InfiniteMode", "Yes");
  store->SetFloat("touchsmooths", 0.25f);
  // Enough pages that damage in the middle leaves the header intact.
  for (int i = 0; i < 40; ++i) store->SetString("pad" + std::to_string(i), std::string(300, 'p'));
}

void ExpectValues(const PrefStore& store) {
  EXPECT_EQ(store.GetInt("Cash"), 1234);
  EXPECT_EQ(store.GetString("InfiniteMode"), "Yes");
  EXPECT_EQ(store.GetFloat("touchsmooths"), 0.25f);
  EXPECT_EQ(store.List().size(), 43u);
}

void RawExec(const fs::path& file, const char* sql) {
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(file.c_str(), &db), SQLITE_OK);
  ASSERT_EQ(sqlite3_exec(db, sql, nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
  sqlite3_close_v2(db);
}

// Every file and link under dir: regular files by bytes, links by target. The -shm index is
// scratch memory SQLite rebuilds, and an empty -wal holds nothing, so neither counts.
std::map<std::string, std::string> Snapshot(const fs::path& dir) {
  std::map<std::string, std::string> out;
  for (const auto& e : fs::recursive_directory_iterator(dir)) {
    const std::string rel = fs::relative(e.path(), dir).string();
    if (e.is_symlink())
      out[rel] = "link to " + fs::read_symlink(e.path()).string();
    else if (e.is_directory())
      out[rel] = "folder";
    else if (rel.ends_with("-shm") || (rel.ends_with("-wal") && fs::file_size(e.path()) == 0))
      continue;
    else
      out[rel] = ReadBytes(e.path());
  }
  return out;
}

std::vector<std::string> MovedAside(const fs::path& dir) {
  static const std::regex name(R"(prefs\.db\.corrupt-\d{8}-\d{6}(-\d+)?)");
  std::vector<std::string> out;
  for (const auto& e : fs::directory_iterator(dir))
    if (std::regex_match(e.path().filename().string(), name))
      out.push_back(e.path().filename().string());
  return out;
}

struct Case {
  const char* name;
  std::function<void(const fs::path& dir)> make;
  ShimVfs::Faults faults = {};
  std::function<void(const fs::path& dir)> heal = [](const fs::path&) {};
  const char* valuesIn = ".";  // where the values live, relative to the data folder
  bool setAside = false;       // real damage: moved aside, not kept in place
  bool skipAsRoot = false;
};

// A store in rollback-journal mode: opening must write to switch it to WAL.
void MakeJournalStore(const fs::path& dir) {
  MakeStore(dir);
  RawExec(dir / "prefs.db", "PRAGMA journal_mode=DELETE;");
}

const Case kCases[] = {
    {"disk full while opening", MakeJournalStore, {.write = SQLITE_FULL}},
    {"write error while opening", MakeJournalStore, {.write = SQLITE_IOERR_WRITE}},
    {"-shm cannot grow on a full disk", MakeStore, {.shmMap = SQLITE_IOERR_SHMSIZE}},
    {"read error", MakeStore, {.read = SQLITE_IOERR_READ}},
    {"unreadable file",
     [](const fs::path& d) {
       MakeStore(d);
       chmod((d / "prefs.db").c_str(), 0);
     },
     {},
     [](const fs::path& d) { chmod((d / "prefs.db").c_str(), 0644); },
     ".",
     false,
     true},
    {"-wal is a folder",
     [](const fs::path& d) {
       MakeStore(d);
       fs::create_directory(d / "prefs.db-wal");
     },
     {},
     [](const fs::path& d) { fs::remove(d / "prefs.db-wal"); }},
    {"-journal is a folder",
     [](const fs::path& d) {
       MakeJournalStore(d);
       fs::create_directory(d / "prefs.db-journal");
     },
     {},
     [](const fs::path& d) { fs::remove(d / "prefs.db-journal"); }},
    {"prefs.db links to a store elsewhere",
     [](const fs::path& d) {
       MakeStore(d / "elsewhere");
       fs::create_symlink(d / "elsewhere" / "prefs.db", d / "prefs.db");
     },
     {},
     [](const fs::path&) {},
     "elsewhere"},
    {"prefs.db is a dangling link",
     [](const fs::path& d) {
       MakeStore(d / "elsewhere");
       fs::rename(d / "elsewhere" / "prefs.db", d / "elsewhere" / "kept.db");
       fs::create_symlink(d / "elsewhere" / "prefs.db", d / "prefs.db");
     },
     {},
     [](const fs::path& d) {
       fs::rename(d / "elsewhere" / "kept.db", d / "elsewhere" / "prefs.db");
     },
     "elsewhere"},
    {"damaged page",
     [](const fs::path& d) {
       MakeStore(d);
       std::string bytes = ReadBytes(d / "prefs.db");
       std::mt19937 rng(7);
       for (size_t i = 2 * 4096; i < 3 * 4096 && i < bytes.size(); ++i)
         bytes[i] = static_cast<char>(rng());
       WriteBytes(d / "prefs.db", bytes);
     },
     {},
     [](const fs::path&) {},
     ".",
     true},
};

TEST(PrefStoreUnavailable, KeptInPlaceWhileTheRunPlaysOnDefaultsAndOnlyDamageIsSetAside) {
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    if (c.skipAsRoot && geteuid() == 0) continue;  // root reads files whatever their mode
    ScratchDir dir;
    c.make(dir.path());
    if (HasFatalFailure()) return;
    const auto before = Snapshot(dir.path());

    LogCapture log;
    {
      ShimVfs shim(c.faults);
      auto store = PrefStore::OpenOrDefaults(dir.path());
      ASSERT_TRUE(store) << log.Joined();
      EXPECT_FALSE(store->notice().empty());
      EXPECT_EQ(store->degraded(), !c.setAside) << log.Joined();
      EXPECT_TRUE(store->List().empty()) << "plays on defaults";
      // The run goes on and says so once.
      store->SetInt("Cash", 1);
      EXPECT_EQ(store->GetInt("Cash"), 1);
      EXPECT_EQ(log.LinesAt(c.setAside ? "warning" : "error").size(), 1u) << log.Joined();
      EXPECT_EQ(log.Lines().size(), 1u) << log.Joined();
      if (!c.setAside) {
        EXPECT_EQ(store->file(), fs::path()) << "nothing goes to the disk";
        // What `prefs get` uses: no store rather than an empty one.
        EXPECT_FALSE(PrefStore::Open(dir.path()));
      }
    }

    if (c.setAside) {
      const auto moved = MovedAside(dir.path());
      ASSERT_EQ(moved.size(), 1u) << log.Joined();
      EXPECT_TRUE(ReadBytes(dir / moved[0]) == before.at("prefs.db")) << "aside copy changed";
      auto fresh = PrefStore::Open(dir.path());
      ASSERT_TRUE(fresh);
      EXPECT_EQ(fresh->GetInt("Cash"), 1) << "the fresh store kept the run's writes";
      continue;
    }
    EXPECT_TRUE(MovedAside(dir.path()).empty());
    EXPECT_TRUE(Snapshot(dir.path()) == before) << "files under the data folder changed";
    c.heal(dir.path());
    auto healthy = PrefStore::Open(dir / c.valuesIn);
    ASSERT_TRUE(healthy) << log.Joined();
    ExpectValues(*healthy);
  }
}

}  // namespace
}  // namespace eng
