/*
 * Stores typed preferences in a SQLite file and answers reads from a full copy in memory. Opening
 * probes the file first: a damaged or foreign one is renamed aside and replaced, while one that
 * merely cannot be used now stays put and the open fails. Single writes go to SQLite and reach the
 * cache only on success; inside a transaction they gather in pending_ and are saved together when
 * the outermost one commits. The Prefs functions forward to the store set as current, and without
 * one they return defaults and drop writes.
 */
#include "engine/prefs/pref_store.hpp"

#include <fcntl.h>
#include <spdlog/spdlog.h>
#include <sqlite3.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <charconv>
#include <cstring>
#include <ctime>
#include <system_error>
#include <utility>

namespace eng {
namespace fs = std::filesystem;

namespace {

// Must agree with the user_version that kCreateSchema writes; if they differ, a store made by one
// run is rejected and moved aside by the next.
constexpr int kSchemaVersion = 1;
constexpr const char* kFileName = "prefs.db";
// Files SQLite keeps next to the database; they belong to it and move with it.
constexpr const char* kSideFiles[] = {"-wal", "-shm", "-journal"};

// Decides what OpenFile does with the file: Corrupt means move it aside and try again, Unavailable
// means leave it in place and give up.
enum class Verdict { Ok, Corrupt, Unavailable };

// Handed by value through the checks. Nothing closes db by itself, so whoever receives the probe
// last must close it, also after a failure.
struct Probe {
  Verdict verdict = Verdict::Ok;
  std::string why;
  sqlite3* db = nullptr;
};

std::string ErrText(sqlite3* db, int rc) {
  // The connection's message is used only while its last error is still rc; otherwise it would
  // describe some other call.
  if (db && sqlite3_errcode(db) == rc) return sqlite3_errmsg(db);
  return sqlite3_errstr(rc);
}

// Only damage SQLite itself sees in the bytes is a reason to move a file aside. A full disk,
// an I/O error, a permission or a lock says nothing about the file, which may be fine.
bool IsCorrupt(int rc) {
  // The low byte is the primary code, so extended codes count too: SQLITE_CORRUPT_INDEX is 779,
  // and 779 & 0xff is 11, SQLITE_CORRUPT.
  return (rc & 0xff) == SQLITE_CORRUPT || (rc & 0xff) == SQLITE_NOTADB;
}

// Runs SQL and gathers the first column of every row as text.
int Query(sqlite3* db, const char* sql, std::vector<std::string>* rows) {
  sqlite3_stmt* stmt = nullptr;
  int rc = sqlite3_prepare_v2(db, sql, -1, &stmt, nullptr);
  // A failed prepare leaves stmt null, so there is nothing to finalize.
  if (rc != SQLITE_OK) return rc;
  while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
    if (rows) {
      const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0));
      rows->emplace_back(text ? text : "");
    }
  }
  // finalize would only repeat the step's error; the step's code is the one to report.
  sqlite3_finalize(stmt);
  return rc == SQLITE_DONE ? SQLITE_OK : rc;
}

// Sorts a SQLite error code into a verdict. Unavailable and Bad below are for findings that come
// without a code, where the caller picks the verdict.
Probe Fail(Probe p, int rc, const std::string& step) {
  p.verdict = IsCorrupt(rc) ? Verdict::Corrupt : Verdict::Unavailable;
  p.why = step + ": " + ErrText(p.db, rc);
  return p;
}

Probe Unavailable(Probe p, std::string why) {
  p.verdict = Verdict::Unavailable;
  p.why = std::move(why);
  return p;
}

Probe Bad(Probe p, std::string why) {
  p.verdict = Verdict::Corrupt;
  p.why = std::move(why);
  return p;
}

// One transaction, so a crash midway leaves an empty database, which the next open accepts, and
// not a table without its version.
constexpr const char* kCreateSchema =
    "BEGIN;"
    "CREATE TABLE prefs(key TEXT PRIMARY KEY NOT NULL,"
    " kind TEXT NOT NULL CHECK(kind IN ('int','float','string')),"
    " value TEXT NOT NULL) WITHOUT ROWID;"
    "PRAGMA user_version=1;"
    "COMMIT;";

