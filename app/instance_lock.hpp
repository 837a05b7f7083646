// One running game per data folder. Two games on one store would each work from what they read
// at start and overwrite each other's progress.
#pragma once

#include <filesystem>
#include <string>

namespace app {

// Exit code of a game refused because another one holds the data folder.
constexpr int kExitAlreadyRunning = 4;

// An exclusive flock on DATA/strikeline.lock, taken without waiting and held for the object's
// life; the kernel drops it when the process ends, however it ends.
class InstanceLock {
 public:
  static constexpr const char* kFileName = "strikeline.lock";

  explicit InstanceLock(const std::filesystem::path& dataDir);
  ~InstanceLock();
  InstanceLock(const InstanceLock&) = delete;
  InstanceLock& operator=(const InstanceLock&) = delete;

  bool held() const { return fd_ >= 0; }
  // Another process holds the folder.
  bool busy() const { return busy_; }
  // Why the lock could not be taken, when not held.
  const std::string& error() const { return error_; }

 private:
  int fd_ = -1;
  bool busy_ = false;
  std::string error_;
};

}  // namespace app
