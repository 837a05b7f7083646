#!/usr/bin/env python3
"""Writes the menu panels of the mode and mission screens and the team-match intro as prefabs
(content/prefabs/Menu{Mode,Level,Training,Team}Panel and VersusIntro .prefab.json).

    python3 tools/uigen/prefabs.py

The panels are regular grids of tiles, cards and slots, so they are laid out here rather
than by hand; run it after changing it (or the name pools of pictures.py) and commit the
result. Units are those of the 1920x1080 canvas: at 1280x720 every control is at least 144
units (96 px) on its short side and every text at least 36 units (24 px).
"""
import json
import os

from widgets import call, ref

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
PREFABS = os.path.join(ROOT, "content", "prefabs")
NAMES = os.path.join(ROOT, "content", "ui", "avatars", "names.json")

ENVIRONMENTS = ["ARENA", "DOCKS", "DESERT", "FOREST", "OUTPOST"]
THRESHOLDS = [0, 4, 8, 12, 16]  # played levels (sum of completion values) that open each
LEVELS = 20
TRAINING_LEVELS = 10
TEAM_SLOTS = 4
OPPONENT_SLOTS = 4
BACKDROP = "#0b1320f0"
WHITE = "#ffffff"
CLEAR = "#ffffff00"  # a hit area that draws nothing


def stretch():
    return {"type": "RectTransform", "anchorMin": [0, 0], "anchorMax": [1, 1], "pivot": [0.5, 0.5],
            "anchoredPosition": [0, 0], "sizeDelta": [0, 0]}


def centred(x, y, w, h):
    """A rectangle of w x h whose centre is (x, y) from the parent's centre (+y down)."""
    return {"type": "RectTransform", "anchorMin": [0.5, 0.5], "anchorMax": [0.5, 0.5],
            "pivot": [0.5, 0.5], "anchoredPosition": [x, y], "sizeDelta": [w, h]}


def band(y0, y1):
    """A full-width strip of its parent from fraction y0 to y1 of its height."""
    return {"type": "RectTransform", "anchorMin": [0, y0], "anchorMax": [1, y1], "pivot": [0.5, 0.5],
            "anchoredPosition": [0, 0], "sizeDelta": [0, 0]}


def image(sprite=None, color=None, hits=False):
    c = {"type": "Image", "raycastTarget": hits}
    if sprite:
        c["sprite"] = sprite
    if color:
        c["color"] = color
    return c


def text(value, size, align=4, color=WHITE):
    return {"type": "Text", "text": value, "fontSize": size, "alignment": align, "color": color,
            "wrap": False}


def label(name, value, size, rect=None, align=4, color=WHITE):
    return {"name": name, "components": [rect or stretch(), text(value, size, align, color)]}


def button(name, rect, on_click, caption=None, sprite=None, color="#24486e", size=40, children=()):
    comps = [rect, image(sprite, color if not sprite else None, hits=True),
             {"type": "Button", "onClick": on_click}]
    kids = list(children)
    if caption:
        kids.append(label("Label", caption, size))
    return {"name": name, "components": comps, "children": kids}


def panel(name, components, children, backdrop=BACKDROP):
    comps = [stretch()]
    if backdrop:
        comps.append(image(color=backdrop, hits=True))  # takes taps meant for what lies beneath
    return {"format": "strikeline-prefab", "version": 1,
            "root": {"name": name, "components": comps + components, "children": children}}


def write(name, prefab):
    with open(os.path.join(PREFABS, name + ".prefab.json"), "w") as f:
        json.dump(prefab, f, indent=1)
        f.write("\n")


# ---- mode panel ----

def mode_panel():
    root = "ModePanel"
    cards = []
    for i, (name, caption, pic, method) in enumerate([
            ("Missions", "MISSIONS", "mode_missions", "ShowLevelSelection"),
            ("TeamMatch", "TEAM MATCH", "mode_team", "ShowLevelSelection"),
            ("Endless", "ENDLESS", "mode_endless", "ShowGunSelection")]):
        cards.append(button(name, centred(-560 + i * 560, -20, 480, 270),
                            [call(root, "ModeSelection", method)], sprite="ui/menu/" + pic,
                            children=[{"name": "Caption", "components": [
                                {"type": "RectTransform", "anchorMin": [0, 1], "anchorMax": [1, 1],
                                 "pivot": [0.5, 0], "anchoredPosition": [0, 8], "sizeDelta": [0, 64]},
                                text(caption, 44)]}]))
    children = [label("Title", "CHOOSE A MODE", 56, centred(0, -330, 1200, 90))] + cards + [
        button("Back", centred(-760, 420, 320, 144), [call(root, "ModeSelection", "GoToMenu")], "BACK")]
    return panel(root, [{"type": "ModeSelection"}], children)