// Read-only look at the schema: it must be exactly ours, or empty. Anything else is some
// other file we must not write into.
Probe InspectSchema(Probe p, bool* empty) {
  // The escaped underscore keeps SQLite's own sqlite_ objects out of the list, so they do not
  // count as foreign.
  std::vector<std::string> objects;
  int rc = Query(p.db,
                 "SELECT type || ' ' || name FROM sqlite_schema"
                 " WHERE name NOT LIKE 'sqlite\\_%' ESCAPE '\\' ORDER BY 1",
                 &objects);
  if (rc != SQLITE_OK) return Fail(std::move(p), rc, "reading schema");
  std::vector<std::string> version;
  rc = Query(p.db, "PRAGMA user_version", &version);
  if (rc != SQLITE_OK || version.size() != 1) return Fail(std::move(p), rc, "reading version");

  *empty = objects.empty();
  if (objects.empty()) {
    // A new database has version 0; another number with no tables means some other program has set
    // it.
    if (version[0] != "0") return Bad(std::move(p), "empty database with version " + version[0]);
    return p;
  }
  // The whole list is compared, so an extra index, view or table is refused as well.
  if (objects != std::vector<std::string>{"table prefs"})
    return Bad(std::move(p), "unexpected schema (" + objects.front() + ", ...)");
  if (version[0] != std::to_string(kSchemaVersion))
    return Bad(std::move(p), "unexpected schema version " + version[0]);
  std::vector<std::string> columns;
  rc = Query(p.db, "SELECT name FROM pragma_table_info('prefs') ORDER BY cid", &columns);
  if (rc != SQLITE_OK) return Fail(std::move(p), rc, "reading columns");
  if (columns != std::vector<std::string>{"key", "kind", "value"})
    return Bad(std::move(p), "unexpected columns in prefs table");
  return p;
}

Probe CreateSchema(Probe p) {
  const int rc = sqlite3_exec(p.db, kCreateSchema, nullptr, nullptr, nullptr);
  if (rc != SQLITE_OK) {
    // sqlite3_exec stops at the failing statement with BEGIN still open. A rollback that succeeds
    // also resets the connection's error, and ErrText then falls back to the generic text for rc.
    sqlite3_exec(p.db, "ROLLBACK", nullptr, nullptr, nullptr);
    return Fail(std::move(p), rc, "creating schema");
  }
  return p;
}

// Reads the first bytes of the file; an empty result means the file is empty.
std::optional<std::string> ReadHead(const fs::path& file, size_t n, std::string* error) {
  // O_NOFOLLOW also refuses a link put in place after the caller looked at the file's type.
  const int fd = ::open(file.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) {
    *error = std::strerror(errno);
    return std::nullopt;
  }
  std::string head(n, '\0');
  size_t got = 0;
  while (got < n) {
    const ssize_t r = ::read(fd, head.data() + got, n - got);
    // A signal may interrupt the read before any byte arrives; that is no error, so it tries
    // again.
    if (r < 0 && errno == EINTR) continue;
    if (r < 0) {
      *error = std::strerror(errno);
      ::close(fd);
      return std::nullopt;
    }
    if (r == 0) break;
    got += static_cast<size_t>(r);
  }
  ::close(fd);
  // Shorter than n when the file is; the caller tells empty and cut-off files apart by this size.
  head.resize(got);
  return head;
}

