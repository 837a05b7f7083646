/*
 * Checks the typed key/value store directly and through the static Prefs facade. Tests of plain
 * value behaviour use an in-memory store. Tests of persistence, commits and locking open prefs.db
 * in a scratch folder, then look at it through a second open or a raw SQLite connection. The
 * facade tests depend on the store last given to Prefs::SetCurrent, so each sets that pointer
 * itself before using the facade.
 */
#include "engine/prefs/pref_store.hpp"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <bit>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <limits>

#include "tests/support/test_support.hpp"

namespace eng {
namespace {

using Kind = PrefStore::Kind;
using test::LogCapture;
using test::ScratchDir;

// These differ from the values WriteAs stores and from zero or empty, so a returned default cannot
// be mistaken for stored data.
constexpr int kIntDef = -1234;
constexpr float kFloatDef = -8.5f;
const std::string kStringDef = "fallback";

// The literals here are repeated in the expectations of ReadOfAnotherKindGivesTheDefault, so
// change both together. 2.75 is exact in binary, which makes comparing it with EXPECT_EQ sound.
void WriteAs(PrefStore& s, Kind k, const std::string& key) {
  switch (k) {
    case Kind::Int:
      s.SetInt(key, 42);
      break;
    case Kind::Float:
      s.SetFloat(key, 2.75f);
      break;
    case Kind::String:
      s.SetString(key, "text");
      break;
  }
}

TEST(PrefStoreTypedReads, ReadOfAnotherKindGivesTheDefault) {
  const Kind kinds[] = {Kind::Int, Kind::Float, Kind::String};
  auto store = PrefStore::InMemory();
  ASSERT_TRUE(store);
  // Each pass overwrites the same key, so the later passes also prove that nothing of the earlier
  // kind is left. After the Float pass, GetInt must give -1234, neither the old 42 nor 2.75 cut
  // down to 2.
  for (Kind written : kinds) {
    SCOPED_TRACE(PrefStore::KindName(written));
    WriteAs(*store, written, "k");
    EXPECT_TRUE(store->HasKey("k"));
    EXPECT_EQ(store->GetInt("k", kIntDef), written == Kind::Int ? 42 : kIntDef);
    EXPECT_EQ(store->GetFloat("k", kFloatDef), written == Kind::Float ? 2.75f : kFloatDef);
    EXPECT_EQ(store->GetString("k", kStringDef), written == Kind::String ? "text" : kStringDef);
    const auto found = store->Find("k");
    ASSERT_TRUE(found);
    EXPECT_EQ(found->kind, written);
  }
}

TEST(PrefStoreTypedReads, AbsentKeyGivesTheDefault) {
  auto store = PrefStore::InMemory();
  ASSERT_TRUE(store);
  EXPECT_FALSE(store->HasKey("missing"));
  EXPECT_FALSE(store->Find("missing"));
  EXPECT_EQ(store->GetInt("missing", kIntDef), kIntDef);
  EXPECT_EQ(store->GetFloat("missing", kFloatDef), kFloatDef);
  EXPECT_EQ(store->GetString("missing", kStringDef), kStringDef);
  EXPECT_EQ(store->GetInt("missing"), 0);
}

// The first store is closed before the second opens, so the values compared at the end must have
// come from the file.
TEST(PrefStoreTypedReads, ValuesSurviveReopenExactly) {
  const int ints[] = {0, 1, -1, std::numeric_limits<int>::max(), std::numeric_limits<int>::min()};
  // Values that a lossy text or double conversion would disturb: signed zero, the neighbour of 1,
  // the range limits, denormals and infinities. 16777217 is 2^24 + 1, which a float cannot hold,
  // so the literal is already 16777216 and that is what must come back.
  const float floats[] = {0.0f,
                          -0.0f,
                          0.1f,
                          1.0f / 3.0f,
                          std::nextafter(1.0f, 2.0f),
                          std::numeric_limits<float>::max(),
                          std::numeric_limits<float>::lowest(),
                          std::numeric_limits<float>::min(),
                          std::numeric_limits<float>::denorm_min(),
                          -std::numeric_limits<float>::denorm_min(),
                          std::numeric_limits<float>::infinity(),
                          -std::numeric_limits<float>::infinity(),
                          16777217.0f,
                          123456.789f};
  // Each entry is used as a value and as a key, including the empty one. The explicit length 10 (3
  // + 1 + 6) keeps the bytes after the embedded nul, which a plain C string would drop.
  const std::string strings[] = {"",
                                 "plain",
                                 "it's \"quoted\" '; DROP TABLE prefs; --",
                                 "ñandú 日本語 🎯",
                                 std::string("nul\0inside", 10),
                                 "tab\tand\nnewline",
                                 std::string(100000, 'x')};
  ScratchDir dir;
  {
    auto store = PrefStore::Open(dir.path());
    ASSERT_TRUE(store);
    for (size_t i = 0; i < std::size(ints); ++i) store->SetInt(test::Numbered("i", i), ints[i]);
    for (size_t i = 0; i < std::size(floats); ++i)
      store->SetFloat(test::Numbered("f", i), floats[i]);
    for (size_t i = 0; i < std::size(strings); ++i) {
      store->SetString(test::Numbered("s", i), strings[i]);
      store->SetInt(strings[i], static_cast<int>(i));  // the same text works as a key
    }
    // Kept out of the array because its exact bits are not compared, only that it is still a NaN.
    store->SetFloat("nan", std::numeric_limits<float>::quiet_NaN());
  }
  auto store = PrefStore::Open(dir.path());
  ASSERT_TRUE(store);
  // The default 7 is in neither array, so a lost key fails instead of passing by chance.
  for (size_t i = 0; i < std::size(ints); ++i)
    EXPECT_EQ(store->GetInt(test::Numbered("i", i), 7), ints[i]);
  // Bits are compared because == treats 0.0f and -0.0f as equal and would miss a lost sign.
  for (size_t i = 0; i < std::size(floats); ++i)
    EXPECT_EQ(std::bit_cast<uint32_t>(store->GetFloat(test::Numbered("f", i), 7)),
              std::bit_cast<uint32_t>(floats[i]))
        << "float " << floats[i];
  for (size_t i = 0; i < std::size(strings); ++i) {
    EXPECT_EQ(store->GetString(test::Numbered("s", i), "?"), strings[i]);
    EXPECT_EQ(store->GetInt(strings[i], -1), static_cast<int>(i));
  }
  EXPECT_TRUE(std::isnan(store->GetFloat("nan", 0)));
}

TEST(PrefStoreWrites, WriteReplacesValueAndKind) {
  auto store = PrefStore::InMemory();
  ASSERT_TRUE(store);
  store->SetInt("k", 5);
  store->SetString("k", "five");
  EXPECT_EQ(store->GetInt("k", -1), -1);
  EXPECT_EQ(store->GetString("k"), "five");
  store->SetFloat("k", 5.5f);
  EXPECT_EQ(store->GetString("k", "gone"), "gone");
  EXPECT_EQ(store->GetFloat("k"), 5.5f);
  // A key has one entry whatever its kind. A row left behind for the int or the string would make
  // this more than 1.
  ASSERT_EQ(store->List().size(), 1u);
}

TEST(PrefStoreWrites, DeleteKeyAndDeleteAll) {
  auto store = PrefStore::InMemory();
  ASSERT_TRUE(store);
  store->SetInt("a", 1);
  store->SetInt("b", 2);
  store->DeleteKey("a");
  // Deleting an absent key is allowed and must leave b alone.
  store->DeleteKey("never-there");
  EXPECT_FALSE(store->HasKey("a"));
  EXPECT_TRUE(store->HasKey("b"));
  store->SetString("c", "x");
  store->DeleteAll();
  EXPECT_TRUE(store->List().empty());
  store->SetInt("a", 3);  // still usable afterwards
  EXPECT_EQ(store->GetInt("a"), 3);
}

TEST(PrefStoreList, SortedByBytesWithKindsAndText) {
  auto store = PrefStore::InMemory();
  ASSERT_TRUE(store);
  store->SetString("\xC3\xA9t\xC3\xA9", "summer");  // "été": UTF-8 lead byte sorts high
  store->SetInt("b", -7);
  store->SetFloat("a\x01", 0.1f);
  store->SetString("a", "");
  store->SetInt("B", 1);
  store->SetInt("a b", 2);
  // Byte order, not alphabetical: B (0x42) precedes a (0x61), a precedes its own extensions, 0x01
  // precedes the space (0x20), and 0xC3 comes last. 0.1f must be listed as 0.1, not as the longer
  // digits of its double value.
  const std::vector<std::pair<std::string, std::pair<Kind, std::string>>> want = {
      {"B", {Kind::Int, "1"}},         {"a", {Kind::String, ""}},
      {"a\x01", {Kind::Float, "0.1"}}, {"a b", {Kind::Int, "2"}},
      {"b", {Kind::Int, "-7"}},        {"\xC3\xA9t\xC3\xA9", {Kind::String, "summer"}},
  };
  const auto got = store->List();
  ASSERT_EQ(got.size(), want.size());
  for (size_t i = 0; i < want.size(); ++i) {
    EXPECT_EQ(got[i].key, want[i].first);
    EXPECT_EQ(got[i].kind, want[i].second.first) << got[i].key;
    EXPECT_EQ(got[i].value, want[i].second.second) << got[i].key;
  }
}

// What other connections see is what a crash would leave: each write must already be committed.
TEST(PrefStoreFile, EachWriteIsCommittedInWalMode) {
  ScratchDir dir;
  auto store = PrefStore::Open(dir.path());
  ASSERT_TRUE(store);
  EXPECT_EQ(store->file(), dir / "prefs.db");
  store->SetInt("volume", 80);

  sqlite3* raw = nullptr;
  ASSERT_EQ(sqlite3_open_v2((dir / "prefs.db").c_str(), &raw, SQLITE_OPEN_READONLY, nullptr),
            SQLITE_OK);
  auto scalar = [&](const char* sql) {
    sqlite3_stmt* st = nullptr;
    std::string out = "<none>";
    if (sqlite3_prepare_v2(raw, sql, -1, &st, nullptr) == SQLITE_OK &&
        sqlite3_step(st) == SQLITE_ROW)
      out = reinterpret_cast<const char*>(sqlite3_column_text(st, 0));
    sqlite3_finalize(st);
    return out;
  };
  EXPECT_EQ(scalar("PRAGMA journal_mode"), "wal");
  EXPECT_EQ(scalar("SELECT value FROM prefs WHERE key = 'volume'"), "80");
  store->SetInt("volume", 81);
  EXPECT_EQ(scalar("SELECT value FROM prefs WHERE key = 'volume'"), "81");
  sqlite3_close_v2(raw);
}

TEST(PrefStoreFile, LockedStoreLogsOnceAndRecovers) {
  ScratchDir dir;
  auto store = PrefStore::Open(dir.path());
  ASSERT_TRUE(store);
  store->SetInt("k", 1);

  sqlite3* other = nullptr;
  ASSERT_EQ(sqlite3_open((dir / "prefs.db").c_str(), &other), SQLITE_OK);
  // IMMEDIATE takes the write lock at once. A plain BEGIN would put it off until the first write,
  // and the store's writes below would get through.
  ASSERT_EQ(sqlite3_exec(other, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);

  LogCapture log;
  // Both writes fail against the lock, yet only one error line is expected: a run of failures is
  // reported once, not per write.
  store->SetInt("k", 2);
  store->SetString("k", "x");
  EXPECT_EQ(store->GetInt("k"), 1);  // reads still work beside a writer
  EXPECT_EQ(log.LinesAt("error").size(), 1u);

  sqlite3_exec(other, "ROLLBACK", nullptr, nullptr, nullptr);
  sqlite3_close_v2(other);
  // With the lock released, this first successful write ends the failing state. It adds the single
  // info line and no further error.
  store->SetInt("k", 3);
  EXPECT_EQ(store->GetInt("k"), 3);
  EXPECT_EQ(log.LinesAt("error").size(), 1u);
  EXPECT_EQ(log.LinesAt("info").size(), 1u);  // says it works again
}

TEST(PrefsFacade, WithoutStoreReadsDefaultAndDropsWritesWithALogLine) {
  Prefs::SetCurrent(nullptr);
  LogCapture log;
  Prefs::SetInt("a", 1);
  Prefs::SetFloat("b", 1);
  Prefs::SetString("c", "x");
  EXPECT_FALSE(Prefs::HasKey("a"));
  EXPECT_EQ(Prefs::GetInt("a", 9), 9);
  EXPECT_EQ(Prefs::GetFloat("b", 9.5f), 9.5f);
  EXPECT_EQ(Prefs::GetString("c", "d"), "d");
  Prefs::DeleteKey("a");
  Prefs::DeleteAll();
  const auto warnings = log.LinesAt("warning");
  // Five dropped changes: three sets, DeleteKey and DeleteAll. The reads add nothing, so indexes 0
  // and 2 are the SetInt of a and the SetString of c.
  ASSERT_EQ(warnings.size(), 5u);
  EXPECT_NE(warnings[0].find("'a'"), std::string::npos);
  EXPECT_NE(warnings[2].find("'c'"), std::string::npos);
}

TEST(PrefsFacade, ForwardsToCurrentStore) {
  auto store = PrefStore::InMemory();
  ASSERT_TRUE(store);
  Prefs::SetCurrent(store.get());
  EXPECT_EQ(Prefs::current(), store.get());
  Prefs::SetInt("i", 3);
  Prefs::SetFloat("f", 0.5f);
  Prefs::SetString("s", "x");
  EXPECT_EQ(store->GetInt("i"), 3);
  EXPECT_EQ(Prefs::GetFloat("f"), 0.5f);
  EXPECT_EQ(Prefs::GetString("s"), "x");
  // A read of another kind falls back to the default through the facade too.
  EXPECT_EQ(Prefs::GetInt("s", -2), -2);
  Prefs::DeleteKey("i");
  EXPECT_FALSE(Prefs::HasKey("i"));
  Prefs::DeleteAll();
  EXPECT_TRUE(store->List().empty());
  // The facade was given a raw pointer, so it is cleared before the store is destroyed and cannot
  // dangle into later tests.
  Prefs::SetCurrent(nullptr);
}

}  // namespace
}  // namespace eng