# ---- mission screen ----

def tile(i):
    # Five columns of 360, four rows of 144.
    col, row = i % 5, i // 5
    x, y = -744 + col * 372, -186 + row * 156
    icon = lambda name, pic, active: {
        "name": name, "active": active,
        "components": [{"type": "RectTransform", "anchorMin": [0, 1], "anchorMax": [0, 1],
                        "pivot": [0, 1], "anchoredPosition": [22, -10], "sizeDelta": [60, 60]},
                       image("ui/menu/" + pic)]}
    return {
        "name": "Level %d" % (i + 1),
        "components": [centred(x, y, 360, 144), image(color=CLEAR, hits=True),
                       {"type": "Button",
                        "onClick": [call("LevelPanel", "NewLevelSelection", "LevelClicked", i)]}],
        "children": [
            # First child: the tile's face, its picture showing the lock state.
            {"name": "Face", "components": [stretch(), image("ui/menu/tile_open")]},
            {"name": "Glow", "active": False,
             "components": [centred(0, 0, 400, 184), image("ui/menu/tile_glow")]},
            label("Heading", "Play This Mission", 36, band(0.06, 0.46)),
            label("Number", "LEVEL %d" % (i + 1), 40, band(0.5, 0.94)),
            icon("Lock", "lock", False),
            icon("Unlock", "unlock", True),
        ]}


def level_panel():
    root = "LevelPanel"
    base = root + "/Missions/Tiles/Level %d"
    tabs = []
    for k, caption in enumerate(ENVIRONMENTS + ["RANDOM", "TRAINING"]):
        if k < len(ENVIRONMENTS):
            on = [call(root, "NewLevelSelection", "SetCurrentEnvironment", k)]
        elif caption == "RANDOM":
            on = [call(root, "NewLevelSelection", "SetRandomEnvironment")]
        else:
            on = [call(root, "NewLevelSelection", "ShowTraining")]
        tabs.append(button(caption.capitalize() if k >= len(ENVIRONMENTS) else "Env %d" % k,
                           centred(-682 + k * 250, -360, 236, 144), on, caption, size=38,
                           color="#35506e" if k < len(ENVIRONMENTS) else "#6e4a24"))
    missions = {"name": "Missions", "components": [stretch()], "children": [
        {"name": "Tabs", "components": [stretch()], "children": tabs},
        {"name": "Tiles", "components": [stretch()], "children": [tile(i) for i in range(LEVELS)]},
        button("Back", centred(-760, 430, 320, 144),
               [call(root, "NewLevelSelection", "GoToModeSelection")], "BACK"),
        button("Next", centred(760, 430, 320, 144),
               [call(root, "NewLevelSelection", "GoToGunSelection")], "NEXT", color="#2e7d4f"),
    ]}
    team_overrides = {"Map %d" % k: {"Button": {"onClick": [
        call(root, "NewLevelSelection", "SetCurrentEnvironment", k)]}} for k in range(len(ENVIRONMENTS))}
    team_overrides["FindMatch"] = {"Button": {"onClick": [call(root, "NewLevelSelection", "OpenCounterScreen")]}}
    team_overrides["Back"] = {"Button": {"onClick": [call(root, "NewLevelSelection", "GoToModeSelection")]}}
    team = {"prefab": "MenuTeamPanel", "name": "Team", "active": False, "overrides": team_overrides}
    training = {"prefab": "MenuTrainingPanel", "name": "Training", "active": False,
                "overrides": {"LevelManager": {"LevelSelectionPanel": ref(root)}}}
    selection = {
        "type": "NewLevelSelection",
        "Levels": [{"levelName": "Level %d" % (i + 1),
                    "lockIcon": ref(base % (i + 1) + "/Lock"),
                    "unlockIcon": ref(base % (i + 1) + "/Unlock"),
                    "levelHeading": ref(base % (i + 1) + "/Heading"),
                    "levelNumber": ref(base % (i + 1) + "/Number"),
                    "levelButton": ref(base % (i + 1))} for i in range(LEVELS)],
        "LevelGlows": [ref(base % (i + 1) + "/Glow") for i in range(LEVELS)],
        "singlePlayerLevelsParent": ref(root + "/Missions"),
        "multiPlayerLevelsParent": ref(root + "/Team"),
        "levelsToPlayToUnlockNewEnvironment": THRESHOLDS,
        "lockLevelSprite": "ui/menu/tile_locked",
        "unlockLevelSprite": "ui/menu/tile_open",
        "levelClip": "level_select",
        "trainingPanel": ref(root + "/Training"),
        "playButtons": [ref(root + "/Missions/Next"), ref(root + "/Team/FindMatch")],
        "mapGlows": [ref(root + "/Team/Map %d/Glow" % k) for k in range(len(ENVIRONMENTS))],
        "environmentLocks": [ref(root + "/Team/Map %d/Lock" % k) for k in range(len(ENVIRONMENTS))],
    }
    return panel(root, [selection], [missions, team, training])


