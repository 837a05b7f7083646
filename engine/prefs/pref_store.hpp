// Player preferences: a small typed key/value store kept in DATA/prefs.db (SQLite).
//
// Every key is read into memory when the store opens, so reads never touch the file; a
// change made by another process (`strikeline prefs set`) shows only after the next open.
//
// Writes that belong together (a purchase: the coins and what they bought) go in one
// PrefTransaction, so a crash or a failing disk keeps all of them or none.
#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

namespace eng {

class PrefTransaction;

class PrefStore {
 public:
  enum class Kind { Int, Float, String };
  struct Entry {
    std::string key;
    Kind kind;
    std::string value;  // as text; floats in shortest exact form
  };

  // Opens or creates DIR/prefs.db. Only a file SQLite finds corrupt (or that is not our
  // store at all) is moved aside to "prefs.db.corrupt-YYYYMMDD-HHMMSS" (with its -wal/-shm)
  // and a fresh store takes its place. A file that cannot be used right now (disk full, I/O
  // error, no permission, locked, a symlink, side files of the wrong kind) is left exactly as
  // it is and Open gives nullptr. Never throws.
  static std::unique_ptr<PrefStore> Open(const std::filesystem::path& dir);
  // Like Open, but never nullptr: when the file cannot be used this run the store lives in
  // memory on defaults, degraded() is true and nothing reaches the disk.
  static std::unique_ptr<PrefStore> OpenOrDefaults(const std::filesystem::path& dir);
  static std::unique_ptr<PrefStore> InMemory();

  ~PrefStore();
  PrefStore(const PrefStore&) = delete;
  PrefStore& operator=(const PrefStore&) = delete;

  // A key holding another kind reads as the default.
  int GetInt(const std::string& key, int def = 0) const;
  float GetFloat(const std::string& key, float def = 0) const;
  std::string GetString(const std::string& key, const std::string& def = "") const;

  // Each write is its own durable transaction and replaces the key's value and kind, unless
  // a PrefTransaction is open: then it joins that one.
  void SetInt(const std::string& key, int v);
  void SetFloat(const std::string& key, float v);
  void SetString(const std::string& key, const std::string& v);

  bool HasKey(const std::string& key) const;
  std::optional<Entry> Find(const std::string& key) const;  // any kind
  void DeleteKey(const std::string& key);
  void DeleteAll();
  std::vector<Entry> List() const;  // sorted by key, byte order

  // Where the store lives; empty for an in-memory store.
  const std::filesystem::path& file() const { return file_; }
  // True when saved state could not be opened and this run plays on defaults, unsaved.
  bool degraded() const { return degraded_; }
  // One line the game can show the player; empty when nothing went wrong at open.
  const std::string& notice() const { return notice_; }

  // Reads answered since the store opened (every Get, HasKey and Find), for benchmarks.
  uint64_t reads() const {
    std::lock_guard lock(mutex_);
    return reads_;
  }

  static const char* KindName(Kind k);  // "int", "float", "string"
  static std::optional<Kind> KindFromName(const std::string& name);

 private:
  friend class PrefTransaction;
  using Value = std::pair<Kind, std::string>;

  PrefStore(sqlite3* db, std::filesystem::path file);
  static std::unique_ptr<PrefStore> OpenFile(const std::filesystem::path& dir, std::string* why);
  int Prepare();  // SQLite result codes
  int Load();
  std::optional<Value> Read(const std::string& key) const;
  void Write(const std::string& key, Kind kind, const std::string& value);
  bool Exec(sqlite3_stmt* stmt, const char* what, const std::string& key) const;
  void ReportError(const char* what, const std::string& key) const;
  void ReportOk() const;
  void BeginTransaction();
  bool EndTransaction(bool commit);
  bool CommitPending();  // with mutex_ held

  sqlite3* db_ = nullptr;
  std::filesystem::path file_;
  sqlite3_stmt* upsert_ = nullptr;
  sqlite3_stmt* delete_ = nullptr;
  sqlite3_stmt* deleteAll_ = nullptr;
  sqlite3_stmt* list_ = nullptr;
  mutable std::mutex mutex_;
  // What the file holds, as last committed by this store; std::string orders by bytes.
  std::map<std::string, Value> cache_;
  bool degraded_ = false;
  std::string notice_;
  // A failing disk fails every write; log the first failure of a run, not each one.
  mutable int failuresInRow_ = 0;
  mutable uint64_t reads_ = 0;
  // The open transaction: what it has written (nullopt: deleted), over the cache.
  int txDepth_ = 0;
  bool txFailed_ = false;  // an inner scope ended without committing
  bool txCleared_ = false;
  std::map<std::string, std::optional<Value>> pending_;
};

// A scope whose writes to the store reach the disk together or not at all.
//
//   eng::PrefTransaction tx(store);
//   const int cash = store.GetInt("Cash");
//   if (cash < price) return;          // leaving without Commit drops every write
//   store.SetInt("Cash", cash - price);
//   store.SetInt(itemKey, 1);
//   if (!tx.Commit()) ...              // nothing was saved; the store reads as before
//
// While it is open, every write and delete on the store (through Prefs too, and from any
// thread) joins it, and every read on the store sees those writes; nothing touches the file
// until Commit, which writes them in one SQLite transaction: a process killed at any moment
// leaves all of them or none. A failed Commit leaves the store as it was before the scope.
// A transaction opened inside another joins the outer one: its Commit only hands its writes
// on, and if it ends without committing, the outer Commit fails and saves nothing.
// A null store makes an empty scope whose Commit gives false.
class PrefTransaction {
 public:
  explicit PrefTransaction(PrefStore* store);
  explicit PrefTransaction(PrefStore& store) : PrefTransaction(&store) {}
  ~PrefTransaction();  // not committed: its writes are dropped
  PrefTransaction(const PrefTransaction&) = delete;
  PrefTransaction& operator=(const PrefTransaction&) = delete;

  // True when the writes are saved (or handed on to the outer scope). Once per scope.
  bool Commit();
  bool open() const { return store_ != nullptr; }

 private:
  PrefStore* store_;
};

// Static facade for game code. Without a current store reads give the default and writes
// are dropped with a log line.
struct Prefs {
  static void SetCurrent(PrefStore* s);
  static PrefStore* current();
  static int GetInt(const std::string& key, int def = 0);
  static float GetFloat(const std::string& key, float def = 0);
  static std::string GetString(const std::string& key, const std::string& def = "");
  static void SetInt(const std::string& key, int v);
  static void SetFloat(const std::string& key, float v);
  static void SetString(const std::string& key, const std::string& v);
  static bool HasKey(const std::string& key);
  static void DeleteKey(const std::string& key);
  static void DeleteAll();
};

}  // namespace eng
