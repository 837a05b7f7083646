/*
 * Fills the line-ups each time the screen is enabled, and registers scene checks that report lists
 * too short for the job. A slot's picture is chosen before its name, because the picture decides
 * which name pool is drawn from. The filling takes entries out of local copies of the pools, so
 * the order of the steps (player, team mates, opponents) decides who gets what is left. The checks
 * run as validators queued during a scene load and count what one such filling uses up.
 */
#include "game/mission/waiting_screen.hpp"

#include <algorithm>

#include "engine/platform/log.hpp"
#include "engine/platform/random.hpp"
#include "engine/scene/scene_library.hpp"
#include "engine/ui/image.hpp"
#include "engine/ui/text.hpp"
#include "game/mission/versus_screen.hpp"
#include "game/state/game_configuration.hpp"

namespace game {

namespace {

// Takes a uniformly random entry out of `pool`; when the pool is empty it starts again from
// `refill` (the scene's full list) so a large line-up never goes blank.
std::string Draw(std::vector<std::string>& pool, const std::vector<std::string>& refill,
                 const char* what) {
  if (pool.empty()) {
    // With no scene list either, the result is an empty string without a warning, and callers
    // write it to the slot as it is.
    if (refill.empty()) return {};
    std::string line = "line-ups: ";
    line += what;
    line += " ran out, reusing the scene list";
    eng::Debug::LogWarning(line);
    pool = refill;
  }
  // The upper bound must be exclusive, since i indexes the pool directly.
  int i = eng::Random::Range(0, static_cast<int>(pool.size()));
  std::string out = pool[i];
  // Erasing keeps the order of the rest, which the list-order fallback for opponents in
  // ShowLineUps relies on.
  pool.erase(pool.begin() + i);
  return out;
}

// A new random level on each call, stored nowhere, so the same slot shows another one next time.
std::string LevelLabel() {
  std::string s = "LV ";
  s += std::to_string(eng::Random::Range(1, 80));
  return s;
}

// Null for an index past the end as well as for an empty reference, so a short scene list leaves
// slots unfilled instead of being read out of range.
template <class T>
T* At(const std::vector<eng::Ref<T>>& v, size_t i) {
  return i < v.size() ? v[i].get() : nullptr;
}

// Reports `name` of `component` when it holds fewer than `want` entries.
void Need(eng::LoadContext& ctx, const char* component, const char* name, size_t have, size_t want,
          const char* what) {
  // Overwrites ctx.field, which the calling validator saves and restores. Six Names for eight
  // slots give the field "WaitingScreen.Names" and "needs 8 entries (one per portrait slot), has
  // 6".
  if (have >= want) return;
  ctx.field = component;
  ctx.field += ".";
  ctx.field += name;
  std::string m = "needs ";
  m += std::to_string(want);
  m += " entries (";
  m += what;
  m += "), has ";
  m += std::to_string(have);
  ctx.Error(m);
}

void CheckLineUps(const WaitingScreen& w, eng::LoadContext& ctx) {
  size_t team = w.TeamImages.size(), opponents = w.OpponentImages.size();
  size_t slots = team + opponents;
  Need(ctx, "WaitingScreen", "Names", w.Names.size(), slots, "one per portrait slot");
  Need(ctx, "WaitingScreen", "levelNumber", w.levelNumber.size(), slots, "one per portrait slot");
  // Opponents use up their own pictures first and then the player pictures. With 4 team slots, 4
  // opponent slots and 2 opponent pictures, PlayerSprites needs 4 + 2 = 6.
  size_t fromOpponents = std::min(opponents, w.OpponentSprites.size());
  Need(ctx, "WaitingScreen", "PlayerSprites", w.PlayerSprites.size(),
       team + (opponents - fromOpponents), "a picture per team slot and per opponent slot left");
  // Any slot may draw a man; the women's pool needs a name per woman's picture in play.
  Need(ctx, "WaitingScreen", "MaleNames", w.MaleNames.size(), slots, "a name per slot");
  // Entries are counted, so a picture listed twice needs two names; the cap at slots holds because
  // a showing draws at most one name per slot.
  size_t women = 0;
  for (const auto* pool : {&w.PlayerSprites, &w.OpponentSprites})
    for (const auto& p : *pool) women += IsFemalePortrait(p) ? 1 : 0;
  Need(ctx, "WaitingScreen", "FemaleNames", w.FemaleNames.size(), std::min(women, slots),
       "a name per woman's portrait");
}

}  // namespace

void AddVersusChecks() {
  // Without this guard a second call would register the check again and report each short list
  // twice.
  static bool added = false;
  if (added) return;
  added = true;
  eng::SceneLibrary::AddFieldCheck([](const std::string& component, const std::string& field,
                                      const eng::Json&, eng::LoadContext& ctx) {
    if (field != "type" || (component != "WaitingScreen" && component != "CountDownScript")) return;
    // The lists are complete only once the whole file (and its fix-ups) is read.
    std::string where = ctx.objectPath;
    bool lineUps = component == "WaitingScreen";
    // The path is copied because ctx.objectPath changes as loading goes on. ctx itself is held by
    // reference, so the validators must run while it is alive.
    ctx.validators.push_back([where, lineUps, &ctx] {
      eng::GameObject* go = ctx.findPath ? ctx.findPath(where) : nullptr;
      if (!go) return;
      // Both are put back at the end, so errors reported later keep their own location.
      std::string savedPath = ctx.objectPath, savedField = ctx.field;
      ctx.objectPath = where;
      if (lineUps) {
        if (auto* w = go->GetComponent<WaitingScreen>()) CheckLineUps(*w, ctx);
      } else if (auto* c = go->GetComponent<CountDownScript>()) {
        // The count starts at 5 and plays clip timeLeft - 1, so it needs clips 4 down to 0.
        Need(ctx, "CountDownScript", "countDownClips", c->countDownClips.size(), 5,
             "one per second of the count");
      }
      ctx.objectPath = savedPath;
      ctx.field = savedField;
    });
  });
}

bool IsFemalePortrait(const std::string& sprite) {
  // The pool holds paths; the portrait's own name is what counts.
  auto slash = sprite.find_last_of('/');
  std::string name = slash == std::string::npos ? sprite : sprite.substr(slash + 1);
  // Only a longer name loses its ending; one that is just ".png" stays whole.
  if (name.size() > 4 && name.compare(name.size() - 4, 4, ".png") == 0)
    name.resize(name.size() - 4);
  // Whole names are compared, so "Player_30" does not match.
  return name == "Player_3" || name == "Opponent_3";
}

void WaitingScreen::Reflect(eng::Reflector<WaitingScreen>& r) {
  r.Field("TeamImages", &WaitingScreen::TeamImages)
      .Field("OpponentImages", &WaitingScreen::OpponentImages)
      .Field("MaleNames", &WaitingScreen::MaleNames)
      .Field("FemaleNames", &WaitingScreen::FemaleNames)
      .Field("PlayerSprites", &WaitingScreen::PlayerSprites)
      .Field("OpponentSprites", &WaitingScreen::OpponentSprites)
      .Field("Names", &WaitingScreen::Names)
      .Field("levelNumber", &WaitingScreen::levelNumber)
      .Field("PlayersObj", &WaitingScreen::PlayersObj)
      .Method("ShowLineUps", &WaitingScreen::ShowLineUps);
}

void WaitingScreen::OnEnable() {
  ShowLineUps();
}

void WaitingScreen::ShowLineUps() {
  std::vector<std::string> players = PlayerSprites;
  std::vector<std::string> opponents = OpponentSprites;
  std::vector<std::string> male = MaleNames;
  std::vector<std::string> female = FemaleNames;

  // Both pools are captured by reference, so each name handed out is gone for the slots that
  // follow.
  auto name = [&](const std::string& sprite) {
    return IsFemalePortrait(sprite) ? Draw(female, FemaleNames, "FemaleNames")
                                    : Draw(male, MaleNames, "MaleNames");
  };
  auto label = [](eng::ui::Text* t, const std::string& s) {
    if (t) t->text = s;
  };

  // The player: his stored avatar and name.
  int avatar = GameConfiguration::GetIntegerKeyValue("UserProfileImage", 0);
  // The stored index may not fit this scene's list. An empty list also lands here, and the test
  // below then leaves the portrait alone.
  if (avatar < 0 || avatar >= static_cast<int>(players.size())) {
    std::string line = "line-ups: no avatar ";
    line += std::to_string(avatar);
    line += ", using 0";
    eng::Debug::LogWarning(line);
    avatar = 0;
  }
  if (!players.empty()) {
    if (auto* img = At(TeamImages, 0)) img->sprite = players[avatar];
    // Takes the player's picture out before the team mates draw, so none of them gets it while the
    // pool lasts.
    players.erase(players.begin() + avatar);
  }
  std::string user = GameConfiguration::GetStringKeyValue("UserName");
  if (user.empty() || user == " ") user = "Player";
  label(At(Names, 0), user);
  label(At(levelNumber, 0), LevelLabel());

  size_t teamSlots = TeamImages.size();
  for (size_t i = 1; i < teamSlots; ++i) {
    std::string sprite = Draw(players, PlayerSprites, "PlayerSprites");
    if (auto* img = At(TeamImages, i)) img->sprite = sprite;
    label(At(Names, i), name(sprite));
    label(At(levelNumber, i), LevelLabel());
  }

  // Labels continue after the team's: with 4 team slots, opponent 1 uses label 5.
  for (size_t j = 0; j < OpponentImages.size(); ++j) {
    size_t n = teamSlots + j;
    std::string sprite;
    // Tested here because Draw would refill an empty opponent pool and repeat pictures while
    // player pictures are still left.
    if (!opponents.empty()) {
      sprite = Draw(opponents, OpponentSprites, "OpponentSprites");
    } else if (!players.empty()) {
      // Without opponent pictures the rest of the player pictures go in list order.
      sprite = players.front();
      players.erase(players.begin());
    } else {
      // Both pools are empty: Draw refills from the full player list, so pictures may now repeat,
      // the player's own included.
      sprite = Draw(players, PlayerSprites, "PlayerSprites");
    }
    if (auto* img = At(OpponentImages, j)) img->sprite = sprite;
    label(At(Names, n), name(sprite));
    label(At(levelNumber, n), LevelLabel());
  }
}

}  // namespace game
