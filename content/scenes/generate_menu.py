#!/usr/bin/env python3
"""Writes MainMenu.scene.json next to this script (the Training scene is its own file).

The menu is many panels of the same few parts (titled backdrops, buttons, dialogs), so it is
generated rather than typed. Canvas units: the 1920x1080 reference, top left origin. Every
control is at least 144 units on each side (96 px in a 1280x720 window) and every text at
least 36 units (24 px there). Panels from prefab files replace the stand-ins when those
files exist. Run it after changing it and commit the scenes.
"""
import json
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "tools",
                                "uigen"))
import shop_panels  # noqa: E402

import settings_panels  # noqa: E402
import talents_panel  # noqa: E402
from widgets import BLUE, button, call, fill, image, label, rt, text  # noqa: E402

HERE = os.path.dirname(os.path.abspath(__file__))
PREFABS = os.path.join(HERE, "..", "prefabs")

ORANGE, RED, GREEN, DARK = "#e07a1f", "#5a2c2c", "#2f6b3a", "#0b1320"


def has_prefab(name):
    return os.path.isfile(os.path.join(PREFABS, name + ".prefab.json"))


MENU = "Menu"


def menu(method, arg=None):
    return call(MENU, "MainMenuController", method, arg)


def panel(name, title, children, active=False, backdrop="#0b1320f0", comps=None):
    kids = [{"name": "Backdrop", "components": [fill(), image(backdrop)]}]
    if title:
        kids.append(label("Title", title, 300, 20, 1320, 130, size=84))
    o = {"name": name, "components": [fill()] + (comps or []), "children": kids + children}
    if not active:
        o["active"] = False
    return o


def dialog(name, title, body, buttons, w=1100, h=620, active=False, comps=None):
    """A dimmed screen with a box: buttons sit in the box, so a NO button's grandparent is
    the dialog (what OnAllNoButtonClick hides)."""
    x, y = (1920 - w) // 2, (1080 - h) // 2
    box = {"name": "Box", "components": [rt(x, y, w, h), image("#1f2a36")],
           "children": [label("Title", title, 40, 30, w - 80, 110, size=64)] +
           ([label("Body", body, 60, 150, w - 120, h - 360, size=40)] if body else []) + buttons}
    o = {"name": name, "components": [fill()] + (comps or []),
         "children": [{"name": "Dim", "components": [fill(), image("#000000c0")]}, box]}
    if not active:
        o["active"] = False
    return o


def titled(name, title, path, extra=None):
    bk = button("Back", "BACK", 60, 900, 320, 144, [menu("HidePanel", {"ref": path})], color=RED,
                cancel=True)
    return panel(name, title, [bk] + (extra or []))


