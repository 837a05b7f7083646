/*
 * Passes the arguments after the program name to RunApp.
 */
#include <string>
#include <vector>

#include "app/game_app.hpp"

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  return app::RunApp(args);
}
