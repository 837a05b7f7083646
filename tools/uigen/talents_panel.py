"""The menu's talents screen and the message box it reports to, as scene objects for
content/scenes/generate_menu.py (objects() goes into the menu canvas).

Six tiles in two rows with the combat value, the upgrade count, the next price and UPGRADE
beside them; the result popup closes on a tap anywhere, Esc or B. Tile titles and pictures
come from content/data/talents.json, the data file the screen itself reads. Canvas units of
the 1920x1080 reference, top left origin: controls at least 144 units a side, texts at least
36 (24 px at 1280x720).
"""
import json
import os

from widgets import button, call, fill, image, label, ref, rt

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
DATA = os.path.join(ROOT, "content", "data", "talents.json")

PANEL = "Canvas/TalentsPanel"
POPUP = PANEL + "/UnlockedPopup"
MESSAGE = "Canvas/MessagePopup"
MENU = "Menu"
ORANGE, BLUE, RED, GOLD, TILE = "#e07a1f", "#2c4a5a", "#5a2c2c", "#ffd54f", "#1f2a36"


def talents():
    with open(DATA) as f:
        return json.load(f)["tiles"]


TILE_W, TILE_H = 300, 300
COLS, ROWS = [120, 450, 780], [180, 510]


def tile(i, t):
    x, y = COLS[i % 3], ROWS[i // 3]
    return {"name": "Tile%d" % i, "components": [rt(x, y, TILE_W, TILE_H), image(TILE)],
            "children": [
                {"name": "Picture",
                 "components": [rt(70, 16, 160, 160), image("#ffffff", t["itemsUnlockedSprite"])]},
                label("Name", t["itemsUnlockedNames"], 0, 182, TILE_W, 56, size=36),
                label("Level", "Lvl 0", 0, 236, TILE_W, 56, size=36, color=GOLD),
                # Over the picture only: the title stays readable while locked.
                {"name": "Lock", "components": [rt(60, 6, 180, 180),
                                                image("#ffffff", "ui/talents/locked")]},
                {"name": "Highlight", "active": False,
                 "components": [fill(), image("#ffffff", "ui/talents/highlight", hits=False)]}]}


def result_popup():
    """The whole screen is its button: the next press anywhere hides it."""
    box_x, box_y, w, h = 460, 140, 1000, 800
    t = lambda name, s, x, y, bw, bh, size=40, color="#ffffff": label(name, s, x, y, bw, bh, size,
                                                                        color=color)
    box = {"name": "Box", "components": [rt(box_x, box_y, w, h), image("#1f2a36")], "children": [
        t("Title", "", 40, 20, w - 80, 90, size=64, color=GOLD),
        {"name": "Picture", "components": [rt((w - 345) // 2, 120, 345, 345),
                                           image("#ffffff", "ui/talents/health")]},
        t("Item", "", 40, 470, w - 80, 60, size=44),
        t("Message", "", 40, 530, w - 80, 60, size=36),
        t("LevelHeading", "LEVEL", 40, 600, 280, 50, size=36, color="#a0b4c8"),
        t("CurrentLevel", "", 40, 650, 120, 60, size=44),
        t("LevelArrow", ">", 160, 650, 40, 60, size=44, color="#a0b4c8"),
        t("NextLevel", "", 200, 650, 120, 60, size=44, color=GOLD),
        t("ValueHeading", "EFFECT", 360, 600, 280, 50, size=36, color="#a0b4c8"),
        t("CurrentValue", "", 360, 650, 120, 60, size=44),
        t("ValueArrow", ">", 480, 650, 40, 60, size=44, color="#a0b4c8"),
        t("NextValue", "", 520, 650, 120, 60, size=44, color=GOLD),
        t("CombatHeading", "COMBAT", 680, 600, 280, 50, size=36, color="#a0b4c8"),
        t("CurrentCombat", "", 680, 650, 120, 60, size=44),
        t("CombatArrow", ">", 800, 650, 40, 60, size=44, color="#a0b4c8"),
        t("NextCombat", "", 840, 650, 120, 60, size=44, color=GOLD),
        t("Hint", "TAP TO CONTINUE", 40, 720, w - 80, 60, size=36, color="#a0b4c8")]}
    return {"name": "UnlockedPopup", "active": False,
            "components": [fill(), image("#000000c8"),
                           {"type": "Button", "cancel": True,
                            "onClick": [call(PANEL, "TalentsManager", "UnlockedPopupDisable")]}],
            "children": [box]}


def talents_panel():
    tiles = talents()
    info_x, info_w = 1140, 720
    kids = [
        {"name": "Backdrop", "components": [fill(), image("#0b1320ff")]},
        label("Title", "TALENTS", 300, 20, 1320, 130, size=84),
    ] + [tile(i, t) for i, t in enumerate(tiles)] + [
        label("CombatHeading", "COMBAT VALUE", info_x, 180, info_w, 60, size=40, color="#a0b4c8"),
        label("CombatValue", "0", info_x, 240, info_w, 100, size=72, color=GOLD),
        label("Upgraded", "Upgraded  0  times", info_x, 370, info_w, 70, size=44),
        label("PriceHeading", "NEXT UPGRADE", info_x, 470, info_w, 60, size=40, color="#a0b4c8"),
        label("Price", "", info_x, 530, info_w, 90, size=64, color=GOLD),
        label("CoinsHeading", "YOUR COINS", info_x, 640, 360, 70, size=40, color="#a0b4c8"),
        label("Coins", "0", info_x + 360, 640, 360, 70, size=44, color=GOLD),
        button("Upgrade", "UPGRADE", 1275, 760, 450, 170,
               [call(PANEL, "TalentsManager", "UpgradeBtnClick")], color=ORANGE, size=56),
        button("Back", "BACK", 60, 900, 320, 144,
               [call(MENU, "MainMenuController", "HidePanel", ref(PANEL))], color=RED,
               cancel=True),
        result_popup(),
    ]
    p = PANEL + "/"
    manager = {
        "type": "TalentsManager", "dataFile": "data/talents.json", "audioClip": "spin_tick",
        "audioSource": ref(PANEL),
        "itemsList": [{"itemsUnlockedText": ref("%sTile%d/Name" % (p, i)),
                       "itemsLvlText": ref("%sTile%d/Level" % (p, i)),
                       "highlightImages": ref("%sTile%d/Highlight" % (p, i)),
                       "itemsLockedImages": ref("%sTile%d/Lock" % (p, i))}
                      for i in range(len(tiles))],
        "upgradePriceText": ref(p + "Price"), "upgradeValue": ref(p + "Upgraded"),
        "mainCombatValue": ref(p + "CombatValue"), "_TextCoinsTotal": ref(p + "Coins"),
        "upgradeBtn": ref(p + "Upgrade"), "unlockedPopup": ref(POPUP),
        "popupTitle": ref(POPUP + "/Box/Title"), "popupMsg": ref(POPUP + "/Box/Message"),
        "popupItem": ref(POPUP + "/Box/Item"),
        "popupItemCuurentValue": ref(POPUP + "/Box/CurrentValue"),
        "popupItemNextValue": ref(POPUP + "/Box/NextValue"),
        "popupCurrentCombatValue": ref(POPUP + "/Box/CurrentCombat"),
        "popupNextCombatValue": ref(POPUP + "/Box/NextCombat"),
        "popupCurrentLvl": ref(POPUP + "/Box/CurrentLevel"),
        "popupNextLvl": ref(POPUP + "/Box/NextLevel"),
        "popupUnlock": ref(POPUP + "/Box/Picture")}
    return {"name": "TalentsPanel", "active": False,
            "components": [fill(), manager, {"type": "AudioSource", "playOnAwake": False}],
            "children": kids}


def message_popup():
    """Stays active so its component registers; the dialog under it shows the messages."""
    w, h = 1100, 560
    x, y = (1920 - w) // 2, (1080 - h) // 2
    box = {"name": "Box", "components": [rt(x, y, w, h), image("#1f2a36")], "children": [
        label("Title", "", 40, 30, w - 80, 110, size=64, color=GOLD),
        label("Message", "", 60, 160, w - 120, 160, size=44),
        button("Ok", "OK", (w - 320) // 2, 360, 320, 150,
               [call(MESSAGE, "GenericPopup", "Close")], cancel=True)]}
    dialog = {"name": "Dialog", "active": False, "components": [fill()], "children": [
        {"name": "Dim", "components": [fill(), image("#000000c0")]}, box]}
    return {"name": "MessagePopup",
            "components": [fill(), {"type": "GenericPopup", "popup": ref(MESSAGE + "/Dialog"),
                                    "title": ref(MESSAGE + "/Dialog/Box/Title"),
                                    "message": ref(MESSAGE + "/Dialog/Box/Message")}],
            "children": [dialog]}


def objects():
    return [talents_panel(), message_popup()]
