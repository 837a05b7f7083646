// The five items in the kit's small level: touch, the use forms, messages, and every way an
// item goes (collected, timed out, dropped by a soldier) with its pooled children.
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <set>

#include "engine/physics/rigidbody.hpp"
#include "game/kit/projectiles.hpp"
#include "player_fixture.hpp"
#include "tests/support/test_support.hpp"

namespace player_test {
namespace {

using game::AmmoPickup;
using game::BulletsAllpickup;
using game::CoinPickup;
using game::HealthPickup;
using game::PickupCoins;

// Puts items in the yard, moves the player onto them or calls their use methods, and checks what
// the player, the weapon, the message line and the item itself show afterwards. The usual order is
// to build the yard, add the item and set its fields, run a step or two, then call StandAt, whose
// physics steps let the trigger notice the player. Items are held through a Ref, because
// collecting one destroys it. Later tests cover items dropped by soldiers, the marks and arrows
// attached to an item, and the check of amounts in scene files.
TEST_F(PlayerYard, TheTouchKitHealsAndGoesEvenAtFullHealth) {
  BuildYard();
  player->maximumHitPoints = 200;
  player->hitPoints = 200;
  eng::Ref<GameObject> kit = Item<HealthPickup>("Health kit", 10, "pickuphealthkit")->gameObject();
  Run(2);
  StandAt(10);
  EXPECT_TRUE(Gone(kit));
  EXPECT_FLOAT_EQ(player->hitPoints, 200);
  // The line names the kit's own amount, not the health gained, which is 0 here.
  EXPECT_EQ(message->text, "Health +25");
  EXPECT_FALSE(healthBtn->activeSelf()) << "touch items offer no button";
  EXPECT_EQ(ccc->totalMedicKitsAvailable, 0);

  // The message line hides itself 1.5 s later.
  RunSeconds(1.4f);
  EXPECT_TRUE(message->gameObject()->activeSelf());
  // 1.4 s and then 0.2 s put the two checks on either side of the 1.5 s limit.
  RunSeconds(0.2f);
  EXPECT_FALSE(message->gameObject()->activeSelf());
}

TEST_F(PlayerYard, ACoinPackPaysFiftyOnceAndCountsOnePack) {
  BuildYard();
  eng::Ref<GameObject> pack = Item<PickupCoins>("Coins", 10, "pickupcoins")->gameObject();
  Run(2);
  StandAt(10);
  EXPECT_TRUE(Gone(pack));
  EXPECT_EQ(Cash(), 50);
  EXPECT_EQ(message->text, "Coin Added+1");
  EXPECT_EQ(waves->CoinsCollected, 1);
  // The results show the pack but leave it out of their total: it was paid here.
  int total = waves->SetGameCompleteTexts();
  waves->CoinsCollected = 0;
  // The same results with 0 packs in place of 1: had the pack been added in, the two totals would
  // differ.
  EXPECT_EQ(waves->SetGameCompleteTexts(), total);
}

TEST_F(PlayerYard, ABulletPackFillsTheWeaponInHandUpToItsMaximum) {
  BuildYard();
  struct Case {
    const char* name;
    int ammo, max, add;
    int after;
    const char* message;
  };
  // 190 + 30 would be 220, so it is cut to 200 and reported as the maximum. 170 + 30 is exactly
  // 200, where nothing is cut and the ordinary message must stay.
  const Case cases[] = {
      {"overflows", 190, 200, 30, 200, "Max Ammo"},
      {"lands exactly on the maximum", 170, 200, 30, 200, "Ammo Added+30"},
      {"well below", 10, 200, 30, 40, "Ammo Added+30"},
  };
  float z = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    rifle->ammo = c.ammo;
    rifle->maxAmmo = c.max;
    // Packs lie at 10, 20 and 30, far enough apart for their 1 unit spheres that standing on one
    // doesn't touch the next.
    auto* pack = Item<BulletsAllpickup>("Bullets", z += 10, "pickupbullets");
    pack->ammoToAdd = c.add;
    eng::Ref<GameObject> obj = pack->gameObject();
    Run(2);
    StandAt(z);
    EXPECT_TRUE(Gone(obj));
    EXPECT_EQ(rifle->ammo, c.after);
    EXPECT_EQ(message->text, c.message);
  }
}

TEST_F(PlayerYard, ATokenCountsACoinPickupAndShowsTheCoinPicture) {
  BuildYard();
  // Has the default tag, unlike the kit and the packs above.
  eng::Ref<GameObject> token = Item<CoinPickup>("Token", 10)->gameObject();
  Run(2);
  StandAt(10);
  EXPECT_TRUE(Gone(token));
  EXPECT_EQ(ccc->totalCoinsPickedUp, 1);
  EXPECT_EQ(Cash(), 0) << "a token credits no coins";
  EXPECT_TRUE(reward->gameObject()->activeSelf());
  EXPECT_EQ(reward->sprite, "ui/coin");
  // The picture rises, fades and goes home.
  RunSeconds(0.5f);
  EXPECT_LT(reward->rectTransform()->anchoredPosition.y, -220) << "up the screen";
  RunSeconds(0.8f);
  EXPECT_FALSE(reward->gameObject()->activeSelf());
  // Back at the height the fixture gave it, so the next showing starts from the same place.
  EXPECT_FLOAT_EQ(reward->rectTransform()->anchoredPosition.y, -220);
}

TEST_F(PlayerYard, TheUseFormsLeaveTheItemWhenThereIsNothingToFill) {
  BuildYard();
  struct Case {
    const char* name;
    bool health;
    bool full;
  };
  const Case cases[] = {
      {"ammunition on a full weapon", false, true},
      {"ammunition 10 below the maximum", false, false},
      {"health at full health", true, true},
      {"health below the maximum", true, false},
  };
  float z = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    rifle->maxAmmo = 200;
    // 190 leaves room for only 10 of the 30 rounds, yet the item still counts as used.
    rifle->ammo = c.full ? 200 : 190;
    player->maximumHitPoints = 200;
    player->hitPoints = c.full ? 200 : 150;
    eng::Ref<GameObject> obj;
    if (c.health) {
      auto* h = Item<HealthPickup>("Health", z += 10);
      obj = h->gameObject();
      Run();
      // The player stays at the origin, out of reach of the item, so only this call can collect
      // it.
      h->PickUpItemBy(player->gameObject());
    } else {
      auto* a = Item<AmmoPickup>("Ammo", z += 10);
      a->weaponNumber = 1;
      a->ammoToAdd = 30;
      obj = a->gameObject();
      Run();
      a->PickUpItem();
    }
    // The item goes exactly when there was something to fill.
    EXPECT_EQ(Gone(obj), !c.full);
    if (c.health) {
      // 150 + 25 is 175; at full health nothing is added.
      EXPECT_FLOAT_EQ(player->hitPoints, c.full ? 200 : 175);
    } else {
      EXPECT_EQ(rifle->ammo, 200);
    }
    // Gives a removed item a step to finish its destruction before the next case begins.
    Run();
  }
}