def team_panel():
    maps = []
    for k, name in enumerate(ENVIRONMENTS):
        maps.append(button("Map %d" % k, centred(-744 + k * 372, -40, 340, 192), [],
                           sprite="ui/menu/map_%d" % k, children=[
                               {"name": "Glow", "active": False,
                                "components": [centred(0, 0, 380, 232), image("ui/menu/tile_glow")]},
                               {"name": "Lock", "active": False,
                                "components": [centred(0, 0, 96, 96), image("ui/menu/lock")]},
                               {"name": "Name", "components": [
                                   {"type": "RectTransform", "anchorMin": [0, 1], "anchorMax": [1, 1],
                                    "pivot": [0.5, 0], "anchoredPosition": [0, 12], "sizeDelta": [0, 56]},
                                   text(name, 40)]}]))
    children = [label("Title", "CHOOSE A MAP", 56, centred(0, -330, 1200, 90))] + maps + [
        button("FindMatch", centred(0, 250, 520, 144), [], "FIND MATCH", color="#2e7d4f", size=48),
        button("Back", centred(-760, 430, 320, 144), [], "BACK")]
    # The mission screen behind gives the backdrop.
    return panel("TeamPanel", [], children, backdrop=None)


def training_panel():
    root = "TrainingPanel"
    levels = []
    for i in range(TRAINING_LEVELS):
        col, row = i % 5, i // 5
        levels.append({
            "name": "Level %d" % (i + 1),
            "components": [centred(-640 + col * 320, -120 + row * 200, 280, 160),
                           image("ui/menu/tile_locked", hits=True),
                           {"type": "Button", "onClick": [call(root, "LevelManager", "LevelClicked", i + 1)]}],
            "children": [label("Number", str(i + 1), 64),
                         {"name": "Marker", "active": False,
                          "components": [centred(0, 0, 320, 200), image("ui/menu/tile_glow")]}]})
    manager = {"type": "LevelManager",
               "Levels": [ref(root + "/Levels/Level %d" % (i + 1)) for i in range(TRAINING_LEVELS)],
               "backBtn": ref(root + "/Back"), "selectBtn": ref(root + "/Select"),
               "LockedImage": "ui/menu/tile_locked", "UnlockedImage": "ui/menu/tile_open",
               "CashTxt": ref(root + "/Coins/Amount")}
    children = [
        label("Title", "TRAINING", 56, centred(0, -330, 1200, 90)),
        {"name": "Coins", "components": [centred(640, -330, 480, 90)], "children": [
            label("Caption", "COINS", 40, band(0, 1), align=3),
            label("Amount", "0", 44, band(0, 1), align=5, color="#ffd35a")]},
        {"name": "Levels", "components": [stretch()], "children": levels},
        # Wired by the list itself when it is created.
        button("Back", centred(-760, 430, 320, 144), [], "BACK"),
        button("Select", centred(760, 430, 320, 144), [], "NEXT", color="#2e7d4f"),
    ]
    return panel(root, [manager], children, backdrop="#0b1320")


# ---- the team-match intro ----

def slot(side, i, x, y):
    return {"name": "Slot %d" % i, "components": [centred(x, y, 640, 176), image(color="#00000066")],
            "children": [
                {"name": "Portrait", "components": [
                    {"type": "RectTransform", "anchorMin": [0, 0.5], "anchorMax": [0, 0.5], "pivot": [0, 0.5],
                     "anchoredPosition": [8, 0], "sizeDelta": [160, 160]},
                    image("ui/avatars/%s_0" % ("Player" if side == "Team" else "Opponent"))]},
                {"name": "Name", "components": [
                    {"type": "RectTransform", "anchorMin": [0, 0], "anchorMax": [1, 0.5], "pivot": [0.5, 0.5],
                     "anchoredPosition": [90, 0], "sizeDelta": [-200, 0]}, text("", 44, 3)]},
                {"name": "Level", "components": [
                    {"type": "RectTransform", "anchorMin": [0, 0.5], "anchorMax": [1, 1], "pivot": [0.5, 0.5],
                     "anchoredPosition": [90, 0], "sizeDelta": [-200, 0]}, text("LV 1", 36, 3, "#ffd35a")]}]}