def main_panel():
    p = "Canvas/MainPanel"
    cols, rows = [700, 1090, 1480], [330, 500, 670, 840]
    grid = [
        ("Squad", "SQUAD", [menu("OnTeamSelectionBtnClick")]),
        ("Talents", "TALENTS", [menu("OnTalentsBtnClick")]),
        ("Shop", "SHOP", [menu("OnShopBtnClick")]),
        ("Profile", "PROFILE", [menu("OnButtonClicked", "UserProfile")]),
        ("Settings", "SETTINGS", [menu("OnButtonClicked", "Setting")]),
        ("DailyReward", "DAILY REWARD", [menu("OpenDailyRewardDialogue")]),
        ("MoreGames", "MORE GAMES", [menu("OnButtonClicked", "More")]),
        ("Privacy", "PRIVACY", [menu("OnButtonClicked", "PrivacyPolicy")]),
        ("Intro", "INTRO", [call(MENU, "StartGame", "Game")]),
        ("Rate", "RATE", [menu("ShowPanel", {"ref": settings_panels.RATE})]),
    ]
    kids = [
        label("Title", "STRIKELINE", 300, 150, 1000, 150, size=120, align=3),
        button("Play", "PLAY", 120, 330, 500, 320, [menu("OnStartBtnClick")], color=ORANGE,
               size=80),
        button("Exit", "EXIT", 120, 840, 500, 150, [menu("OnButtonClicked", "Exit")], color=RED),
    ]
    for i, (name, cap, on) in enumerate(grid):
        kids.append(button(name, cap, cols[i % 3], rows[i // 3], 370, 150, on, size=40))
    kids.append(settings_panels.profile_summary())
    return panel("MainPanel", None, kids, active=True, backdrop="#00000000")


def mode_panel():
    mode = "Canvas/ModePanel"
    selection = {"MainMenuPanel": {"ref": "Canvas/MainPanel"},
                 "LevelSelectionPanel": {"ref": "Canvas/LevelPanel"},
                 "ItemSelectionPanel": {"ref": "Canvas/WeaponScreen/WeaponPanel"},
                 "onShowGunSelection": [menu("ShowItemSelectionPanel", True)]}
    if has_prefab("MenuModePanel"):
        # The play mode is the menu's to store; the mode panel then opens the mission list.
        return {"prefab": "MenuModePanel", "name": "ModePanel", "active": False, "overrides": {
            "ModeSelection": selection,
            "Missions": {"Button": {"onClick": [
                menu("ModeSelection", 0), call(mode, "ModeSelection", "ShowLevelSelection")]}},
            "TeamMatch": {"Button": {"onClick": [
                menu("ModeSelection", 1), call(mode, "ModeSelection", "ShowLevelSelection")]}}}}

    def modes(method):
        return call(mode, "ModeSelection", method)
    return panel("ModePanel", "CHOOSE A MODE", [
        button("Missions", "MISSIONS", 200, 360, 480, 300,
               [menu("ModeSelection", 0), modes("ShowLevelSelection")], color=ORANGE, size=56),
        button("TeamMatch", "TEAM MATCH", 720, 360, 480, 300,
               [menu("ModeSelection", 1), modes("ShowLevelSelection")], color=ORANGE, size=56),
        button("Endless", "ENDLESS", 1240, 360, 480, 300, [modes("ShowGunSelection")],
               color=ORANGE, size=56),
        button("Back", "BACK", 60, 900, 320, 144, [menu("GoToMenu")], color=RED, cancel=True),
    ], comps=[dict({"type": "ModeSelection"}, **selection)])


def level_panel():
    p = "Canvas/LevelPanel"
    if has_prefab("MenuLevelPanel"):
        return {"prefab": "MenuLevelPanel", "name": "LevelPanel", "active": False, "overrides": {
            "NewLevelSelection": {
                "GunSelection": {"ref": "Canvas/WeaponScreen/WeaponPanel"},
                "counterScreen": {"ref": "Canvas/CountdownPanel"},
                "RewardPanel": {"ref": "Canvas/RewardPanel"},
                "MainMenuPanel": {"ref": "Canvas/MainPanel"},
                "modeSelectionPanel": {"ref": "Canvas/ModePanel"},
                "onShowGunSelection": [menu("ShowItemSelectionPanel", True)]},
            "Training": {"LevelManager": {
                "modeSelectionPanel": {"ref": "Canvas/ModePanel"},
                "ItemSelectionPanel": {"ref": "Canvas/WeaponScreen/WeaponPanel"},
                "onShowItemSelection": [menu("ShowItemSelectionPanel", True)]}}}}
    return panel("LevelPanel", "MISSIONS", [
        button("Training", "TRAINING", 200, 360, 480, 200, [menu("ChooseTraining", True)]),
        button("FindMatch", "FIND MATCH", 720, 360, 480, 200,
               [menu("ShowPanel", {"ref": "Canvas/CountdownPanel"}),
                menu("HidePanel", {"ref": p})]),
        button("Next", "NEXT", 1540, 900, 320, 144,
               [menu("ShowItemSelectionPanel", True), menu("HidePanel", {"ref": p})],
               color=ORANGE),
        button("Back", "BACK", 60, 900, 320, 144,
               [menu("HidePanel", {"ref": p}),
                menu("ShowPanel", {"ref": "Canvas/ModePanel"})], color=RED, cancel=True),
    ])


def countdown_panels():
    versus = has_prefab("VersusIntro")
    sprites = (["ui/menu/count_3", "ui/menu/count_2", "ui/menu/count_1", "ui/menu/count_go"]
               if versus else ["ui/pictures/rounded"] * 4)
    count = panel("CountdownPanel", "FINDING PLAYERS", [
        {"name": "Counter", "components": [rt(810, 390, 300, 300), image("#ffffff")]}],
        comps=[{"type": "CountDownMM", "counter": {"ref": "Canvas/CountdownPanel/Counter"},
                "countingSprites": sprites,
                "waitingScreen": {"ref": "Canvas/VersusIntro" if versus else "Canvas/LineupPanel"}}])
    if versus:
        # Line-ups, the spoken count and the versus card, then on to the weapons.
        return [count, {"prefab": "VersusIntro", "name": "VersusIntro", "active": False,
                        "overrides": {"Versus": {"versusScreenScript": {"onFinished": [
                            menu("ShowItemSelectionPanel", True)]}}}}]
    lineup = panel("LineupPanel", "LINE-UPS", [
        button("Next", "NEXT", 1540, 900, 320, 144,
               [menu("ShowItemSelectionPanel", True),
                menu("HidePanel", {"ref": "Canvas/LineupPanel"})], color=ORANGE)])
    return [count, lineup]


def daily_panel():
    path = "Canvas/DailyRewardPanel"
    days = []
    units = ["Cash", "Cash", "TotalGernades", "Cash", "TotalMedicKits", "Cash", "Cash"]
    amounts = [100, 200, 1, 300, 1, 500, 1000]
    for i in range(7):
        days.append({"name": "Day%d" % (i + 1),
                     "components": [rt(40 + i * 220, 150, 200, 250), image("#2c4a5a")],
                     "children": [
                         {"name": "Today", "active": False,
                          "components": [fill(), image("#e07a1f")]},
                         {"name": "Label", "components": [fill(), text("DAY %d" % (i + 1), 36)]}]})
    buttons = [
        button("Claim", "CLAIM", 380, 440, 420, 150,
               [call(MENU, "DailyRewards", "Claim")], color=GREEN),
        button("Close", "CLOSE", 1000, 440, 320, 150,
               [menu("OnAllNoButtonClick", {"ref": path + "/Box/Close"})], color=RED,
               cancel=True),
        label("Status", "", 40, 410, 300, 100, size=36),
    ]
    d = dialog("DailyRewardPanel", "DAILY REWARD", None, days + buttons, w=1640, h=640)
    comp = {"type": "DailyRewards", "units": units, "amounts": amounts,
            "dialog": {"ref": path},
            "dayLabels": [{"ref": "%s/Box/Day%d/Label" % (path, i + 1)} for i in range(7)],
            "dayMarks": [{"ref": "%s/Box/Day%d/Today" % (path, i + 1)} for i in range(7)],
            "claimButton": {"ref": path + "/Box/Claim"},
            "status": {"ref": path + "/Box/Status"}}
    return d, comp


def loading_screen():
    return {"name": "LoadingScreen", "active": False, "components": [fill()], "children": [
        {"name": "Backdrop", "components": [fill(), image(DARK)]},
        {"prefab": "FrontendLoadingScreen", "name": "Loader",
         "overrides": {"LoadingScene": {"isGamePlay": True}}}]}


def top_bar():
    exit_path = "TopBar/ExitPanel"
    yes = button("Yes", "YES", 220, 400, 300, 150, [call("TopBar", "TopBarGameplay", "OnExitYes")],
                 color=RED)
    no = button("No", "NO", 580, 400, 300, 150, [call("TopBar", "TopBarGameplay", "OnExitNO")],
                cancel=True)
    dlg = dialog("ExitPanel", "QUIT STRIKELINE?", "Your progress is saved.", [yes, no])
    return {"name": "TopBar", "components": [
        {"type": "Canvas", "sortingOrder": 20},
        {"type": "TopBarGameplay", "_TextCoinsTOtal": {"ref": "TopBar/Coins/Amount"},
         "_UIRoot": {"ref": "Canvas"}, "_ExitPanel": {"ref": exit_path},
         "_ExitBtn": {"ref": "TopBar/ExitButton"}}],
        "children": [
            # The top left corner: clear of the match's controls and the mission tabs' centres.
            button("ExitButton", "X", 0, 0, 144, 144,
                   [call("TopBar", "TopBarGameplay", "ExitBtnClick")], color=RED, size=64),
            {"name": "Coins",
             "components": [rt(160, 24, 250, 72), image("#000000a0", raycastTarget=False)],
             "children": [{"name": "Amount",
                           "components": [fill(), text("0", 40, 4, "#ffd54f")]}]},
            dlg]}


def main_menu():
    daily, daily_comp = daily_panel()
    exit_dialog = dialog("ExitPanel", "EXIT", "Leave the game?", [
        button("Yes", "YES", 220, 400, 300, 150, [menu("OnButtonClicked", "GameExit")],
               color=RED),
        button("No", "NO", 580, 400, 300, 150,
               [menu("OnAllNoButtonClick", {"ref": "Canvas/ExitPanel/Box/No"})], cancel=True)])
    reward = dialog("RewardPanel", "REWARD", "Coins added to your balance.", [
        button("Ok", "OK", 400, 400, 300, 150, [menu("AwardPanelFalse")], cancel=True)])
    privacy = dialog("PrivacyNotice", "PRIVACY", "Strikeline keeps your progress on this device "
                     "only and sends nothing anywhere.", [
                         button("Read", "READ", 200, 400, 340, 150,
                                [call("Canvas/PrivacyNotice", "NewPrivacyPolicy",
                                      "OpenPrivacyLink")]),
                         button("Ok", "OK", 560, 400, 340, 150,
                                [call("Canvas/PrivacyNotice", "NewPrivacyPolicy", "Close")],
                                color=GREEN, cancel=True)],
                     active=True, comps=[{"type": "NewPrivacyPolicy"}])
    canvas_children = [
        {"name": "Backdrop", "components": [fill(), image("#ffffff", "ui/frontend/menu_backdrop")]},
        main_panel(), mode_panel(), level_panel(), shop_panels.weapon_screen(),
        shop_panels.shop_panel(), shop_panels.squad_panel(menu),
        *talents_panel.objects(),
        settings_panels.profile_panel(),
        settings_panels.rate_panel(),
    ] + countdown_panels()
    canvas_children += [reward, privacy, daily, exit_dialog, loading_screen()]

    controller = {
        "type": "MainMenuController", "playBtnClip": "button_next", "flagClip": "flag_select",
        "LoadingScreenObj": {"ref": "Canvas/LoadingScreen"},
        "Modes": [{"ref": "Canvas/WeaponScreen/WeaponPanel/Mode0"},
                  {"ref": "Canvas/WeaponScreen/WeaponPanel/Mode1"}]}
    for field, path in [("MainMenuPanel", "MainPanel"), ("modeSelectionPanel", "ModePanel"),
                        ("LevelSelectionPanel", "LevelPanel"),
                        ("ItemSelectionPanel", "WeaponScreen/WeaponPanel"),
                        ("gunMedicSelectionPanel", "ShopPanel"),
                        ("teamSelectionPanel", "SquadPanel"), ("talentsPanel", "TalentsPanel"),
                        ("userProfilePanel", "ProfilePanel"),
                        ("exitPanel", "ExitPanel"), ("dailyRewardPanel", "DailyRewardPanel"),
                        ("RewardPanel", "RewardPanel")]:
        controller[field] = {"ref": "Canvas/" + path}
    controller["settingPanel"] = {"ref": settings_panels.SETTINGS_PANEL}

    splash = json.load(open(os.path.join(HERE, "Splash.scene.json")))
    keep = [o for o in splash["objects"] if o["name"] in ("GameConfiguration", "ZarvoSoundManager")]
    objects = keep + [
        {"name": "Main Camera", "tag": "MainCamera",
         "components": [{"type": "Camera", "clearFlags": 2, "backgroundColor": DARK},
                        {"type": "AudioListener"}]},
        {"name": MENU, "components": [
            controller, {"type": "StartGame"},
            {"type": "MainMenuUIHandler", "ref_UserProfileInfo": {"ref": MENU}},
            settings_panels.profile_component("Canvas/DailyRewardPanel"),
            daily_comp]},
        {"name": "Canvas", "components": [{"type": "Canvas"}], "children": canvas_children},
        settings_panels.settings_root(),
        top_bar(),
        shop_panels.preview_stage([{"ref": "Canvas/Backdrop"}]),
    ]
    return {"format": "strikeline-scene", "version": 1,
            "comment": "The main menu (written by generate_menu.py): panels switched by "
                       "MainMenuController, the top bar, daily rewards and the privacy notice. "
                       "Carries the configuration and sound manager so it plays on its own.",
            "objects": objects}


def main():
    for name, scene in [("MainMenu", main_menu())]:
        with open(os.path.join(HERE, name + ".scene.json"), "w") as f:
            json.dump(scene, f, indent=2)
            f.write("\n")


if __name__ == "__main__":
    main()