// ---- removal ----

TEST_F(PlayerYard, ADroppedItemGoesAfterItsStayButNotWhilePausedAndAStayOfZeroKeepsIt) {
  BuildYard();
  GameObject* dropTemplate = world.NewDetachedObject("Drop");
  auto* zone = dropTemplate->AddComponent<eng::SphereCollider>();
  zone->isTrigger = true;
  dropTemplate->AddComponent<HealthPickup>();
  world.AdoptPrefab(dropTemplate);
  struct Case {
    const char* name;
    float stay;
    bool goneAt6;
  };
  const Case cases[] = {{"a 5 s stay", 5, true}, {"a stay of 0", 0, false}};
  float x = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Soldiers stand 6 units apart and 30 ahead, so the player at the origin can't pick up what
    // they drop.
    kit_test::Soldier s = MakeSoldier(c.name, 2, {x += 6, 0, 30});
    s.body->gunItem = dropTemplate;
    s.body->gunStayTime = c.stay;
    s.body->ApplyDamage(500, {0, 0, 1}, {0, 0, 0}, nullptr, true, false, nullptr, 0, false);
    Run();
    ASSERT_TRUE(s.body->gunInst);
    eng::Ref<GameObject> item = s.body->gunInst;
    eng::Time::setTimeScale(0);
    // Twice the longer stay; if the timer ran on real time, the item would be gone by the check
    // below.
    RunSeconds(10);
    EXPECT_FALSE(Gone(item)) << "paused time does not count";
    eng::Time::setTimeScale(1);
    RunSeconds(4.9f);
    EXPECT_FALSE(Gone(item));
    // 4.9 + 1.1 is 6 s of game time, past the 5 s stay. With a stay of 0 there is no time limit,
    // so that item is still there.
    RunSeconds(1.1f);
    EXPECT_EQ(Gone(item), c.goneAt6);
  }
}

