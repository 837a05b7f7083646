// What one arena frame's store reads cost (the coin texts, the kit's crosshair, assist and auto
// fire switches, the look setting, the mode and the counters the HUD shows), from a store on
// disk holding a played install's keys; the goal is under 50 us a frame.
//
// What a shop purchase costs on disk: five writes in one transaction (one fsync'd commit)
// against the same five writes each saved on its own. The goal for the transaction is a
// median under 5 ms. Each repetition is one purchase, so the median is a purchase's.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <filesystem>
#include <string>

#include "engine/prefs/pref_store.hpp"

namespace {

// A store in a fresh folder under the working directory: the disk the game would use, not
// a memory file system.
class BenchDir {
 public:
  BenchDir() {
    std::string tmpl = (std::filesystem::current_path() / "bench-prefs-XXXXXX").string();
    if (mkdtemp(tmpl.data())) path_ = tmpl;
  }
  ~BenchDir() {
    std::error_code ec;
    if (!path_.empty()) std::filesystem::remove_all(path_, ec);
  }
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

void Purchase(eng::PrefStore& s, int n) {
  s.SetInt("Cash", s.GetInt("Cash", 1 << 30) - 500);
  s.SetInt("Gun" + std::to_string(n % 7), 1);
  s.SetInt("TotalGernades", n);
  s.SetInt("Selected_Gun", n % 7 + 1);
  s.SetInt("SelectedItem", n % 7);
}

void BM_PurchaseTransaction(benchmark::State& state) {
  BenchDir dir;
  auto store = eng::PrefStore::Open(dir.path());
  if (!store) {
    state.SkipWithError("cannot open the store");
    return;
  }
  static int n = 0;
  for (auto _ : state) {
    eng::PrefTransaction tx(*store);
    Purchase(*store, ++n);
    if (!tx.Commit()) state.SkipWithError("commit failed");
  }
}

void BM_PurchaseFiveSingleWrites(benchmark::State& state) {
  BenchDir dir;
  auto store = eng::PrefStore::Open(dir.path());
  if (!store) {
    state.SkipWithError("cannot open the store");
    return;
  }
  static int n = 0;
  for (auto _ : state) Purchase(*store, ++n);
}

// The keys a frame of the arena reads, as the kit, the HUD and ShowScore read them.
void ArenaFrameReads(benchmark::State& state, eng::PrefStore& s) {
  eng::Prefs::SetCurrent(&s);
  for (auto _ : state) {
    int sum = eng::Prefs::GetInt("Cash") * 3;  // three coin texts
    sum += eng::Prefs::GetInt("IsTargetAssistOn", 1);
    sum += eng::Prefs::GetInt("TargetAssist");
    sum += eng::Prefs::GetInt("AutoFire", 1);
    sum += eng::Prefs::GetInt("SelectMode");
    sum += eng::Prefs::GetInt("TotalGernades");
    sum += eng::Prefs::GetInt("TotalMedicKits");
    sum += eng::Prefs::GetInt("Selected_Gun", 1);
    float look = eng::Prefs::GetFloat("touchsmooths", 0.6f);
    std::string infinite = eng::Prefs::GetString("InfiniteMode");
    benchmark::DoNotOptimize(sum);
    benchmark::DoNotOptimize(look);
    benchmark::DoNotOptimize(infinite);
  }
  eng::Prefs::SetCurrent(nullptr);
}

void BM_ArenaFrameReads(benchmark::State& state) {
  BenchDir dir;
  auto store = eng::PrefStore::Open(dir.path());
  if (!store) {
    state.SkipWithError("cannot open the store");
    return;
  }
  // A played install: a few dozen keys of every kind.
  for (int i = 0; i < 40; ++i) {
    std::string key = "ItemUnlocked_";
    key += std::to_string(i);
    store->SetInt(key, i % 2);
  }
  store->SetInt("Cash", 12345);
  store->SetFloat("touchsmooths", 1.5f);
  store->SetString("InfiniteMode", "No");
  store->SetString("UserName", "Nightwatch_S");
  ArenaFrameReads(state, *store);
}

BENCHMARK(BM_ArenaFrameReads)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PurchaseTransaction)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(1)
    ->Repetitions(100)
    ->ReportAggregatesOnly(true);
BENCHMARK(BM_PurchaseFiveSingleWrites)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(1)
    ->Repetitions(100)
    ->ReportAggregatesOnly(true);

}  // namespace

BENCHMARK_MAIN();