// The order matters: file types, then the header bytes, then SQLite's own check and the schema,
// and only after those the first statements that write. The probe may carry an open handle
// whatever its verdict.
Probe OpenAndCheck(const fs::path& file) {
  Probe p;
  std::error_code ec;
  const auto st = fs::symlink_status(file, ec);
  // A symlink could point anywhere, and a dangling one would have SQLite create its target.
  if (fs::is_symlink(st)) return Unavailable(std::move(p), "it is a symbolic link");
  for (const char* side : kSideFiles) {
    const auto sst = fs::symlink_status(file.string() + side, ec);
    if (fs::exists(sst) && !fs::is_regular_file(sst))
      return Unavailable(std::move(p), file.filename().string() + side + " is not a regular file");
  }
  // A missing file passes this test and is created by the open below; a folder of that name is
  // moved aside like a damaged file.
  if (fs::exists(st) && !fs::is_regular_file(st)) return Bad(std::move(p), "not a regular file");
  // Plain garbage is recognised without handing it to SQLite, which would start by
  // "recovering" any -wal/-shm lying next to it.
  if (fs::exists(st)) {
    std::string error;
    const auto head = ReadHead(file, 16, &error);
    if (!head) return Unavailable(std::move(p), "cannot read it: " + error);
    // An empty file is a valid new database to SQLite, while 1 to 15 bytes cannot hold the header.
    if (!head->empty() && head->size() < 16) return Bad(std::move(p), "too short to be a database");
    // Sixteen bytes: the 15 visible characters and the terminating NUL, which is part of the
    // header.
    if (!head->empty() && std::memcmp(head->data(), "SQLite format 3", 16) != 0)
      return Bad(std::move(p), "not a database");
  }

  int rc =
      sqlite3_open_v2(file.c_str(), &p.db,
                      SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOFOLLOW, nullptr);
  // SQLite can hand back a handle even when opening fails; it travels in the probe so that
  // OpenFile closes it.
  if (rc != SQLITE_OK) return Fail(std::move(p), rc, "opening");
  sqlite3_extended_result_codes(p.db, 1);
  sqlite3_busy_timeout(p.db, 250);  // another instance holds locks for ms only
  // A file we reject must keep its bytes: nothing below writes until it has passed the checks,
  // and closing must not checkpoint into it either.
  sqlite3_db_config(p.db, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);

  std::vector<std::string> rows;
  // A sound database answers with the single row "ok"; other rows describe the damage.
  rc = Query(p.db, "PRAGMA quick_check", &rows);
  if (rc != SQLITE_OK) return Fail(std::move(p), rc, "checking");
  if (rows != std::vector<std::string>{"ok"})
    return Bad(std::move(p), "integrity check failed: " + (rows.empty() ? "" : rows.front()));
  bool empty = false;
  p = InspectSchema(std::move(p), &empty);
  if (p.verdict != Verdict::Ok) return p;

  // Switching to WAL changes the file, so it has to come after the schema was found to be ours or
  // empty.
  rows.clear();
  rc = Query(p.db, "PRAGMA journal_mode=WAL", &rows);
  if (rc != SQLITE_OK) return Fail(std::move(p), rc, "enabling WAL");
  if (rows != std::vector<std::string>{"wal"})
    spdlog::warn("prefs: {} cannot use WAL (journal mode {}); writes are still durable",
                 file.string(), rows.empty() ? "?" : rows.front());
  // In WAL mode, FULL syncs the log at each commit, so a committed write survives a power cut.
  rc = sqlite3_exec(p.db, "PRAGMA synchronous=FULL", nullptr, nullptr, nullptr);
  if (rc != SQLITE_OK) return Fail(std::move(p), rc, "setting synchronous");
  if (empty) p = CreateSchema(std::move(p));
  // Once accepted, the file may again be checkpointed on close, which folds the WAL back into it.
  if (p.verdict == Verdict::Ok)
    sqlite3_db_config(p.db, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 0, nullptr);
  return p;
}

std::string Timestamp() {
  const std::time_t now = std::time(nullptr);
  std::tm tm{};
  localtime_r(&now, &tm);
  char buf[32];
  std::strftime(buf, sizeof buf, "%Y%m%d-%H%M%S", &tm);
  return buf;
}

// Looks at the links themselves, so a dangling one also counts as taken. Side files count too, or
// a moved database could end up beside another one's WAL.
bool AnyExists(const std::string& base) {
  std::error_code ec;
  if (fs::exists(fs::symlink_status(base, ec))) return true;
  for (const char* side : kSideFiles)
    if (fs::exists(fs::symlink_status(base + side, ec))) return true;
  return false;
}

// Renames the file and its side files out of the way, keeping them for inspection.
std::optional<fs::path> MoveAside(const fs::path& file, std::string* why) {
  const std::string stem = file.string() + ".corrupt-" + Timestamp();
  std::string dest = stem;
  // A second move within the same second finds its name taken and gets "-2", the next one "-3".
  for (int n = 2; AnyExists(dest); ++n) {
    if (n > 1000) {
      *why = "no free name next to it";
      return std::nullopt;
    }
    dest = stem + "-" + std::to_string(n);
  }
  std::error_code ec;
  // The database goes first: if this rename fails, the side files have not been touched and the
  // set stays whole.
  fs::rename(file, dest, ec);
  if (ec) {
    *why = ec.message();
    return std::nullopt;
  }
  for (const char* side : kSideFiles) {
    const std::string from = file.string() + side;
    if (!fs::exists(fs::symlink_status(from, ec))) continue;
    fs::rename(from, dest + side, ec);
    // A stale WAL left in place would be replayed into the fresh store.
    if (ec && !fs::remove(from, ec)) {
      *why = "cannot move " + from;
      return std::nullopt;
    }
  }
  return fs::path(dest);
}

