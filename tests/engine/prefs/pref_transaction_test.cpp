// A transaction's writes reach the file together or not at all, and reads inside it see them.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <random>
#include <thread>

#include "engine/prefs/pref_store.hpp"
#include "tests/engine/prefs/shim_vfs.hpp"
#include "tests/support/test_support.hpp"

namespace eng {
namespace {

using test::LogCapture;
using test::ScratchDir;
using test::ShimVfs;

// Cash 100, Gun 0, Old 5 before; Cash 40, Gun 1, no Old after a saved purchase.
void Seed(PrefStore& s) {
  s.SetInt("Cash", 100);
  s.SetInt("Gun", 0);
  s.SetInt("Old", 5);
}

void Buy(PrefStore& s) {
  s.SetInt("Cash", s.GetInt("Cash") - 60);
  s.SetInt("Gun", 1);
  s.DeleteKey("Old");
}

void ExpectBought(const PrefStore& s, bool bought) {
  EXPECT_EQ(s.GetInt("Cash"), bought ? 40 : 100);
  EXPECT_EQ(s.GetInt("Gun"), bought ? 1 : 0);
  EXPECT_EQ(s.HasKey("Old"), !bought);
  EXPECT_EQ(s.List().size(), bought ? 2u : 3u);
}

TEST(PrefTransaction, ReadsInsideSeeItsWritesAndOnlyACommitSavesThem) {
  enum class End { Commit, Leave, InnerLeft, InnerCommitted };
  const struct {
    const char* name;
    End end;
    bool saved;
  } cases[] = {
      {"committed", End::Commit, true},
      {"left without commit", End::Leave, false},
      {"inner scope left without commit", End::InnerLeft, false},
      {"inner and outer committed", End::InnerCommitted, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ScratchDir dir;
    auto store = PrefStore::Open(dir.path());
    ASSERT_TRUE(store);
    Seed(*store);
    bool committed = false;
    {
      PrefTransaction tx(*store);
      if (c.end == End::InnerLeft || c.end == End::InnerCommitted) {
        PrefTransaction inner(*store);
        Buy(*store);
        if (c.end == End::InnerCommitted) {
          EXPECT_TRUE(inner.Commit());
        }
      } else {
        Buy(*store);
      }
      {
        SCOPED_TRACE("inside");
        ExpectBought(*store, true);
      }
      // Another process sees nothing until the commit.
      auto other = PrefStore::Open(dir.path());
      ASSERT_TRUE(other);
      ExpectBought(*other, false);
      if (c.end != End::Leave) committed = tx.Commit();
    }
    EXPECT_EQ(committed, c.saved);
    ExpectBought(*store, c.saved);
    store.reset();
    auto reopened = PrefStore::Open(dir.path());
    ASSERT_TRUE(reopened);
    ExpectBought(*reopened, c.saved);
  }
  PrefTransaction none(nullptr);
  EXPECT_FALSE(none.Commit());
}

TEST(PrefTransaction, AFailedCommitLeavesTheStoreAsItWasAndLaterWritesWork) {
  ScratchDir dir;
  ShimVfs shim;
  auto store = PrefStore::Open(dir.path());
  ASSERT_TRUE(store);
  Seed(*store);
  LogCapture log;
  shim.faults.write = SQLITE_FULL;
  {
    PrefTransaction tx(*store);
    Buy(*store);
    EXPECT_FALSE(tx.Commit());
  }
  ExpectBought(*store, false);
  EXPECT_EQ(log.LinesAt("error").size(), 1u) << log.Joined();
  shim.faults.write = SQLITE_OK;
  // No transaction was left open on the file to swallow the next write.
  store->SetInt("Later", 7);
  store.reset();
  auto reopened = PrefStore::Open(dir.path());
  ASSERT_TRUE(reopened);
  EXPECT_EQ(reopened->GetInt("Later"), 7);
  EXPECT_EQ(reopened->GetInt("Cash"), 100);
}

TEST(PrefTransaction, ThePrefsFacadeWritesJoinTheOpenTransaction) {
  auto store = PrefStore::InMemory();
  ASSERT_TRUE(store);
  Prefs::SetCurrent(store.get());
  {
    PrefTransaction tx(Prefs::current());
    Prefs::SetInt("Cash", 5);
    EXPECT_EQ(Prefs::GetInt("Cash"), 5);
  }
  EXPECT_FALSE(Prefs::HasKey("Cash"));
  Prefs::SetCurrent(nullptr);
}

constexpr int kStart = 1000000;
constexpr int kPrice = 7;

// Larger than a page, so a purchase spans several pages of the file.
std::string Receipt(int items) {
  std::string s;
  while (s.size() < 6000) {
    s += std::to_string(items);
    s += ';';
  }
  return s;
}

// One purchase, five writes: the item count it reached, or 0 when it could not be made.
int BuyOne(PrefStore& store) {
  PrefTransaction tx(store);
  const int cash = store.GetInt("Cash", kStart);
  if (cash < kPrice) return 0;
  const int items = store.GetInt("Items") + 1;
  store.SetInt("Cash", cash - kPrice);
  store.SetString("Receipt", Receipt(items));
  store.SetInt("LastPrice", kPrice + items % 2);
  store.SetString("LastItem", "item" + std::to_string(items));
  store.SetInt("Items", items);
  return tx.Commit() ? items : 0;
}

// Runs in the forked child: buys one item after another and reports every purchase whose
// commit had returned.
[[noreturn]] void BuyForever(const std::filesystem::path& dir, int reportFd) {
  auto store = PrefStore::Open(dir);
  if (!store) _exit(3);
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (std::chrono::steady_clock::now() < deadline) {
    const int32_t done = BuyOne(*store);
    if (done == 0) _exit(6);
    if (write(reportFd, &done, sizeof done) != sizeof done) _exit(4);
  }
  _exit(0);
}

// Microseconds to open a store and make a first purchase on this machine: sanitizers and
// emulators make it many times slower, and the kills must still land across it.
int OpenAndBuyMicros() {
  ScratchDir dir;
  const auto start = std::chrono::steady_clock::now();
  auto store = PrefStore::Open(dir.path());
  if (store) BuyOne(*store);
  return static_cast<int>(std::chrono::duration_cast<std::chrono::microseconds>(
                              std::chrono::steady_clock::now() - start)
                              .count());
}

TEST(PrefTransaction, APurchaseKilledAtAnyMomentIsWholeOrAbsent) {
  ScratchDir dir;
  std::mt19937 rng(20261224);
  std::uniform_int_distribution<int> waitUs(0, std::max(20000, 4 * OpenAndBuyMicros()));
  int finished = 0;
  int killsWithPurchases = 0;
  LogCapture log;
  for (int round = 0; round < 120; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      close(fds[0]);
      BuyForever(dir.path(), fds[1]);
    }
    close(fds[1]);
    bool bought = false;
    if (round % 2 == 1) {
      // Half the rounds wait for the buyer to get going, so a slow start under sanitizers
      // still has most kills land mid-purchase.
      int32_t done = 0;
      if (read(fds[0], &done, sizeof done) == sizeof done) {
        finished = done;
        bought = true;
      }
    }
    std::this_thread::sleep_for(std::chrono::microseconds(waitUs(rng)));
    kill(child, SIGKILL);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status)) << "buyer ended on its own, status " << status;
    for (int32_t done; read(fds[0], &done, sizeof done) == sizeof done; bought = true)
      finished = done;
    close(fds[0]);
    killsWithPurchases += bought;

    auto store = PrefStore::Open(dir.path());
    ASSERT_TRUE(store);
    const int items = store->GetInt("Items");
    ASSERT_EQ(store->GetInt("Cash", kStart) + kPrice * items, kStart);
    ASSERT_GE(items, finished) << "a finished purchase was lost";
    if (items > 0) {
      ASSERT_TRUE(store->GetString("Receipt") == Receipt(items)) << "receipt of another purchase";
      ASSERT_EQ(store->GetString("LastItem"), "item" + std::to_string(items));
      ASSERT_EQ(store->GetInt("LastPrice"), kPrice + items % 2);
    }
  }
  EXPECT_TRUE(log.LinesAt("error").empty()) << log.Joined();
  EXPECT_GT(killsWithPurchases, 60);
}

}  // namespace
}  // namespace eng
