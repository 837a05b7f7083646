// Player preferences: a small typed key/value store kept in DATA/prefs.db (SQLite).
#pragma once

#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

namespace eng {

class PrefStore {
 public:
  enum class Kind { Int, Float, String };
  struct Entry {
    std::string key;
    Kind kind;
    std::string value;  // as text; floats in shortest exact form
  };

  // Opens or creates DIR/prefs.db. A file that is not a usable store is moved aside to
  // "prefs.db.corrupt-YYYYMMDD-HHMMSS" (with its -wal/-shm) and a fresh store takes its
  // place. Never throws; nullptr only when not even a fresh store can be made.
  static std::unique_ptr<PrefStore> Open(const std::filesystem::path& dir);
  static std::unique_ptr<PrefStore> InMemory();

  ~PrefStore();
  PrefStore(const PrefStore&) = delete;
  PrefStore& operator=(const PrefStore&) = delete;

  // A key holding another kind reads as the default.
  int GetInt(const std::string& key, int def = 0) const;
  float GetFloat(const std::string& key, float def = 0) const;
  std::string GetString(const std::string& key, const std::string& def = "") const;

  // Each write is its own durable transaction and replaces the key's value and kind.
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

  static const char* KindName(Kind k);  // "int", "float", "string"
  static std::optional<Kind> KindFromName(const std::string& name);

 private:
  PrefStore(sqlite3* db, std::filesystem::path file);
  bool Prepare();
  std::optional<std::pair<Kind, std::string>> Read(const std::string& key) const;
  void Write(const std::string& key, Kind kind, const std::string& value);
  bool Exec(sqlite3_stmt* stmt, const char* what, const std::string& key) const;
  void ReportError(const char* what, const std::string& key) const;
  void ReportOk() const;

  sqlite3* db_ = nullptr;
  std::filesystem::path file_;
  sqlite3_stmt* select_ = nullptr;
  sqlite3_stmt* upsert_ = nullptr;
  sqlite3_stmt* delete_ = nullptr;
  sqlite3_stmt* deleteAll_ = nullptr;
  sqlite3_stmt* list_ = nullptr;
  mutable std::mutex mutex_;
  // A failing disk fails every write; log the first failure of a run, not each one.
  mutable int failuresInRow_ = 0;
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
