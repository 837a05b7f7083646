// A damaged prefs.db must never stop the game: it is kept aside, intact, and play starts on
// defaults.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <functional>
#include <map>
#include <random>
#include <regex>

#include "engine/prefs/pref_store.hpp"
#include "tests/support/test_support.hpp"

namespace eng {
namespace {

namespace fs = std::filesystem;
using test::LogCapture;
using test::ReadBytes;
using test::ScratchDir;
using test::WriteBytes;

// The -shm file is only an index SQLite rebuilds from the WAL, so its bytes are not compared.
const char* const kKeptSideFiles[] = {"-wal"};

// The same length and seed give the same bytes, so a test can rebuild the expected content instead
// of keeping it.
std::string Noise(size_t n, unsigned seed) {
  std::mt19937 rng(seed);
  std::string s(n, '\0');
  for (auto& c : s) c = static_cast<char>(rng());
  return s;
}

// Works on the file through plain SQLite, past PrefStore, and creates it if it does not exist. A
// failed ASSERT leaves this helper but not the test that called it.
void RawExec(const fs::path& file, const char* sql) {
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(file.c_str(), &db), SQLITE_OK);
  ASSERT_EQ(sqlite3_exec(db, sql, nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
  sqlite3_close_v2(db);
}

// Values of 400 characters make the file grow quickly: 300 keys hold at least 120000 bytes. The
// store is destroyed on return, so callers then change a file that it no longer has open.
void MakeGoodStore(const fs::path& dir, int keys) {
  auto store = PrefStore::Open(dir);
  ASSERT_TRUE(store);
  for (int i = 0; i < keys; ++i)
    store->SetString("key" + std::to_string(i), std::string(400, static_cast<char>('a' + i % 26)));
}

// Keeps the leading part of the file, rounded down to whole bytes: a fraction of 0.5 leaves 2048
// of 4096.
void Truncate(const fs::path& file, double fraction) {
  const std::string bytes = ReadBytes(file);
  WriteBytes(file,
             bytes.substr(0, static_cast<size_t>(static_cast<double>(bytes.size()) * fraction)));
}

// Names of files moved aside, without their -wal/-shm companions.
std::vector<std::string> MovedAside(const fs::path& dir) {
  // The whole name has to match, so a companion ending in -wal or -shm is not counted. The
  // optional last number allows for several copies with the same time stamp.
  static const std::regex name(R"(prefs\.db\.corrupt-\d{8}-\d{6}(-\d+)?)");
  std::vector<std::string> out;
  for (const auto& e : fs::directory_iterator(dir)) {
    const std::string f = e.path().filename().string();
    if (std::regex_match(f, name)) out.push_back(f);
  }
  // Directory order is unspecified; sorting lets two listings be compared directly.
  std::sort(out.begin(), out.end());
  return out;
}

// One way to spoil a store. The make function gets an empty folder and leaves something named
// prefs.db in it.
struct Damage {
  const char* name;
  std::function<void(const fs::path& dir)> make;
  bool sideFiles = false;  // comes with -wal and -shm that must move along
};

const Damage kDamages[] = {
    {"garbage", [](const fs::path& d) { WriteBytes(d / "prefs.db", Noise(16384, 1)); }},
    {"garbage behind a valid header",
     [](const fs::path& d) {
       // The explicit length of 16 keeps the NUL that ends SQLite's magic text. The file therefore
       // starts like a real database, and the noise begins right after it.
       WriteBytes(d / "prefs.db", std::string("SQLite format 3\0", 16) + Noise(8192, 2));
     }},
    {"garbage with wal and shm",
     [](const fs::path& d) {
       WriteBytes(d / "prefs.db", Noise(4096, 3));
       WriteBytes(d / "prefs.db-wal", Noise(5000, 4));
       WriteBytes(d / "prefs.db-shm", Noise(32768, 5));
     },
     true},
    {"damaged header with wal and shm",
     [](const fs::path& d) {
       WriteBytes(d / "prefs.db", std::string("SQLite format 3\0", 16) + Noise(4080, 6));
       WriteBytes(d / "prefs.db-wal", Noise(5000, 7));
       WriteBytes(d / "prefs.db-shm", Noise(32768, 8));
     },
     true},
    {"truncated mid-file",
     [](const fs::path& d) {
       MakeGoodStore(d, 300);
       Truncate(d / "prefs.db", 0.55);
     }},
    {"truncated inside the header",
     [](const fs::path& d) {
       MakeGoodStore(d, 3);
       Truncate(d / "prefs.db", 50.0 / 4096);
     }},
    {"another program's database",
     [](const fs::path& d) {
       // This is a sound SQLite file without a prefs table, so the check cannot rest on whether
       // SQLite can open it.
       RawExec(d / "prefs.db",
               "CREATE TABLE scores(name TEXT, points INT);"
               "INSERT INTO scores VALUES('ace', 9000);");
     }},
    {"prefs table with other columns",
     [](const fs::path& d) {
       // The version number is set here but the columns do not fit, so the number alone must not
       // be enough to accept the file.
       RawExec(d / "prefs.db", "CREATE TABLE prefs(k TEXT, v BLOB); PRAGMA user_version=1;");
     }},
    {"schema from a newer version",
     [](const fs::path& d) {
       MakeGoodStore(d, 2);
       // The data stays readable and just the version is raised. Such a file has to be kept aside
       // too, not opened or overwritten.
       RawExec(d / "prefs.db", "PRAGMA user_version=2;");
     }},
    {"directory in its place",
     [](const fs::path& d) {
       // A directory has no bytes to compare, so the test later looks for the file inside it.
       fs::create_directory(d / "prefs.db");
       WriteBytes(d / "prefs.db" / "inside.txt", "keep me");
     }},
};

TEST(PrefStoreCorruption, DamagedFileIsMovedAsideIntactAndAFreshStoreWorks) {
  for (const Damage& damage : kDamages) {
    SCOPED_TRACE(damage.name);
    ScratchDir dir;
    damage.make(dir.path());
    // Taken before Open, which renames the files, so the copies can be compared with what was
    // there at first.
    std::map<std::string, std::string> before;  // suffix -> bytes
    if (fs::is_regular_file(dir / "prefs.db")) before[""] = ReadBytes(dir / "prefs.db");
    for (const char* side : kKeptSideFiles)
      if (fs::exists(dir / (std::string("prefs.db") + side)))
        before[side] = ReadBytes(dir / (std::string("prefs.db") + side));

    LogCapture log;
    auto store = PrefStore::Open(dir.path());
    ASSERT_TRUE(store) << log.Joined();

    const auto moved = MovedAside(dir.path());
    ASSERT_EQ(moved.size(), 1u) << log.Joined();
    const fs::path aside = dir / moved[0];
    // A successful recovery gives one warning that names the new path, and no error.
    const auto warnings = log.LinesAt("warning");
    ASSERT_EQ(warnings.size(), 1u) << log.Joined();
    EXPECT_NE(warnings[0].find(aside.string()), std::string::npos) << warnings[0];
    EXPECT_TRUE(log.LinesAt("error").empty()) << log.Joined();

    // SQLite finds a WAL by the database's name. Left behind, the old one would be paired with the
    // fresh prefs.db; renamed with the same base, it stays with the file it belongs to.
    if (damage.sideFiles) {
      EXPECT_TRUE(fs::exists(aside.string() + "-wal"));
      EXPECT_TRUE(fs::exists(aside.string() + "-shm"));
    }
    // Comparing inside EXPECT_TRUE means a failure prints the suffix and not kilobytes of binary
    // data.
    for (const auto& [suffix, bytes] : before)
      EXPECT_TRUE(ReadBytes(aside.string() + suffix) == bytes)
          << "prefs.db" << suffix << " changed";
    // The map is empty just for the directory case, since the other cases leave a regular
    // prefs.db.
    if (before.empty()) {
      EXPECT_EQ(ReadBytes(aside / "inside.txt"), "keep me");
    }

    EXPECT_TRUE(store->List().empty());
    store->SetInt("after", 11);
    // Closes the store, so the value has to come back from disk on the next open.
    store.reset();

    LogCapture again;
    store = PrefStore::Open(dir.path());
    ASSERT_TRUE(store);
    EXPECT_EQ(store->GetInt("after"), 11);
    EXPECT_TRUE(again.Lines().empty()) << again.Joined();
    // An unchanged listing shows that the fresh store was not itself taken for a damaged one.
    EXPECT_EQ(MovedAside(dir.path()), moved);
  }
}

// SQLite reads a zero-byte file as an empty database: nothing to save, so adopt it quietly.
TEST(PrefStoreCorruption, ZeroByteFileIsAnEmptyStore) {
  ScratchDir dir;
  WriteBytes(dir / "prefs.db", "");
  LogCapture log;
  auto store = PrefStore::Open(dir.path());
  ASSERT_TRUE(store);
  // No log line and no moved file: an empty file must not be treated like the damaged ones above.
  EXPECT_TRUE(log.Lines().empty()) << log.Joined();
  EXPECT_TRUE(MovedAside(dir.path()).empty());
  store->SetString("name", "recruit");
  store.reset();
  store = PrefStore::Open(dir.path());
  ASSERT_TRUE(store);
  EXPECT_EQ(store->GetString("name"), "recruit");
}

TEST(PrefStoreCorruption, RepeatedDamageKeepsEveryCopy) {
  ScratchDir dir;
  for (unsigned i = 0; i < 3; ++i) {
    WriteBytes(dir / "prefs.db", Noise(1000, 10 + i));
    // The returned store is a temporary that is destroyed at the end of this statement, so the
    // file is closed before the next pass overwrites it.
    ASSERT_TRUE(PrefStore::Open(dir.path()));
  }
  const auto moved = MovedAside(dir.path());
  ASSERT_EQ(moved.size(), 3u);
  std::vector<std::string> contents;
  for (const auto& m : moved) contents.push_back(ReadBytes(dir / m));
  // Looks for each content anywhere in the list, because the sorted names need not follow the
  // order of writing.
  for (unsigned i = 0; i < 3; ++i)
    EXPECT_NE(std::find(contents.begin(), contents.end(), Noise(1000, 10 + i)), contents.end());
}

// A store busy in another process is healthy: it must not be mistaken for damage.
TEST(PrefStoreCorruption, LockedFileIsLeftAlone) {
  ScratchDir dir;
  MakeGoodStore(dir.path(), 2);
  // In WAL mode a writer does not block readers, even with an exclusive transaction. With a
  // rollback journal it does, which this test needs.
  RawExec(dir / "prefs.db", "PRAGMA journal_mode=DELETE;");
  // Read after the journal change, which can rewrite the header, and before the lock is taken.
  // POSIX drops a process's locks on a file when it closes any descriptor for it, so reading the
  // file while the holder has it open could release the lock.
  const std::string bytes = ReadBytes(dir / "prefs.db");
  sqlite3* holder = nullptr;
  ASSERT_EQ(sqlite3_open((dir / "prefs.db").c_str(), &holder), SQLITE_OK);
  ASSERT_EQ(sqlite3_exec(holder, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr), SQLITE_OK);

  LogCapture log;
  // A busy file gives null and one error, and it must stay under its own name.
  EXPECT_FALSE(PrefStore::Open(dir.path()));
  EXPECT_EQ(log.LinesAt("error").size(), 1u) << log.Joined();
  EXPECT_TRUE(MovedAside(dir.path()).empty());

  // The lock has to be gone before the bytes are read and the store is opened again.
  sqlite3_exec(holder, "ROLLBACK", nullptr, nullptr, nullptr);
  sqlite3_close_v2(holder);
  // Equal bytes show that the refused open wrote nothing to the file.
  EXPECT_EQ(ReadBytes(dir / "prefs.db"), bytes);
  auto store = PrefStore::Open(dir.path());
  ASSERT_TRUE(store);
  EXPECT_TRUE(store->HasKey("key1"));
}

TEST(PrefStoreCorruption, UnusableFolderGivesNullAndSaysWhy) {
  ScratchDir dir;
  WriteBytes(dir / "not-a-folder", "x");
  LogCapture log;
  // The given folder is a regular file, so no database can be created in it and there is nothing
  // to move aside. The caller gets null, and the single error has to name the path.
  EXPECT_FALSE(PrefStore::Open(dir / "not-a-folder"));
  const auto errors = log.LinesAt("error");
  ASSERT_EQ(errors.size(), 1u) << log.Joined();
  EXPECT_NE(errors[0].find("not-a-folder"), std::string::npos);
}

}  // namespace
}  // namespace eng