// Makes a shared statement ready for its next use on each way out of a scope. Clearing the
// bindings matters because they point at the caller's strings, which may be gone by then.
struct Resetter {
  sqlite3_stmt* stmt;
  ~Resetter() {
    sqlite3_reset(stmt);
    sqlite3_clear_bindings(stmt);
  }
};

// SQLITE_STATIC means SQLite keeps the pointer and makes no copy, so s must live until the
// statement is reset. The explicit size lets text with a NUL inside through whole.
void BindKey(sqlite3_stmt* stmt, int index, const std::string& s) {
  sqlite3_bind_text(stmt, index, s.data(), static_cast<int>(s.size()), SQLITE_STATIC);
}

std::string ColumnText(sqlite3_stmt* stmt, int col) {
  // The text is fetched before its byte count, because fetching may convert the value and change
  // its length.
  const auto* p = reinterpret_cast<const char*>(sqlite3_column_text(stmt, col));
  return p ? std::string(p, static_cast<size_t>(sqlite3_column_bytes(stmt, col))) : std::string();
}

}  // namespace

// These names are stored in the file and also listed in the schema's CHECK, so a new kind needs a
// change here, in KindFromName and in the schema.
const char* PrefStore::KindName(Kind k) {
  switch (k) {
    case Kind::Int:
      return "int";
    case Kind::Float:
      return "float";
    case Kind::String:
      return "string";
  }
  return "string";
}

std::optional<PrefStore::Kind> PrefStore::KindFromName(const std::string& name) {
  if (name == "int") return Kind::Int;
  if (name == "float") return Kind::Float;
  if (name == "string") return Kind::String;
  return std::nullopt;
}

PrefStore::PrefStore(sqlite3* db, fs::path file) : db_(db), file_(std::move(file)) {}

PrefStore::~PrefStore() {
  // Statements go before the connection. Finalizing a null one does nothing, so a store whose
  // Prepare stopped halfway can still be destroyed.
  for (sqlite3_stmt* s : {upsert_, delete_, deleteAll_, list_}) sqlite3_finalize(s);
  sqlite3_close_v2(db_);
}

// Needs the prefs table to exist already, since SQLite resolves table names while preparing. It
// stops at the first failure and leaves the cleanup to the destructor.
int PrefStore::Prepare() {
  struct {
    sqlite3_stmt** stmt;
    const char* sql;
  } const statements[] = {
      {&upsert_,
       "INSERT INTO prefs(key, kind, value) VALUES(?1, ?2, ?3)"
       " ON CONFLICT(key) DO UPDATE SET kind = excluded.kind, value = excluded.value"},
      {&delete_, "DELETE FROM prefs WHERE key = ?1"},
      {&deleteAll_, "DELETE FROM prefs"},
      {&list_, "SELECT key, kind, value FROM prefs"},
  };
  for (const auto& s : statements) {
    const int rc = sqlite3_prepare_v3(db_, s.sql, -1, SQLITE_PREPARE_PERSISTENT, s.stmt, nullptr);
    if (rc != SQLITE_OK) return rc;
  }
  return SQLITE_OK;
}

int PrefStore::Load() {
  Resetter reset{list_};
  int rc;
  while ((rc = sqlite3_step(list_)) == SQLITE_ROW) {
    const auto kind = KindFromName(ColumnText(list_, 1));
    // A row of unknown kind is skipped, not treated as damage; it stays in the file but cannot be
    // read through the store.
    if (kind) cache_[ColumnText(list_, 0)] = {*kind, ColumnText(list_, 2)};
  }
  return rc == SQLITE_DONE ? SQLITE_OK : rc;
}

