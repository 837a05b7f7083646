// headless_bench [--seconds S] [--runs N] [--strikeline PATH]
// Runs the arena headless (`strikeline --headless --scene Arena --seconds S`) on a copy
// of the content whose arena holds no soldiers, then 20, and prints the real-time multiple
// (game seconds per wall second) of each: the best and the median of N runs, each on a fresh
// data folder. The copy lives in a temporary folder, so the game's build list is untouched.
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using nlohmann::json;

namespace {

bool IsSoldier(const json& o) {
  return o.contains("prefab") && o["prefab"].get<std::string>().rfind("Soldier", 0) == 0;
}

// The arena with exactly `count` soldiers: the scene's own first, then copies of them in turn,
// two rows across the open north end so none starts inside cover.
json ArenaWith(const json& scene, int count) {
  json out = scene;
  json kept = json::array(), soldiers = json::array();
  for (const json& o : scene["objects"]) (IsSoldier(o) ? soldiers : kept).push_back(o);
  int own = static_cast<int>(soldiers.size());
  for (int i = 0; i < count && own > 0; ++i) {
    json s = soldiers[i % own];
    if (i >= own) {
      int k = i - own;
      s["name"] = s["name"].get<std::string>() + " copy " + std::to_string(k + 1);
      s["position"] = {-25 + 5 * (k % 11), 0, 24 + 4 * (k / 11)};
    }
    kept.push_back(s);
  }
  out["objects"] = kept;
  return out;
}

std::string Quote(const std::string& s) {
  std::string q = "'";
  for (char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return q + "'";
}

// The summary line of one run, or null.
json RunOnce(const std::string& exe, const fs::path& content, const fs::path& data,
             double seconds) {
  std::string cmd = Quote(exe) + " --headless --scene Arena --seconds " + std::to_string(seconds) +
                    " --content " + Quote(content.string()) + " --data-dir " +
                    Quote(data.string()) + " --log-level off 2>/dev/null";
  FILE* p = popen(cmd.c_str(), "r");
  if (!p) return nullptr;
  std::string line, last;
  std::array<char, 4096> buf;
  while (fgets(buf.data(), buf.size(), p)) {
    line += buf.data();
    if (line.back() != '\n') continue;
    if (line.size() > 1) last = line;
    line.clear();
  }
  int rc = pclose(p);
  if (rc != 0) return nullptr;
  json j = json::parse(last, nullptr, false);
  return j.is_discarded() ? json(nullptr) : j;
}

}  // namespace

int main(int argc, char** argv) {
  double seconds = 60;
  int runs = 3;
  std::string exe = STRIKELINE_EXE;
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    bool more = i + 1 < argc;
    if (a == "--seconds" && more) {
      seconds = std::atof(argv[++i]);
    } else if (a == "--runs" && more) {
      runs = std::max(1, std::atoi(argv[++i]));
    } else if (a == "--strikeline" && more) {
      exe = argv[++i];
    } else {
      std::cerr << "usage: headless_bench [--seconds S] [--runs N] [--strikeline PATH]\n";
      return 2;
    }
  }

  fs::path tmp = fs::temp_directory_path() / ("strikeline-bench-" + std::to_string(getpid()));
  fs::path content = tmp / "content";
  std::error_code ec;
  fs::create_directories(tmp, ec);
  fs::copy(STRIKELINE_CONTENT_DIR, content, fs::copy_options::recursive, ec);
  if (ec) {
    std::cerr << "headless_bench: cannot copy the content: " << ec.message() << "\n";
    return 2;
  }
  fs::path scenePath = content / "scenes" / "Arena.scene.json";
  json arena = json::parse(std::ifstream(scenePath), nullptr, false);
  if (arena.is_discarded() || !arena.contains("objects")) {
    std::cerr << "headless_bench: cannot read " << scenePath << "\n";
    return 2;
  }

  int code = 0;
  std::printf("strikeline: %s\n", exe.c_str());
  for (int npcs : {0, 20}) {
    std::ofstream(scenePath) << ArenaWith(arena, npcs).dump(1);
    std::vector<double> multiples;
    json summary;
    for (int r = 0; r < runs; ++r) {
      fs::path data = tmp / ("data-" + std::to_string(npcs) + "-" + std::to_string(r));
      summary = RunOnce(exe, content, data, seconds);
      if (summary.is_null()) break;
      multiples.push_back(summary["game_time"].get<double>() /
                          std::max(1e-9, summary["wall_time"].get<double>()));
    }
    if (multiples.empty()) {
      std::printf("%2d NPCs: the run failed\n", npcs);
      code = 1;
      continue;
    }
    std::sort(multiples.begin(), multiples.end());
    std::printf(
        "%2d NPCs: %6.1fx real time (best), %6.1fx (median of %zu); %.0f game s, draw calls %d, "
        "frames %ld\n",
        npcs, multiples.back(), multiples[multiples.size() / 2], multiples.size(),
        summary["game_time"].get<double>(), summary.value("draw_calls", -1),
        summary.value("frames", 0L));
  }
  fs::remove_all(tmp, ec);
  return code;
}
