// A SQLite VFS that wraps the default one, counts what the store asks of its files and fails
// chosen calls the way a full or failing disk does. While one exists it is the default VFS.
#pragma once

#include <sqlite3.h>

#include <cstdlib>

namespace eng::test {

struct VfsFaults {
  int write = SQLITE_OK;   // e.g. SQLITE_FULL, SQLITE_IOERR_WRITE
  int read = SQLITE_OK;    // e.g. SQLITE_IOERR_READ
  int shmMap = SQLITE_OK;  // e.g. SQLITE_IOERR_SHMSIZE: the -shm file cannot grow
};

class ShimVfs {
 public:
  using Faults = VfsFaults;

  explicit ShimVfs(Faults f = {}) : faults(f) {
    base_ = sqlite3_vfs_find(nullptr);
    vfs_ = *base_;
    vfs_.zName = "strikeline-test-shim";
    vfs_.szOsFile = static_cast<int>(sizeof(File)) + base_->szOsFile;
    vfs_.pAppData = this;
    vfs_.pNext = nullptr;
    vfs_.xOpen = &Open;
    vfs_.xDelete = [](sqlite3_vfs* v, const char* name, int syncDir) {
      Self(v)->calls++;
      return Self(v)->base_->xDelete(Self(v)->base_, name, syncDir);
    };
    vfs_.xAccess = [](sqlite3_vfs* v, const char* name, int flags, int* out) {
      Self(v)->calls++;
      return Self(v)->base_->xAccess(Self(v)->base_, name, flags, out);
    };
    vfs_.xFullPathname = [](sqlite3_vfs* v, const char* name, int n, char* out) {
      return Self(v)->base_->xFullPathname(Self(v)->base_, name, n, out);
    };
    if (sqlite3_vfs_register(&vfs_, 1) != SQLITE_OK) std::abort();
  }
  ~ShimVfs() { sqlite3_vfs_unregister(&vfs_); }
  ShimVfs(const ShimVfs&) = delete;
  ShimVfs& operator=(const ShimVfs&) = delete;

  Faults faults;
  int calls = 0;  // every call into a file or the file system
  int syncs = 0;  // of which xSync: a write made durable

 private:
  struct File {
    sqlite3_file base;  // first, so SQLite's pointer is ours
    ShimVfs* owner;
    sqlite3_file* real;  // the wrapped file, allocated right behind this struct
  };

  static ShimVfs* Self(sqlite3_vfs* v) { return static_cast<ShimVfs*>(v->pAppData); }
  static File* F(sqlite3_file* f) { return reinterpret_cast<File*>(f); }
  static sqlite3_file* R(sqlite3_file* f) { return F(f)->real; }
  static ShimVfs& O(sqlite3_file* f) { return *F(f)->owner; }

  static int Open(sqlite3_vfs* v, sqlite3_filename name, sqlite3_file* file, int flags,
                  int* outFlags) {
    File* f = F(file);
    f->owner = Self(v);
    f->real = reinterpret_cast<sqlite3_file*>(f + 1);
    f->owner->calls++;
    const int rc = f->owner->base_->xOpen(f->owner->base_, name, f->real, flags, outFlags);
    f->base.pMethods = f->real->pMethods ? &kMethods : nullptr;
    return rc;
  }

  // Version 2: no memory-mapped reads, so every read goes through xRead.
  static inline const sqlite3_io_methods kMethods = {
      2,
      [](sqlite3_file* f) { return R(f)->pMethods->xClose(R(f)); },
      [](sqlite3_file* f, void* buf, int n, sqlite3_int64 off) {
        O(f).calls++;
        if (O(f).faults.read != SQLITE_OK) return O(f).faults.read;
        return R(f)->pMethods->xRead(R(f), buf, n, off);
      },
      [](sqlite3_file* f, const void* buf, int n, sqlite3_int64 off) {
        O(f).calls++;
        if (O(f).faults.write != SQLITE_OK) return O(f).faults.write;
        return R(f)->pMethods->xWrite(R(f), buf, n, off);
      },
      [](sqlite3_file* f, sqlite3_int64 size) {
        O(f).calls++;
        return R(f)->pMethods->xTruncate(R(f), size);
      },
      [](sqlite3_file* f, int flags) {
        O(f).calls++;
        O(f).syncs++;
        return R(f)->pMethods->xSync(R(f), flags);
      },
      [](sqlite3_file* f, sqlite3_int64* size) {
        O(f).calls++;
        return R(f)->pMethods->xFileSize(R(f), size);
      },
      [](sqlite3_file* f, int lock) {
        O(f).calls++;
        return R(f)->pMethods->xLock(R(f), lock);
      },
      [](sqlite3_file* f, int lock) {
        O(f).calls++;
        return R(f)->pMethods->xUnlock(R(f), lock);
      },
      [](sqlite3_file* f, int* out) {
        O(f).calls++;
        return R(f)->pMethods->xCheckReservedLock(R(f), out);
      },
      [](sqlite3_file* f, int op, void* arg) {
        return R(f)->pMethods->xFileControl(R(f), op, arg);
      },
      [](sqlite3_file* f) { return R(f)->pMethods->xSectorSize(R(f)); },
      [](sqlite3_file* f) { return R(f)->pMethods->xDeviceCharacteristics(R(f)); },
      [](sqlite3_file* f, int page, int size, int extend, void volatile** out) {
        O(f).calls++;
        if (O(f).faults.shmMap != SQLITE_OK) return O(f).faults.shmMap;
        return R(f)->pMethods->xShmMap(R(f), page, size, extend, out);
      },
      [](sqlite3_file* f, int offset, int n, int flags) {
        O(f).calls++;
        return R(f)->pMethods->xShmLock(R(f), offset, n, flags);
      },
      [](sqlite3_file* f) { R(f)->pMethods->xShmBarrier(R(f)); },
      [](sqlite3_file* f, int deleteFlag) { return R(f)->pMethods->xShmUnmap(R(f), deleteFlag); },
      nullptr,
      nullptr,
  };

  sqlite3_vfs* base_ = nullptr;
  sqlite3_vfs vfs_{};
};

}  // namespace eng::test
