// The player's trigger controller in the kit's small level: pick-up grants, the medical-kit
// refill, the flag ring, doors, the final destination and the weapon switch.
#include <cmath>
#include <limits>

#include "game/frontend/weapons_data.hpp"
#include "game/kit/ui_glue.hpp"
#include "player_fixture.hpp"
#include "tests/support/test_support.hpp"

namespace player_test {
namespace {

using game::AmmoPickup;
using game::HealthPickup;

// ---- grants ----

TEST_F(PlayerYard, AGrantNeedsALiveItemOfItsOwnKindOnOfferAndConsumesIt) {
  BuildYard();
  // The expected counts use -1 for a key that was never written, which is distinct from a stored
  // 0.
  struct Case {
    const char* name;
    bool health;         // the health button, else the grenade button
    bool offered;        // the player stands in the item
    float stay;          // > 0: the item times out first
    int kits, grenades;  // stored afterwards (-1: never written)
    bool itemLeft;
  };
  const Case cases[] = {
      {"a medical-kit crate", true, true, 0, 1, -1, false},
      {"a grenade crate", false, true, 0, -1, 1, false},
      {"a medical-kit press with nothing offered", true, false, 0, -1, -1, true},
      {"a grenade press with nothing offered", false, false, 0, -1, -1, true},
      {"a crate that timed out", true, true, 0.5f, -1, -1, false},
  };
  // Each case gets its own spot, 20 for the first and 30 for the next, so no case can touch the
  // place of an earlier one.
  float z = 10;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Both keys go, not just the one under test, so a press that wrote to the wrong counter would
    // show up as something other than -1.
    eng::Prefs::DeleteKey(GameConfiguration::KEY_MEDIKIT);
    eng::Prefs::DeleteKey(GameConfiguration::KEY_GRENADE);
    ccc->totalMedicKitsAvailable = 0;
    z += 10;
    // A Ref reads as empty once its object is destroyed, so the item can still be asked about
    // after a press or a timeout has removed it.
    eng::Ref<GameObject> item;
    if (c.health) {
      item = Item<HealthPickup>("Kit crate", z)->gameObject();
    } else {
      auto* a = Item<AmmoPickup>("Grenade crate", z);
      // With 11 the item is offered on the grenade button. A number the player has no weapon for
      // gives a warning and no offer, as the last test here shows with 42.
      a->weaponNumber = 11;
      item = a->gameObject();
    }
    Run(2);
    GameObject* button = c.health ? healthBtn : grenadeBtn;
    if (c.offered) StandAt(z);
    EXPECT_EQ(button->activeSelf(), c.offered);
    if (c.stay > 0) {
      // The removal is started by hand with the case's own delay, and the run goes 0.1 s beyond
      // it: a stay of 0.5 is checked after 0.6 s.
      item->GetComponent<game::PickupItem>()->StartCoroutine(
          item->GetComponent<game::PickupItem>()->DestroyWeapon(c.stay), "DestroyWeapon");
      RunSeconds(c.stay + 0.1f);
      EXPECT_TRUE(Gone(item));
      EXPECT_FALSE(button->activeSelf()) << "a removal withdraws the offer";
    }
    // The image is hidden first, so finding it shown later can only be the work of this case's
    // presses.
    reward->gameObject()->SetActive(false);
    // Three presses meet one item. The first takes it and the other two must find no offer, so the
    // stored count ends at 1 and not 3.
    for (int press = 0; press < 3; ++press) {
      if (c.health)
        ccc->HealthPickup();
      else
        ccc->GrenadePickup();
      Run();
    }
    EXPECT_EQ(Stored(GameConfiguration::KEY_MEDIKIT), c.kits);
    EXPECT_EQ(Stored(GameConfiguration::KEY_GRENADE), c.grenades);
    // The counters in memory have no unwritten state, so the -1 of the table is 0 here.
    EXPECT_EQ(ccc->totalMedicKitsAvailable, c.kits < 0 ? 0 : c.kits);
    EXPECT_EQ(grenade->ammo, c.grenades < 0 ? 0 : c.grenades);
    EXPECT_FALSE(button->activeSelf());
    EXPECT_EQ(ccc->Offered(c.health ? Offer::Health : Offer::Grenade), nullptr);
    EXPECT_EQ(!Gone(item), c.itemLeft);
    bool granted = c.kits > 0 || c.grenades > 0;
    EXPECT_EQ(reward->gameObject()->activeSelf(), granted) << "no image without a grant";
    if (granted) {
      EXPECT_EQ(reward->sprite, c.health ? "ui/health" : "ui/grenade");
    }
    // The rows that offered nothing still have their item, while the others have lost it, hence
    // the test before destroying. The grenade count is cleared because the next case reuses the
    // same weapon.
    Leave();
    grenade->ammo = 0;
    if (item) world.Destroy(item.get());
    Run();
  }
}

TEST_F(PlayerYard, TwoKindsOverlappingKeepAnOfferEachAndTheLastOneIsNamed) {
  BuildYard();
  auto* kit = Item<HealthPickup>("Kit crate", 10, "Untagged", 2);
  auto* nades = Item<AmmoPickup>("Grenade crate", 11, "Untagged", 2);
  nades->weaponNumber = 11;
  Run(2);
  // Standing at 10.5, between the items at 10 and 11, the player touches both at once.
  StandAt(10.5f);
  EXPECT_TRUE(healthBtn->activeSelf());
  EXPECT_TRUE(grenadeBtn->activeSelf());
  // This field has room for one item and names the grenade crate, yet the health press below must
  // still take the kit. Each press therefore has to go by the offer of its own kind and not by
  // this field.
  EXPECT_EQ(ccc->toDestroyPickup.get(), nades->gameObject());

  ccc->HealthPickup();
  EXPECT_FALSE(healthBtn->activeSelf());
  EXPECT_TRUE(grenadeBtn->activeSelf()) << "the other button keeps its item";
  EXPECT_EQ(ccc->Offered(Offer::Grenade), nades->gameObject());
  Run();
  ccc->GrenadePickup();
  Run();
  EXPECT_EQ(ccc->totalMedicKitsAvailable, 1);
  EXPECT_EQ(Stored(GameConfiguration::KEY_GRENADE), 1);
  EXPECT_FALSE(grenadeBtn->activeSelf());
  EXPECT_EQ(ccc->toDestroyPickup.get(), nullptr);
  // No pick-up is left, so each press removed the item it granted.
  EXPECT_TRUE(world.FindObjectsOfType<game::PickupItem>().empty());
  (void)kit;
}

TEST_F(PlayerYard, LeavingAnItemHidesItsButtonAndTheOfferGoesWithIt) {
  BuildYard();
  Item<HealthPickup>("Kit crate", 10);
  Run(2);
  StandAt(10);
  ASSERT_TRUE(healthBtn->activeSelf());
  Leave();
  EXPECT_FALSE(healthBtn->activeSelf());
  // The handler is called directly, past the hidden button. The count staying at 0 shows that the
  // offer itself was withdrawn and not just the button.
  ccc->HealthPickup();
  EXPECT_EQ(ccc->totalMedicKitsAvailable, 0);
}

// ---- the medical kit ----

TEST_F(PlayerYard, ARefillFillsUpToTheHigherOfTheMaximumAndAHundred) {
  BuildYard();
  // The target is the larger of the maximum and 100, and the maximum is raised to match. A maximum
  // of 40 becomes 100 and the player is filled to 100, while 260 stays 260. With no kit neither
  // value moves.
  struct Case {
    const char* name;
    float maximum, hp;
    int kits;
    float after, afterMax;
    int kitsAfter;
  };
  const Case cases[] = {
      {"single play's 200", 200, 50, 2, 200, 200, 1},
      {"a health talent's 260", 260, 120, 3, 260, 260, 2},
      {"team mode's 40 rises", 40, 10, 2, 100, 100, 1},
      {"the last kit saves 0", 200, 50, 1, 200, 200, 0},
      {"no kit", 200, 50, 0, 50, 200, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    player->maximumHitPoints = c.maximum;
    player->hitPoints = c.hp;
    ccc->totalMedicKitsAvailable = c.kits;
    // The stock lives both in the controller and in the prefs. Both are set, so the row without a
    // kit also finds its 0 in the prefs.
    GameConfiguration::SetIntegerKeyValue(GameConfiguration::KEY_MEDIKIT, c.kits);
    // The flag is cleared by hand because only a refill that really starts may raise it again.
    input->injectHold = false;
    ccc->RefillPlayerHealth();
    EXPECT_EQ(input->injectHold, c.kits > 0);
    // While a kit is being used, the kit button and the grenade throw are both blocked, so a
    // second use cannot begin. Without a kit nothing starts and both stay available.
    EXPECT_EQ(game::kit::Interactable(medKit), c.kits == 0);
    EXPECT_EQ(grenadeThrow->activeSelf(), c.kits == 0);
    // The checks fall at 1.9, 2.1 and 3.2 seconds after the press: the heal and the spent kit come
    // between the first two, and the controls are back by the third.
    RunSeconds(1.9f);
    EXPECT_FLOAT_EQ(player->hitPoints, c.hp) << "not before 2 s";
    RunSeconds(0.2f);
    EXPECT_FLOAT_EQ(player->hitPoints, c.after);
    EXPECT_FLOAT_EQ(player->maximumHitPoints, c.afterMax);
    EXPECT_EQ(ccc->totalMedicKitsAvailable, c.kitsAfter);
    EXPECT_EQ(Stored(GameConfiguration::KEY_MEDIKIT), c.kitsAfter);
    RunSeconds(1.1f);
    EXPECT_TRUE(game::kit::Interactable(medKit));
    EXPECT_TRUE(grenadeThrow->activeSelf());
    RunSeconds(2);  // the injector's round trip
  }
}

TEST_F(PlayerYard, ARefillStandsStillWhilePausedAndHealsNoDeadPlayer) {
  BuildYard();
  player->maximumHitPoints = 200;
  player->hitPoints = 50;
  ccc->totalMedicKitsAvailable = 2;
  ccc->RefillPlayerHealth();
  // The frames go on for five seconds but game time stands still, so the 2 s wait of the refill
  // must not advance.
  eng::Time::setTimeScale(0);
  RunSeconds(5);
  EXPECT_FLOAT_EQ(player->hitPoints, 50);
  EXPECT_EQ(ccc->totalMedicKitsAvailable, 2);
  eng::Time::setTimeScale(1);
  RunSeconds(1);
  player->FailFlag = false;  // no failure panel: the match would freeze
  // With the 1 s already run, the next 1.2 s carry the wait past its 2 s. The player has 0.5 hit
  // points then, which is above zero but still counts as dead, so neither the heal nor the
  // spending of the kit may happen.
  player->hitPoints = 0.5f;  // dies before the kit takes
  RunSeconds(1.2f);
  EXPECT_FLOAT_EQ(player->hitPoints, 0.5f);
  EXPECT_EQ(ccc->totalMedicKitsAvailable, 2) << "a dead player keeps his kit";
}

TEST_F(PlayerYard, ANegativeStoredStockReadsAsNone) {
  // The value is stored before the level is built, because the controller takes its starting stock
  // from the prefs. The -4 must come out as 0.
  GameConfiguration::SetIntegerKeyValue(GameConfiguration::KEY_MEDIKIT, -4);
  BuildYard();
  EXPECT_EQ(ccc->totalMedicKitsAvailable, 0);
  EXPECT_EQ(ccc->medicKitButton.get(), medKit) << "taken from the pulse's object";
}

// ---- the flag ring ----

struct FlagYard : PlayerYard {
  GameObject* flag = nullptr;
  GameObject* marker = nullptr;
  GameObject* circle = nullptr;
  // Building is a separate call, so that a test can store its InfiniteMode value before the level
  // exists. The marker and the circle hang on the flag through its MinimapMarker, which lets a
  // capture hide all three.
  void BuildFlag() {
    BuildYard();
    flag = Zone("Flag", "Flag", 10);
    marker = world.CreateObject("Marker");
    circle = world.CreateObject("Circle");
    auto* marks = flag->AddComponent<game::MinimapMarker>();
    marks->marker = marker;
    marks->circle = circle;
    Run(2);
  }
};

TEST_F(FlagYard, AtHalfSpeedACaptureTakesTwoSecondsAndTheRingTurnsFromRedToGreen) {
  GameConfiguration::SetStringKeyValue("InfiniteMode", "No");
  BuildFlag();
  StandAt(10, 1);
  EXPECT_TRUE(ring->gameObject()->activeSelf());
  // The fill grows by 0.5 a second. After one second it is 0.5, and the ring shows 1 - 0.5 red and
  // 0.5 green.
  RunSeconds(1);
  EXPECT_NEAR(ccc->flagFill, 0.5f, 0.02f);
  EXPECT_NEAR(ring->color.r, 0.5f, 0.02f);
  EXPECT_NEAR(ring->color.g, 0.5f, 0.02f);
  EXPECT_NEAR(ring->fillAmount, 0.5f, 0.02f);
  // At 1.85 s the fill is about 0.93 and the flag still stands. The next 0.25 s take it past 1.
  RunSeconds(0.85f);
  EXPECT_TRUE(flag->activeSelf());
  RunSeconds(0.25f);
  EXPECT_FALSE(flag->activeSelf());
  EXPECT_FALSE(marker->activeSelf());
  EXPECT_FALSE(circle->activeSelf());
  EXPECT_FALSE(ring->gameObject()->activeSelf());
  EXPECT_EQ(ccc->flagFill, 0);
  EXPECT_EQ(ccc->flagsCaptured, 1);
  EXPECT_EQ(ccc->flagCapturedNumbers, 0) << "counted only in infinite mode";
}

TEST_F(FlagYard, LeavingBeforeTheCaptureStartsItAgainFromZero) {
  BuildFlag();
  StandAt(10, 1);
  // The fill is about 0.95 at this point, one short step from a capture.
  RunSeconds(1.9f);
  Leave();
  EXPECT_EQ(ccc->flagFill, 0);
  EXPECT_FALSE(ring->gameObject()->activeSelf());
  EXPECT_EQ(ring->color, eng::Color(1, 0, 0, 1));
  StandAt(10, 1);
  // From zero, 1.5 s give about 0.75. Had the earlier fill been kept, the flag would have fallen
  // after the first 0.1 s.
  RunSeconds(1.5f);
  EXPECT_TRUE(flag->activeSelf());
  EXPECT_LT(ccc->flagFill, 0.8f);
}

TEST_F(FlagYard, NoFillWhilePausedAndInfiniteModeCountsItsCaptures) {
  GameConfiguration::SetStringKeyValue("InfiniteMode", "Yes");
  BuildFlag();
  StandAt(10, 1);
  eng::Time::setTimeScale(0);
  // The fill is read after time has stopped and must be exactly equal later, because a paused
  // frame may not add even a small amount.
  float before = ccc->flagFill;
  RunSeconds(3);
  EXPECT_EQ(ccc->flagFill, before);
  EXPECT_TRUE(flag->activeSelf());
  eng::Time::setTimeScale(1);
  RunSeconds(2.2f);
  EXPECT_FALSE(flag->activeSelf());
  EXPECT_EQ(ccc->flagCapturedNumbers, 1);
  // This counter rises in both modes, while flagCapturedNumbers rises only when InfiniteMode is
  // Yes.
  EXPECT_EQ(ccc->flagsCaptured, 1);
}

TEST_F(FlagYard, AFillSpeedThatIsNotAPositiveNumberLogsOnceAndNeverCaptures) {
  eng::test::LogCapture log;
  BuildFlag();
  StandAt(10, 1);
  // NaN fails every comparison, so a check for zero or less would let it through. The speed has to
  // be tested for being greater than zero.
  for (float speed : {0.0f, -1.0f, std::numeric_limits<float>::quiet_NaN()}) {
    SCOPED_TRACE(speed);
    stat->flagFillImageSpeed = speed;
    RunSeconds(3);
    EXPECT_TRUE(flag->activeSelf());
    EXPECT_EQ(ccc->flagsCaptured, 0);
  }
  // The lines are counted over all three bad speeds together, so the message may appear once in
  // all and not once for each value or frame.
  int lines = 0;
  for (const std::string& l : log.Lines()) lines += l.find("flagFillImageSpeed") != l.npos;
  EXPECT_EQ(lines, 1);
}

// ---- doors, the destination and the gift box ----

TEST_F(PlayerYard, ADoorAndTheFinalDestinationActOnce) {
  BuildYard();
  GameObject* flowObj = world.CreateObject("GameController");
  auto* flow = flowObj->AddComponent<game::GameController>();
  GameObject* door = world.CreateObject("Door");
  door->tag = "Door";
  door->transform().setPosition({0, 0, 10});
  // The door is 0.2 thick and centred at 10, so its near face is at 9.9. The player touches it
  // from 9.4 and is clear of it at 8.
  door->AddComponent<eng::BoxCollider>()->size = {4, 3, 0.2f};
  auto* swing = door->AddComponent<eng::Animator>();
  // The animator starts switched off, and being switched on is the sign that the door opens.
  swing->SetEnabled(false);
  GameObject* goal = Zone("Goal", "FinalDestination", 20);
  Run(2);

  // Walk into the door.
  player->transform().setPosition({0, 0, 9.4f});
  Run(3);
  EXPECT_TRUE(swing->enabled());
  EXPECT_EQ(door->tag, "Untagged");
  // It is switched off again by hand, so a second reaction to the door would be visible. The same
  // is done with levelComplete further down.
  swing->SetEnabled(false);
  player->transform().setPosition({0, 0, 8});
  Run(3);
  player->transform().setPosition({0, 0, 9.4f});
  Run(3);
  EXPECT_FALSE(swing->enabled()) << "a door reacts once";

  StandAt(20);
  EXPECT_TRUE(flow->levelComplete);
  EXPECT_EQ(goal->tag, "Untagged");
  flow->levelComplete = false;
  Leave();
  StandAt(20);
  EXPECT_FALSE(flow->levelComplete) << "the destination fires once";
}

TEST_F(PlayerYard, TheGiftBoxShowsItsPanelAndHidingTheBoxesClosesIt) {
  BuildYard();
  GameObject* box = Zone("Gift", "WeaponGift", 10);
  // GiftBoxesState acts on this list, so the box has to be in it to be hidden.
  stat->giftBoxes = {box};
  Run(2);
  StandAt(10);
  EXPECT_TRUE(giftPanel->activeSelf());
  // The player does not move. The panel can only close because hiding the box counts as leaving
  // it.
  stat->GiftBoxesState(false);
  Run(2);
  EXPECT_FALSE(giftPanel->activeSelf()) << "the hidden box's exit reaches the player";
}

// ---- weapons ----

TEST_F(PlayerYard, ALockedChoiceKeepsTheWeaponAndOnlyAShownPanelCloses) {
  BuildYard();
  GameObject* pistolObj = world.CreateObject("Pistol", &weapons->transform());
  auto* pistol = pistolObj->AddComponent<game::WeaponBehavior>();
  pistol->weaponNumber = 2;
  // The weapon exists but is not carried, so whether a switch is allowed rests on the stored
  // "Pistol" key.
  pistol->haveWeapon = false;
  weapons->weaponOrder[2] = pistolObj;
  RunSeconds(2.5f);
  struct Step {
    const char* what;
    bool panelBefore;
    int choice;
    int gunAfter;
  };
  // The order of the steps matters: the first needs the pistol not yet owned, and the last stores
  // the ownership that then stays.
  const Step steps[] = {
      {"a locked pistol from the open panel", true, 2, 1},
      {"the HUD counter's 8 with the panel closed", false, 8, 1},
      {"a pistol bought in this match's shop", true, 2, 2},
  };
  eng::Prefs::DeleteKey("Pistol");
  game::WeaponsData::contentDir = std::string(STRIKELINE_SOURCE_DIR_PATH) + "/content";
  game::WeaponsData::Reset();
  for (const Step& s : steps) {
    SCOPED_TRACE(s.what);
    // Bought, not yet carried: the store's ownership lets the switch through.
    if (s.gunAfter == 2) GameConfiguration::SetIntegerKeyValue("Pistol", 1);
    // WeaponSelectionPanel toggles the panel, so it is called only when the present state differs
    // from the one the step wants.
    if (s.panelBefore != stat->isClick) stat->WeaponSelectionPanel();
    ccc->SwitchUnlockedWeapons(s.choice);
    EXPECT_EQ(ccc->CrntGun, s.gunAfter);
    // In the second step the panel was closed from the start. A toggle without a check would open
    // it, so closing must depend on the panel being shown.
    EXPECT_FALSE(weaponPanel->activeSelf());
    EXPECT_FALSE(stat->isClick);
    // CrntGun changes at once, but the weapon in hand follows only after the switch has played.
    RunSeconds(1.5f);
    EXPECT_EQ(weapons->currentWeapon, s.gunAfter);
  }
  eng::Prefs::DeleteKey("Pistol");
}

// ---- bad input ----

TEST_F(PlayerYard, ATouchTagWithoutItsComponentIsLoggedOnceAndIgnored) {
  BuildYard();
  eng::test::LogCapture log;
  for (const char* tag : {"pickuphealthkit", "pickupcoins", "pickupbullets"}) {
    SCOPED_TRACE(tag);
    // The log is emptied for each tag, so the count below belongs to this object alone.
    log.Clear();
    GameObject* bare = Zone("Bare", tag, 10);
    Run(2);
    // Two visits may give only one line, so the controller has to remember that it has already
    // reported this object.
    for (int visit = 0; visit < 2; ++visit) {
      StandAt(10);
      Leave();
    }
    // An item that cannot be read is left in place and not consumed.
    EXPECT_FALSE(bare->destroyPending());
    int lines = 0;
    for (const std::string& l : log.Lines()) lines += l.find("\"Bare\"") != l.npos;
    EXPECT_EQ(lines, 1);
    world.Destroy(bare);
    Run();
  }
}

TEST_F(PlayerYard, AnAmmoItemForAWeaponThePlayerLacksWarnsAndOffersNothing) {
  BuildYard();
  eng::test::LogCapture log;
  auto* stray = Item<AmmoPickup>("Stray", 10);
  stray->weaponNumber = 42;
  Run(2);
  StandAt(10);
  EXPECT_FALSE(grenadeBtn->activeSelf());
  EXPECT_EQ(log.LinesAt("warning").size(), 1u);
  // The press bypasses the hidden button. The -1 below means that nothing was written, not even a
  // zero.
  ccc->GrenadePickup();
  EXPECT_EQ(Stored(GameConfiguration::KEY_GRENADE), -1);
}

}  // namespace
}  // namespace player_test
