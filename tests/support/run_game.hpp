// Runs the strikeline binary the way a shell would, for tests that drive the real game.
#pragma once

#include <sys/wait.h>

#include <array>
#include <cstdio>
#include <sstream>
#include <string>

namespace eng::test {

struct GameRun {
  int code = -1;         // exit code, -1 when it did not exit normally
  std::string out;       // standard output (standard error is dropped)
  std::string lastLine;  // the last non-empty line: the headless summary
};

// Single-quotes a word for /bin/sh.
inline std::string ShellQuote(const std::string& s) {
  std::string q = "'";
  for (char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return q + "'";
}

// Shell text running the game at `binary` as the headless tests do: the dummy audio driver,
// no leak report (the drivers keep a little memory past exit) and a time limit, so a hang
// fails the test instead of stalling it. Run it through RunBinary("env", ...).
inline std::string QuietGame(const std::string& binary, const std::string& args) {
  return "ASAN_OPTIONS=detect_leaks=0 SDL_AUDIODRIVER=dummy timeout 240 " + ShellQuote(binary) +
         " " + args;
}

// `args` is shell text: quote paths with ShellQuote. Standard error goes to `errFile`, or
// is dropped.
inline GameRun RunBinary(const std::string& binary, const std::string& args,
                         const std::string& errFile = "") {
  std::string cmd = ShellQuote(binary) + " " + args + " 2>" +
                    (errFile.empty() ? std::string("/dev/null") : ShellQuote(errFile));
  GameRun r;
  FILE* p = popen(cmd.c_str(), "r");
  if (!p) return r;
  std::array<char, 4096> buf{};
  size_t n;
  while ((n = fread(buf.data(), 1, buf.size(), p)) > 0) r.out.append(buf.data(), n);
  int st = pclose(p);
  r.code = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
  std::istringstream in(r.out);
  for (std::string line; std::getline(in, line);)
    if (!line.empty()) r.lastLine = line;
  return r;
}

}  // namespace eng::test
