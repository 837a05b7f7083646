// `strikeline autoplay`: whole matches played by the autopilot with no window.
//
// Every match runs in its own process (this executable again, with --in-process) on its own
// copy of the data folder, so nothing one match leaves behind (statics, the random sequence,
// the store) reaches the next, a crash ends only its match, and --jobs J only changes how
// many run at once: the lines are the same, in match order.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "app/options.hpp"

namespace app {

// One match of a run: what the menu would have chosen, and its own seed.
struct MatchSpec {
  std::string mode;  // single, team or infinite
  int env = 0;
  int level = 0;
  uint64_t seed = 1;
};

// The run's matches: the choices given, the `all`s taking turns in an order drawn from the
// seed, the modes one after the other. Match 0 plays on the run's seed itself, so a line's seed
// with its mode, env and level replays that match alone.
std::vector<MatchSpec> PlanMatches(const AutoplayRun& run, uint64_t seed);

// The menu's writes before a match: mode, endless or not, environment and level.
void SelectLikeTheMenu(const MatchSpec& spec);

// The match line's fields, in the order printed.
const std::vector<std::string>& MatchLineFields();

// The whole run: matches, their lines, the summary. Exit code.
int RunAutoplay(Options& o);
// One match in this process on o.dataDirOverride; prints its line. Exit code.
int PlayOneMatch(Options& o);

}  // namespace app