def versus_intro():
    root = "VersusIntro"
    with open(NAMES) as f:
        names = json.load(f)
    team = [slot("Team", i, -580, -250 + i * 186) for i in range(TEAM_SLOTS)]
    opponents = [slot("Opponents", i, 580, -250 + i * 186) for i in range(OPPONENT_SLOTS)]
    path = lambda side, i, part: "%s/%s/Slot %d/%s" % (root, side, i, part)
    slots = [("Team", i) for i in range(TEAM_SLOTS)] + [("Opponents", i) for i in range(OPPONENT_SLOTS)]
    waiting = {"type": "WaitingScreen",
               "TeamImages": [ref(path("Team", i, "Portrait")) for i in range(TEAM_SLOTS)],
               "OpponentImages": [ref(path("Opponents", i, "Portrait")) for i in range(OPPONENT_SLOTS)],
               "MaleNames": names["male"], "FemaleNames": names["female"],
               "PlayerSprites": ["ui/avatars/Player_%d" % i for i in range(8)],
               "OpponentSprites": ["ui/avatars/Opponent_%d" % i for i in range(8)],
               "Names": [ref(path(s, i, "Name")) for s, i in slots],
               "levelNumber": [ref(path(s, i, "Level")) for s, i in slots]}
    count = {"name": "Count", "components": [
        centred(0, 40, 300, 300), image("ui/pictures/circle", color="#ffb02850"),
        {"type": "AudioSource", "playOnAwake": False},
        {"type": "CountDownScript", "text": ref(root + "/Count/Number"),
         "countDownClips": ["count_%d" % k for k in range(1, 6)], "audioSource": ref(root + "/Count"),
         "VersusScreen": ref(root + "/Versus")}],
        "children": [label("Number", "5", 160)]}
    # The player's own card on the blue side: his stored avatar and name.
    you = {"name": "You", "components": [centred(-560, 240, 620, 200), image(color="#00000066")],
           "children": [
               {"name": "Avatar", "components": [
                   {"type": "RectTransform", "anchorMin": [0, 0.5], "anchorMax": [0, 0.5],
                    "pivot": [0, 0.5], "anchoredPosition": [12, 0], "sizeDelta": [176, 176]},
                   image("ui/avatars/Player_0")]},
               {"name": "Name", "components": [
                   {"type": "RectTransform", "anchorMin": [0, 0], "anchorMax": [1, 1],
                    "pivot": [0.5, 0.5], "anchoredPosition": [100, 0], "sizeDelta": [-216, 0]},
                   text("Player", 56, 3)]}]}
    badge = {"type": "ProfileBadge", "avatar": ref(root + "/Versus/You/Avatar"),
             "nameText": ref(root + "/Versus/You/Name"),
             "avatarSprites": ["ui/avatars/Player_%d" % i for i in range(8)]}
    versus = {"name": "Versus", "active": False, "components": [
        stretch(), image("ui/menu/versus", hits=True),
        {"type": "versusScreenScript", "introPanels": [ref(root)]}, badge],
        "children": [you, label("Caption", "GET READY", 64, centred(0, 380, 1200, 100))]}
    children = [
        label("Title", "MATCH FOUND", 60, centred(0, -440, 1200, 90)),
        label("TeamCaption", "YOUR TEAM", 44, centred(-580, -370, 640, 60), color="#8ab8ff"),
        label("OpponentCaption", "OPPONENTS", 44, centred(580, -370, 640, 60), color="#ff9a8a"),
        {"name": "Team", "components": [stretch()], "children": team},
        {"name": "Opponents", "components": [stretch()], "children": opponents},
        count, versus]
    return panel(root, [waiting], children, backdrop="#0b1320")


if __name__ == "__main__":
    write("MenuModePanel", mode_panel())
    write("MenuTeamPanel", team_panel())
    write("MenuTrainingPanel", training_panel())
    write("MenuLevelPanel", level_panel())
    write("VersusIntro", versus_intro())
