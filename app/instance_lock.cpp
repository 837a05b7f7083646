/*
 * Takes the data folder's lock on construction and gives it up on destruction, leaving a failure
 * in busy_ and error_ for the caller to read.
 */
#include "app/instance_lock.hpp"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace app {

InstanceLock::InstanceLock(const std::filesystem::path& dataDir) {
  std::error_code ec;
  // A failure here is not checked, because the open below then fails and reports it.
  std::filesystem::create_directories(dataDir, ec);
  const std::filesystem::path file = dataDir / kFileName;
  // Close-on-exec, so a child process never keeps the folder after the game is gone.
  const int fd = ::open(file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0644);
  if (fd < 0) {
    error_ = "cannot open " + file.string() + ": " + std::strerror(errno);
    return;
  }
  int rc;
  // A signal can interrupt flock, so that case is retried.
  while ((rc = ::flock(fd, LOCK_EX | LOCK_NB)) != 0 && errno == EINTR) {
  }
  if (rc != 0) {
    busy_ = errno == EWOULDBLOCK;
    error_ = busy_ ? "another game is using " + dataDir.string()
                   : "cannot lock " + file.string() + ": " + std::strerror(errno);
    ::close(fd);
    return;
  }
  fd_ = fd;
}

InstanceLock::~InstanceLock() {
  if (fd_ >= 0) ::close(fd_);
}

}  // namespace app