// Makes at most two attempts: the first may find a corrupt file and move it aside, the second then
// creates a fresh one. On failure it returns null with the reason in why.
std::unique_ptr<PrefStore> PrefStore::OpenFile(const fs::path& dir, std::string* why) {
  std::error_code ec;
  fs::create_directories(dir, ec);
  if (ec && !fs::is_directory(dir)) {
    *why = "cannot create folder " + dir.string() + ": " + ec.message();
    return nullptr;
  }
  const fs::path file = dir / kFileName;
  std::string movedNote;
  for (int attempt = 0; attempt < 2; ++attempt) {
    Probe p = OpenAndCheck(file);
    if (p.verdict == Verdict::Ok) {
      std::unique_ptr<PrefStore> store(new PrefStore(p.db, file));
      // The store owns the handle now. Clearing it here turns the sqlite3_close_v2 further down
      // into a no-op instead of a second close.
      p.db = nullptr;
      int rc = store->Prepare();
      if (rc == SQLITE_OK) rc = store->Load();
      if (rc == SQLITE_OK) {
        if (!movedNote.empty()) {
          spdlog::warn("{}", movedNote);
          store->notice_ = "Saved progress was damaged; it was set aside and play starts afresh";
        }
        return store;
      }
      // Damage that shows only while the rows are read is sorted like damage found by the probe,
      // so it too leads to a move and a second attempt.
      p.verdict = IsCorrupt(rc) ? Verdict::Corrupt : Verdict::Unavailable;
      p.why = "loading: " + ErrText(store->db_, rc);
      // Nothing was written: closing must leave the file as it was.
      sqlite3_db_config(store->db_, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
    }
    sqlite3_close_v2(p.db);
    // An unavailable file is not moved, and a second corrupt result ends the loop so that files do
    // not pile up. A move already made is still logged, as the player's data now has another name.
    if (p.verdict == Verdict::Unavailable || attempt == 1) {
      if (!movedNote.empty()) spdlog::warn("{}", movedNote);
      *why = p.why;
      return nullptr;
    }
    std::string moveError;
    const auto dest = MoveAside(file, &moveError);
    if (!dest) {
      *why = "unusable (" + p.why + ") and cannot be moved aside (" + moveError + ")";
      return nullptr;
    }
    movedNote = "prefs: " + file.string() + " was unusable (" + p.why + "); moved it to " +
                dest->string() + " and started with default preferences";
  }
  return nullptr;
}

// Returns null on failure and leaves the caller without a store; OpenOrDefaults is the variant
// that falls back to memory.
std::unique_ptr<PrefStore> PrefStore::Open(const fs::path& dir) {
  std::string why;
  auto store = OpenFile(dir, &why);
  if (!store)
    spdlog::error("prefs: cannot open {} ({}); preferences will not be saved",
                  (dir / kFileName).string(), why);
  return store;
}

std::unique_ptr<PrefStore> PrefStore::OpenOrDefaults(const fs::path& dir) {
  std::string why;
  if (auto store = OpenFile(dir, &why)) return store;
  // The file stays untouched so that a later run, with space or permission back, finds it all.
  spdlog::error(
      "prefs: cannot open {} ({}); playing on default preferences this run and saving nothing",
      (dir / kFileName).string(), why);
  auto store = InMemory();
  if (store) {
    store->degraded_ = true;
    store->notice_ = "Progress cannot be saved this session (" + why + ")";
  }
  return store;
}

std::unique_ptr<PrefStore> PrefStore::InMemory() {
  sqlite3* db = nullptr;
  if (sqlite3_open_v2(":memory:", &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) !=
      SQLITE_OK) {
    spdlog::error("prefs: cannot create an in-memory store: {}", sqlite3_errmsg(db));
    // Closed even though opening failed, since SQLite may still have allocated the handle.
    sqlite3_close_v2(db);
    return nullptr;
  }
  Probe p;
  p.db = db;
  p = CreateSchema(std::move(p));
  if (p.verdict != Verdict::Ok) {
    spdlog::error("prefs: cannot create an in-memory store: {}", p.why);
    sqlite3_close_v2(db);
    return nullptr;
  }
  // From here the store owns db, so the failure below needs no close of its own.
  std::unique_ptr<PrefStore> store(new PrefStore(db, {}));
  if (const int rc = store->Prepare(); rc != SQLITE_OK) {
    spdlog::error("prefs: cannot prepare statements: {}", ErrText(db, rc));
    return nullptr;
  }
  return store;
}

void PrefStore::ReportError(const char* what, const std::string& key) const {
  // Only the first failure of a run is logged. If 100 writes fail and the next succeeds, the log
  // gets one error and one line from ReportOk naming 100.
  if (failuresInRow_++ == 0)
    spdlog::error("prefs: {} of '{}' failed: {} (further failures not logged until it recovers)",
                  what, key, sqlite3_errmsg(db_));
}

void PrefStore::ReportOk() const {
  if (failuresInRow_ > 0)
    spdlog::info("prefs: store working again after {} failed operation(s)", failuresInRow_);
  failuresInRow_ = 0;
}

// Runs a statement that returns no rows. The caller binds and resets it; the reset has to come
// after this call so that ReportError still sees the step's error.
bool PrefStore::Exec(sqlite3_stmt* stmt, const char* what, const std::string& key) const {
  const int rc = sqlite3_step(stmt);
  if (rc != SQLITE_DONE) {
    ReportError(what, key);
    return false;
  }
  ReportOk();
  return true;
}

std::optional<PrefStore::Value> PrefStore::Read(const std::string& key) const {
  std::lock_guard lock(mutex_);
  ++reads_;
  if (txDepth_ > 0) {
    // Inside a transaction the pending entry wins, and an empty one means the key was deleted, so
    // the cache must not answer for it.
    if (const auto p = pending_.find(key); p != pending_.end()) return p->second;
    // After a pending DeleteAll the cached values no longer count, although the file still holds
    // them.
    if (txCleared_) return std::nullopt;
  }
  const auto it = cache_.find(key);
  if (it == cache_.end()) return std::nullopt;
  return it->second;
}

void PrefStore::Write(const std::string& key, Kind kind, const std::string& value) {
  std::lock_guard lock(mutex_);
  if (txDepth_ > 0) {
    // Nothing reaches SQLite yet. A later write of the same key replaces this entry, so only the
    // last value is saved.
    pending_[key] = Value{kind, value};
    return;
  }
  // Callers save the same value over and over (every frame, some of them); only a change
  // is worth a transaction.
  if (const auto it = cache_.find(key);
      it != cache_.end() && it->second.first == kind && it->second.second == value)
    return;
  // Declared after the lock, so the shared statement is reset before another thread can take the
  // mutex.
  Resetter reset{upsert_};
  BindKey(upsert_, 1, key);
  sqlite3_bind_text(upsert_, 2, KindName(kind), -1, SQLITE_STATIC);
  BindKey(upsert_, 3, value);
  // The cache follows the file: a write that failed reads back as the old value.
  if (Exec(upsert_, "write", key)) cache_[key] = {kind, value};
}

// A key stored as another kind gives def, without conversion. The whole text must parse: "12"
// gives 12, while "12x" or a number too large for int gives def.
int PrefStore::GetInt(const std::string& key, int def) const {
  const auto v = Read(key);
  if (!v || v->first != Kind::Int) return def;
  int out = 0;
  const char* end = v->second.data() + v->second.size();
  const auto [ptr, ec] = std::from_chars(v->second.data(), end, out);
  return ec == std::errc() && ptr == end ? out : def;
}

float PrefStore::GetFloat(const std::string& key, float def) const {
  const auto v = Read(key);
  if (!v || v->first != Kind::Float) return def;
  float out = 0;
  const char* end = v->second.data() + v->second.size();
  const auto [ptr, ec] = std::from_chars(v->second.data(), end, out);
  return ec == std::errc() && ptr == end ? out : def;
}

std::string PrefStore::GetString(const std::string& key, const std::string& def) const {
  auto v = Read(key);
  if (!v || v->first != Kind::String) return def;
  return std::move(v->second);
}

void PrefStore::SetInt(const std::string& key, int v) {
  Write(key, Kind::Int, std::to_string(v));
}

void PrefStore::SetFloat(const std::string& key, float v) {
  // Shortest text that parses back to the same float.
  char buf[64];
  // For example, 0.1f is stored as "0.1". Like from_chars in GetFloat, this ignores the locale, so
  // a decimal comma cannot get into the file.
  const auto res = std::to_chars(buf, buf + sizeof buf, v);
  Write(key, Kind::Float, std::string(buf, res.ptr));
}

void PrefStore::SetString(const std::string& key, const std::string& v) {
  Write(key, Kind::String, v);
}

bool PrefStore::HasKey(const std::string& key) const {
  return Read(key).has_value();
}

std::optional<PrefStore::Entry> PrefStore::Find(const std::string& key) const {
  auto v = Read(key);
  if (!v) return std::nullopt;
  return Entry{key, v->first, std::move(v->second)};
}

void PrefStore::DeleteKey(const std::string& key) {
  std::lock_guard lock(mutex_);
  if (txDepth_ > 0) {
    // Recorded even if the key does not exist; CommitPending drops deletions that change nothing.
    pending_[key] = std::nullopt;
    return;
  }
  // The cache mirrors the file, so a key missing here needs no statement.
  if (!cache_.contains(key)) return;
  Resetter reset{delete_};
  BindKey(delete_, 1, key);
  if (Exec(delete_, "delete", key)) cache_.erase(key);
}

void PrefStore::DeleteAll() {
  std::lock_guard lock(mutex_);
  if (txDepth_ > 0) {
    // Earlier pending writes are wiped along with everything else; those made after this call are
    // added again on top of the empty state.
    pending_.clear();
    txCleared_ = true;
    return;
  }
  Resetter reset{deleteAll_};
  if (Exec(deleteAll_, "delete", "*")) cache_.clear();
}

// Shows what Read would return for each key: the cache, or nothing after a pending DeleteAll, with
// the pending changes laid over it. The maps keep the entries in key order.
std::vector<PrefStore::Entry> PrefStore::List() const {
  std::lock_guard lock(mutex_);
  std::vector<Entry> out;
  if (txDepth_ == 0) {
    out.reserve(cache_.size());
    for (const auto& [key, v] : cache_) out.push_back({key, v.first, v.second});
    return out;
  }
  std::map<std::string, Value> seen;
  if (!txCleared_) seen = cache_;
  for (const auto& [key, v] : pending_) {
    if (v)
      seen[key] = *v;
    else
      seen.erase(key);
  }
  for (auto& [key, v] : seen) out.push_back({key, v.first, std::move(v.second)});
  return out;
}

void PrefStore::BeginTransaction() {
  std::lock_guard lock(mutex_);
  // Nested transactions only raise the depth; the outermost one starts with a clean slate.
  if (txDepth_++ == 0) {
    txFailed_ = false;
    txCleared_ = false;
    pending_.clear();
  }
}

// Each BeginTransaction needs exactly one call of this. An inner call returns its own commit flag,
// which does not yet mean saved. If an inner transaction is abandoned and the outer one commits,
// nothing is saved and the outer call returns false.
bool PrefStore::EndTransaction(bool commit) {
  std::lock_guard lock(mutex_);
  if (!commit) txFailed_ = true;
  if (--txDepth_ > 0) return commit;
  bool saved = false;
  if (txFailed_) {
    if (commit) spdlog::warn("prefs: an inner transaction was abandoned; nothing saved");
  } else {
    saved = CommitPending();
  }
  // Cleared after a failed commit too, so reads go back to the values that are really in the file.
  pending_.clear();
  txCleared_ = false;
  txFailed_ = false;
  return saved;
}

// Runs under the lock that EndTransaction holds and takes none itself. It returns true when the
// file matches the pending state, also if nothing had to be written.
bool PrefStore::CommitPending() {
  // Only what differs from the file is written, as for single writes.
  std::vector<std::pair<std::string, std::optional<Value>>> changes;
  for (const auto& [key, v] : pending_) {
    const auto it = cache_.find(key);
    // After DeleteAll no old row will be left, so even an unchanged value has to be written again.
    const bool held = it != cache_.end() && !txCleared_;
    // Skips a write equal to the held value and a deletion of a key that is not held.
    if (v ? held && it->second == *v : !held) continue;
    changes.emplace_back(key, v);
  }
  if (changes.empty() && !txCleared_) return true;

  const auto run = [&](sqlite3_stmt* stmt, const char* what, const std::string& key) {
    Resetter reset{stmt};
    return Exec(stmt, what, key);
  };
  // IMMEDIATE takes the write lock at once, so a lock held by another instance shows up here and
  // not halfway through the changes.
  bool ok = sqlite3_exec(db_, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr) == SQLITE_OK;
  if (!ok) ReportError("begin transaction", changes.empty() ? "*" : changes.front().first);
  // Must run before the changes, or it would delete the rows they add.
  if (ok && txCleared_) ok = run(deleteAll_, "delete", "*");
  for (size_t i = 0; ok && i < changes.size(); ++i) {
    const auto& [key, v] = changes[i];
    if (v) {
      // The bound pointers lead into changes, which outlives the step; run clears them afterwards.
      BindKey(upsert_, 1, key);
      sqlite3_bind_text(upsert_, 2, KindName(v->first), -1, SQLITE_STATIC);
      BindKey(upsert_, 3, v->second);
      ok = run(upsert_, "write", key);
    } else {
      BindKey(delete_, 1, key);
      ok = run(delete_, "delete", key);
    }
  }
  if (ok && sqlite3_exec(db_, "COMMIT", nullptr, nullptr, nullptr) != SQLITE_OK) {
    ReportError("commit", changes.empty() ? "*" : changes.front().first);
    ok = false;
  }
  if (!ok) {
    // A failed COMMIT may leave the transaction open; it must not swallow later writes.
    if (!sqlite3_get_autocommit(db_)) sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
    return false;
  }
  // The cache is touched only after COMMIT succeeded, so a failure above leaves it equal to the
  // file.
  if (txCleared_) cache_.clear();
  for (auto& [key, v] : changes) {
    if (v)
      cache_[key] = std::move(*v);
    else
      cache_.erase(key);
  }
  return true;
}

// A null store is allowed: the object then does nothing and Commit returns false.
PrefTransaction::PrefTransaction(PrefStore* store) : store_(store) {
  if (store_) store_->BeginTransaction();
}

// Leaving the scope without Commit, by an early return or an exception, abandons the changes.
PrefTransaction::~PrefTransaction() {
  if (store_) store_->EndTransaction(false);
}

bool PrefTransaction::Commit() {
  if (!store_) return false;
  // Emptied before ending, so the destructor does not end the same transaction twice and a second
  // Commit returns false.
  PrefStore* s = std::exchange(store_, nullptr);
  return s->EndTransaction(true);
}

// ---- Prefs facade ----

namespace {
// Not owned: the store must stay alive while it is set here. The atomic covers only the pointer;
// the store's own mutex guards its contents.
std::atomic<PrefStore*> gCurrent{nullptr};

// Used by the functions that change something, so that a lost write leaves a trace; reads without
// a store quietly return their default.
PrefStore* WritableOrLog(const std::string& key) {
  PrefStore* s = gCurrent.load();
  if (!s) spdlog::warn("prefs: no store open; dropped write of '{}'", key);
  return s;
}
}  // namespace

void Prefs::SetCurrent(PrefStore* s) {
  gCurrent.store(s);
}
PrefStore* Prefs::current() {
  return gCurrent.load();
}

int Prefs::GetInt(const std::string& key, int def) {
  PrefStore* s = gCurrent.load();
  return s ? s->GetInt(key, def) : def;
}

float Prefs::GetFloat(const std::string& key, float def) {
  PrefStore* s = gCurrent.load();
  return s ? s->GetFloat(key, def) : def;
}

std::string Prefs::GetString(const std::string& key, const std::string& def) {
  PrefStore* s = gCurrent.load();
  return s ? s->GetString(key, def) : def;
}

void Prefs::SetInt(const std::string& key, int v) {
  if (PrefStore* s = WritableOrLog(key)) s->SetInt(key, v);
}

void Prefs::SetFloat(const std::string& key, float v) {
  if (PrefStore* s = WritableOrLog(key)) s->SetFloat(key, v);
}

void Prefs::SetString(const std::string& key, const std::string& v) {
  if (PrefStore* s = WritableOrLog(key)) s->SetString(key, v);
}

bool Prefs::HasKey(const std::string& key) {
  PrefStore* s = gCurrent.load();
  return s && s->HasKey(key);
}

void Prefs::DeleteKey(const std::string& key) {
  if (PrefStore* s = WritableOrLog(key)) s->DeleteKey(key);
}

void Prefs::DeleteAll() {
  // The "*" only stands for all keys in the warning; it is not treated as a pattern.
  if (PrefStore* s = WritableOrLog("*")) s->DeleteAll();
}

}  // namespace eng
