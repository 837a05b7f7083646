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