TEST_F(PlayerYard, ARemovedItemHandsBackItsBulletMarksAndDropsItsArrowsAsUsable) {
  BuildYard();
  auto* pool = world.FindObjectOfType<game::OrvObjectPool>();
  auto* kit = Item<HealthPickup>("Kit", 10, "pickuphealthkit");
  GameObject* mark = world.CreateObject("Mark", &kit->transform());
  auto* decal = mark->AddComponent<game::FadeOutDecals>();
  // Ties the mark to the kit as well as parenting it; both links have to be undone when the kit
  // goes.
  decal->parentObj = kit->gameObject();
  GameObject* arrowObj = world.CreateObject("Arrow", &kit->transform());
  auto* body = arrowObj->AddComponent<eng::Rigidbody>();
  // Kinematic with a trigger box is how the arrow looks while stuck in something. Both flags must
  // flip for it to fall and land as a solid object.
  body->isKinematic = true;
  auto* box = arrowObj->AddComponent<eng::BoxCollider>();
  box->isTrigger = true;
  auto* arrow = arrowObj->AddComponent<game::ArrowObject>();
  arrow->myRigidbody = body;
  arrow->myBoxCol = box;
  Run(2);
  // Collecting the kit destroys it, and children go with their parent, so the mark and the arrow
  // have to be detached first.
  StandAt(10);
  Run(2);
  eng::Ref<GameObject> markRef = mark, arrowRef = arrowObj;
  ASSERT_TRUE(markRef);
  EXPECT_FALSE(mark->activeSelf());
  EXPECT_EQ(mark->transform().parent(), &pool->transform());
  EXPECT_FALSE(decal->parentObj);
  ASSERT_TRUE(arrowRef);
  EXPECT_EQ(arrowObj->transform().parent(), nullptr);
  EXPECT_EQ(arrowObj->tag, "Usable");
  EXPECT_TRUE(arrow->falling);
  EXPECT_FALSE(body->isKinematic);
  EXPECT_FALSE(box->isTrigger);
}

TEST_F(PlayerYard, SoldiersOfOneTemplateDropEachKindInTurn) {
  BuildYard();
  std::vector<eng::Ref<GameObject>> kinds;
  for (const char* k : {"Token", "Coins", "Bullets"}) kinds.emplace_back(world.CreateObject(k));
  std::set<GameObject*> dropped;
  for (int i = 0; i < 3; ++i) {
    GameObject* soldier = world.CreateObject("Soldier");
    soldier->SetActive(false);  // wakes with its fields set, as a spawned copy does
    soldier->AddComponent<game::CharacterDamage>();
    // Each soldier has its own RandomDrop with the same list, so the turn has to be kept somewhere
    // the three components share.
    soldier->AddComponent<game::RandomDrop>()->items = kinds;
    soldier->SetActive(true);
    // Read without running a frame: the choice is made while the soldier is being switched on.
    dropped.insert(soldier->GetComponent<game::CharacterDamage>()->gunItem.get());
  }
  EXPECT_EQ(dropped.size(), 3u);
  // A null would count as a kind of its own in the set, so a size of 3 alone could hide a soldier
  // with nothing to drop.
  EXPECT_EQ(dropped.count(nullptr), 0u);
}

// ---- content ----

TEST(PickupContent, NegativeAmountsAreNamedWithFileObjectAndField) {
  eng::Register<HealthPickup>();
  eng::Register<PickupCoins>();
  eng::Register<AmmoPickup>();
  eng::Register<BulletsAllpickup>();
  eng::test::ScratchDir dir;
  std::filesystem::create_directories(dir.path() / "scenes");
  using nlohmann::json;
  json objects = json::array();
  objects.push_back(
      {{"name", "Kit"}, {"components", {{{"type", "HealthPickup"}, {"healthToAdd", -5}}}}});
  objects.push_back(
      {{"name", "Pack"}, {"components", {{{"type", "PickupCoins"}, {"CoinstoAdd", -50}}}}});
  // A valid amount as the control: it must not add a third problem.
  objects.push_back(
      {{"name", "Ammo"}, {"components", {{{"type", "AmmoPickup"}, {"ammoToAdd", 30}}}}});
  json scene = {{"format", "strikeline-scene"}, {"version", 1}, {"objects", objects}};
  // The stream is a temporary, so the file is flushed and closed at the end of this statement,
  // before the check reads it.
  std::ofstream(dir.path() / "scenes/Yard.scene.json") << scene.dump();
  std::vector<std::string> problems = game::CheckPickupContent(dir.path());
  // Stops here on another count, since the lines below index both entries. They also expect the
  // problems in the order of the objects.
  ASSERT_EQ(problems.size(), 2u);
  EXPECT_NE(problems[0].find("Yard.scene.json: object \"Kit\": field \"HealthPickup.healthToAdd\""),
            std::string::npos)
      << problems[0];
  EXPECT_NE(problems[1].find("\"Pack\": field \"PickupCoins.CoinstoAdd\""), std::string::npos)
      << problems[1];
}

}  // namespace
}  // namespace player_test
