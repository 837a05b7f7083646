// A writer killed with SIGKILL at random moments must never leave a torn value behind, nor lose
// a write it had finished.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdint>
#include <optional>
#include <random>
#include <thread>

#include "engine/prefs/pref_store.hpp"
#include "tests/support/test_support.hpp"

namespace eng {
namespace {

using test::LogCapture;
using test::ScratchDir;

uint32_t Checksum(const std::string& s) {
  uint32_t h = 2166136261u;
  for (unsigned char c : s) h = (h ^ c) * 16777619u;
  return h;
}

std::string Tag(int n) {
  return "n:" + std::to_string(n) + ":" + std::to_string(Checksum(std::to_string(n)));
}

// Larger than a page, so a torn write would show up as a mix of two iterations.
std::string Bulk(int n) {
  std::string body;
  while (body.size() < 9000) body += Tag(n) + ";";
  return body + "#" + std::to_string(Checksum(body));
}

std::optional<int> DecodeTag(const std::string& s) {
  const auto colon = s.find(':', 2);
  if (s.rfind("n:", 0) != 0 || colon == std::string::npos) return std::nullopt;
  const std::string num = s.substr(2, colon - 2);
  if (s.substr(colon + 1) != std::to_string(Checksum(num))) return std::nullopt;
  return std::stoi(num);
}

std::optional<int> DecodeBulk(const std::string& s) {
  const auto hash = s.rfind('#');
  if (hash == std::string::npos) return std::nullopt;
  const std::string body = s.substr(0, hash);
  if (s.substr(hash + 1) != std::to_string(Checksum(body))) return std::nullopt;
  const auto n = DecodeTag(body.substr(0, body.find(';')));
  if (!n || Bulk(*n) != s) return std::nullopt;
  return n;
}

constexpr int kKeys = 4;  // written in this order every iteration

// Runs in the forked child: no gtest, no return, only _exit. After each write returns it
// reports (iteration, key) on the pipe, so the parent knows which writes had finished.
[[noreturn]] void WriteForever(const std::filesystem::path& dir, int reportFd) {
  auto store = PrefStore::Open(dir);
  if (!store) _exit(3);
  // Resume after the last key of the last whole iteration, so the order invariant holds.
  int n = DecodeBulk(store->GetString("bulk")).value_or(0);
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  auto report = [&](int key) {
    const int32_t done = n * kKeys + key;
    if (write(reportFd, &done, sizeof done) != sizeof done) _exit(4);
  };
  while (std::chrono::steady_clock::now() < deadline) {
    ++n;
    store->SetString("tag", Tag(n));
    report(0);
    store->SetInt("n", n);
    report(1);
    store->SetFloat("quarter", static_cast<float>(n) * 0.25f);
    report(2);
    store->SetString("bulk", Bulk(n));
    report(3);
  }
  _exit(0);
}

// The iteration each key holds; fails the test on any value no iteration wrote.
void ReadIterations(const PrefStore& store, std::optional<int> (&out)[kKeys]) {
  if (store.HasKey("tag")) {
    out[0] = DecodeTag(store.GetString("tag"));
    ASSERT_TRUE(out[0]) << "torn tag: " << store.GetString("tag");
  }
  if (store.HasKey("n")) out[1] = store.GetInt("n", -1);
  if (store.HasKey("quarter")) {
    const float q = store.GetFloat("quarter", -1);
    ASSERT_EQ(q * 4, std::floor(q * 4)) << "quarter " << q;
    out[2] = static_cast<int>(q * 4);
  }
  if (store.HasKey("bulk")) {
    out[3] = DecodeBulk(store.GetString("bulk"));
    ASSERT_TRUE(out[3]) << "torn bulk value";
  }
}

TEST(PrefStoreDurability, SurvivesRepeatedSigkillMidWrite) {
  ScratchDir dir;
  std::mt19937 rng(20240611);
  // Opening takes a few ms and each write about one fsync, so this spreads kills over the
  // open, every key of an iteration, and the checkpoints in between.
  std::uniform_int_distribution<int> waitUs(0, 20000);
  int finished[kKeys] = {0, 0, 0, 0};  // latest iteration reported done, per key
  int killsWithWrites = 0;
  LogCapture log;

  for (int round = 0; round < 150; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      close(fds[0]);
      WriteForever(dir.path(), fds[1]);
    }
    close(fds[1]);
    bool wrote = false;
    if (round % 2 == 1) {
      // Every other round waits for the writer to get going, so a loaded machine (a slow
      // start under sanitizers) still has most kills land mid-write.
      int32_t done = 0;
      if (read(fds[0], &done, sizeof done) == sizeof done) {
        finished[done % kKeys] = done / kKeys;
        wrote = true;
      }
    }
    std::this_thread::sleep_for(std::chrono::microseconds(waitUs(rng)));
    kill(child, SIGKILL);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status)) << "writer ended on its own, status " << status;
    for (int32_t done; read(fds[0], &done, sizeof done) == sizeof done; wrote = true)
      finished[done % kKeys] = done / kKeys;
    close(fds[0]);
    killsWithWrites += wrote;

    auto store = PrefStore::Open(dir.path());
    ASSERT_TRUE(store);
    std::optional<int> held[kKeys];
    ReadIterations(*store, held);
    if (HasFatalFailure()) return;
    for (int k = 0; k < kKeys; ++k) {
      // Every write that had returned is there.
      if (finished[k] > 0) {
        ASSERT_TRUE(held[k]) << "key " << k << " vanished";
        ASSERT_GE(*held[k], finished[k]) << "key " << k << " lost a finished write";
      }
      // Earlier keys of an iteration are written first: a prefix holds n, the rest n-1.
      if (k > 0 && held[k]) {
        ASSERT_TRUE(held[0]);
        ASSERT_LE(*held[k], *held[k - 1]) << "key " << k << " is ahead of key " << k - 1;
        ASSERT_GE(*held[k], *held[0] - 1) << "key " << k << " fell behind";
      }
    }
  }
  EXPECT_TRUE(log.LinesAt("warning").empty()) << log.Joined();
  EXPECT_TRUE(log.LinesAt("error").empty()) << log.Joined();
  for (const auto& f : std::filesystem::directory_iterator(dir.path()))
    EXPECT_EQ(f.path().filename().string().find("corrupt"), std::string::npos) << f.path();
  // Most kills should land while the writer is busy, or the test proves little.
  EXPECT_GT(killsWithWrites, 75);
}

}  // namespace
}  // namespace eng
