// The APK's entry point: SDL's Java glue loads libmain.so and calls SDL_main on its own thread.
#include <SDL2/SDL_main.h>

#include <string>
#include <vector>

#include "app/game_app.hpp"

int main(int argc, char* argv[]) {
  // The launcher passes no arguments. Content is the APK's assets, named from "content".
  std::vector<std::string> args(argv + (argc > 0 ? 1 : 0), argv + argc);
  if (args.empty()) args = {"--content", "content"};
  return app::RunApp(args);
}
