#!/usr/bin/env python3
"""Lays out the match HUD for thumbs: the player's controls (content/prefabs/Player.prefab.json,
its HUD) and the match's (content/prefabs/MatchUI.prefab.json).

    python3 tools/uigen/hud_layout.py

Canvas units on the 1920 x 1080 reference (y down). The move stick sits bottom left, the
fire button bottom right with aim, reload, jump, crouch, prone and grenade round it and a
second fire button at the arc's top left end, clear of the crosshair; the switches, the
weapon picker and pause run along the top edge, the minimap takes the top left corner.
Buttons are round, semi-transparent dark plates (white icons on them keep 4.5:1 over any
scene) and at least 144 units (48 dp). Only the HUD parts of the files are rewritten, in the
files' own layout, so other edits of them merge. Running it twice changes nothing.
"""
import json
import os

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
PLAYER = os.path.join(ROOT, "content", "prefabs", "Player.prefab.json")
MATCH = os.path.join(ROOT, "content", "prefabs", "MatchUI.prefab.json")

PLATE = "#0e1318a0"        # the buttons' plate: dark, 63 % opaque
FIRE_PLATE = "#781814b8"   # fire: a dark red plate
BAR = "#10151fe0"          # the counters' bars
WHITE = "#ffffff"

TOP_LEFT, TOP, TOP_RIGHT = [0, 0], [0.5, 0], [1, 0]
BOTTOM_LEFT, BOTTOM_RIGHT = [0, 1], [1, 1]


# ---- editing helpers ----

def child(obj, name):
    for c in obj.get("children", []):
        if c["name"] == name:
            return c
    raise KeyError(name)


def ensure_child(obj, name, index=None):
    for c in obj.get("children", []):
        if c["name"] == name:
            return c
    c = {"name": name, "components": []}
    kids = obj.setdefault("children", [])
    kids.insert(len(kids) if index is None else index, c)
    return c


def comp(obj, kind, after=None):
    for c in obj["components"]:
        if c["type"] == kind:
            return c
    c = {"type": kind}
    comps = obj["components"]
    at = len(comps)
    if after:
        at = next(i + 1 for i, x in enumerate(comps) if x["type"] == after)
    comps.insert(at, c)
    return c


def rect(obj, anchor, pos, size, pivot=(0.5, 0.5)):
    rt = comp(obj, "RectTransform")
    rt.clear()
    rt.update({"type": "RectTransform", "anchorMin": list(anchor), "anchorMax": list(anchor),
               "pivot": list(pivot), "anchoredPosition": list(pos), "sizeDelta": list(size)})
    if obj["components"][0] is not rt:
        obj["components"].remove(rt)
        obj["components"].insert(0, rt)


def stretch(obj, inset=0.0):
    rt = comp(obj, "RectTransform")
    rt.clear()
    rt.update({"type": "RectTransform", "anchorMin": [inset, inset],
               "anchorMax": [1 - inset, 1 - inset], "pivot": [0.5, 0.5],
               "anchoredPosition": [0, 0], "sizeDelta": [0, 0]})


def image(obj, color, sprite=None, raycast=None):
    img = comp(obj, "Image", after="RectTransform")
    img["color"] = color
    if sprite:
        img["sprite"] = sprite
    else:
        img.pop("sprite", None)
    if raycast is not None:
        img["raycastTarget"] = raycast
    return img


def icon(button, name, inset=0.2):
    ic = ensure_child(button, "Icon")
    stretch(ic, inset)
    image(ic, WHITE, "ui/hud/" + name, raycast=False)
    return ic


def hide(obj):
    obj["active"] = False


def text(obj, size, color=None, value=None):
    t = comp(obj, "Text")
    t["fontSize"] = size
    if color:
        t["color"] = color
    if value is not None:
        t["text"] = value


def button(hud, name, anchor, pos, size, glyph, plate=PLATE):
    b = child(hud, name)
    rect(b, anchor, pos, (size, size))
    image(b, plate, "ui/hud/plate", raycast=True)
    if any(c["name"] == "Label" for c in b.get("children", [])):
        hide(child(b, "Label"))
    icon(b, glyph)
    return b


def badge(button, count, size=(84, 60)):
    """The button's counter on a dark pill at its top left corner."""
    names = [c["name"] for c in button["children"]]
    pill = ensure_child(button, "Badge", index=names.index(count["name"]))
    rect(pill, (0, 0), (10, 10), size)
    image(pill, BAR, "ui/pictures/rounded", raycast=False)
    rect(count, (0, 0), (10, 10), size)


# ---- the player's HUD ----

# Centres from the bottom right corner: fire, and the buttons round it.
RIGHT = {
    "Zoom": ((-450, -340), "aim"),
    "Reload": ((-470, -150), "reload"),
    "Jump": ((-290, -470), "jump"),
    "Crouch": ((-110, -430), "crouch"),
    "Prone": ((-110, -590), "prone"),
    "ThrowGrenade": ((-635, -120), "grenade"),
}
FIRE = ((-220, -230), 240)
SECOND_FIRE = ((-600, -560), 160)
MEDKIT = (-860, -100)


def lay_out_player(hud):
    # The low-health vignette first: beneath every control, over the scene.
    vig = ensure_child(hud, "LowHealthVignette", index=0)
    stretch(vig)
    img = image(vig, "#ffffff00", "ui/hud/vignette", raycast=False)
    img["enabled"] = False
    comp(vig, "LowHealthVignette")
    look = child(hud, "LookPad")
    stick = child(hud, "MoveStick")
    rect(stick, BOTTOM_LEFT, (300, -250), (380, 380))
    ring = child(stick, "Ring")
    image(ring, "#0e131870", "ui/hud/plate", raycast=False)
    image(child(ring, "Knob"), "#ffffffa0", "ui/pictures/circle", raycast=False)
    del look  # the look pad keeps its right-hand side of the screen

    for name, (pos, glyph) in RIGHT.items():
        button(hud, name, BOTTOM_RIGHT, pos, 150, glyph)
    button(hud, "LeanLeft", BOTTOM_LEFT, (190, -560), 144, "lean_left")
    button(hud, "LeanRight", BOTTOM_LEFT, (410, -560), 144, "lean_right")

    med = button(hud, "MedKit", BOTTOM_RIGHT, MEDKIT, 150, "medkit")
    badge(med, child(med, "Count"))
    text(child(med, "Count"), 44, WHITE)

    grenades = child(hud, "Grenades")
    gx, gy = RIGHT["ThrowGrenade"][0]
    rect(grenades, BOTTOM_RIGHT, (gx - 70, gy - 72), (84, 60))
    image(grenades, BAR, "ui/pictures/rounded", raycast=False)
    hide(child(grenades, "Label"))
    c = child(grenades, "Count")
    stretch(c)
    text(c, 44, WHITE)

    # The switches along the top, right of the minimap; a ring shows on or off.
    for name, x, glyph in (("AutoFireBtn", 430, "auto_fire"), ("TargetAssistBtn", 590, "aim_assist")):
        b = button(hud, name, TOP_LEFT, (x, 190), 144, glyph)
        state = ensure_child(b, "State", index=0)
        stretch(state)
        image(state, WHITE, "ui/pictures/ring", raycast=False)
        comp(b, "Button")["targetGraphic"] = {"ref": "Player Rig/HUD/" + name + "/State"}
        tick = child(b, "Tick")
        rect(tick, (1, 0), (-14, 14), (48, 48))

    health = child(hud, "Health")
    rect(health, TOP_LEFT, (390, 40), (280, 44), pivot=(0, 0))
    hide(child(health, "Label"))
    hi = ensure_child(health, "Icon")
    rect(hi, (0, 0.5), (-34, 0), (60, 60))
    image(hi, WHITE, "ui/hud/health", raycast=False)

    # Ammunition under the top right buttons, on a bar with its icon.
    plate = ensure_child(hud, "AmmoPlate", index=[c["name"] for c in hud["children"]].index("AmmoShadow"))
    rect(plate, TOP_RIGHT, (-30, 225), (380, 80), pivot=(1, 0.5))
    image(plate, BAR, raycast=False)
    ai = ensure_child(plate, "Icon")
    rect(ai, (0, 0.5), (44, 0), (60, 60))
    image(ai, WHITE, "ui/hud/ammo", raycast=False)
    rect(child(hud, "AmmoShadow"), TOP_RIGHT, (-47, 228), (260, 70), pivot=(1, 0.5))
    rect(child(hud, "Ammo"), TOP_RIGHT, (-50, 225), (260, 70), pivot=(1, 0.5))
    text(child(hud, "Ammo"), 52)
    text(child(hud, "AmmoShadow"), 52)

    # Pick-up prompts off the crosshair's zone, dark enough for their white words: the
    # weapon's at the bottom centre, the crates' above the zone.
    for name, anchor, pos, size, color in (
            ("PickUpWeapon", (0.5, 1), (0, -260), (300, 100), "#7a4306e6"),
            ("PickupHealth", TOP, (-170, 330), (320, 120), "#8a1d15e6"),
            ("PickupGrenade", TOP, (170, 330), (320, 120), "#3b4d1ce6")):
        b = child(hud, name)
        rect(b, anchor, pos, size)
        image(b, color)
        text(child(b, "Label"), 42)


# ---- the match's HUD ----

def lay_out_match(root):
    fire = child(root, "FireButtons")
    for name, (pos, size) in (("FireRight", FIRE), ("FireLeft", SECOND_FIRE)):
        b = child(fire, name)
        rect(b, BOTTOM_RIGHT, pos, (size, size))
        image(b, FIRE_PLATE, "ui/hud/plate")
        hide(child(b, "Label"))
        icon(b, "fire", 0.14)

    hud = child(root, "HUD")
    for name, x, glyph in (("PauseButton", -100, "pause"), ("WeaponButton", -260, "switch_weapon")):
        b = child(hud, name)
        rect(b, TOP_RIGHT, (x, 110), (144, 144))
        image(b, PLATE, "ui/hud/plate")
        hide(child(b, "Label"))
        icon(b, glyph)
    rect(child(hud, "TimerMultiplayer"), TOP, (0, 150), (260, 70))

    bar = child(child(root, "PlayerCanvas"), "HealthBar")
    rect(bar, TOP_LEFT, (530, 62), (280, 44))
    text(child(bar, "Label"), 42, value="")

    mm = child(child(root, "MiniMapCanvas"), "Minimap")
    rect(mm, TOP_LEFT, (175, 175), (290, 290))
    image(mm, "#0b0f13c8", "ui/pictures/rounded", raycast=False)
    hide(child(mm, "Label"))
    m = ensure_child(mm, "Map")
    rect(m, (0.5, 0.5), (0, 0), (262, 262))
    raw = comp(m, "RawImage")
    raw["color"] = WHITE
    arrow = ensure_child(mm, "Arrow")
    rect(arrow, (0, 0), (145, 145), (40, 40))
    comp(arrow, "RawImage")["color"] = "#ffd84a"
    corner = ensure_child(mm, "Icon")
    rect(corner, (0, 0), (30, 30), (40, 40))
    image(corner, WHITE, "ui/hud/map", raycast=False)
    mini = comp(mm, "Minimap", after="Image")
    mini.update({"viewSpan": 60, "map": {"ref": "MatchUI/MiniMapCanvas/Minimap/Map"},
                 "arrow": {"ref": "MatchUI/MiniMapCanvas/Minimap/Arrow"}})

    # The mission's and the team match's bars along the top edge, counters at 28 px and up.
    single = child(root, "BottomPanelSingle")
    rect(single, TOP, (0, 62), (560, 88))
    image(single, BAR)
    for name, x, w, size in (("Mission", 105, 200, 42), ("TimeText", 300, 170, 48),
                             ("EnemiesText", 470, 160, 44)):
        t = child(single, name)
        rect(t, (0, 0.5), (x, 0), (w, 70))
        text(t, size)
        comp(t, "Text")["wrap"] = False
    multi = child(root, "BottomPanelMultiplayer")
    rect(multi, TOP, (0, 62), (900, 88))
    image(multi, BAR)
    for name in ("TeamName", "EnemyName"):
        text(child(multi, name), 42)
    for name in ("MyKills", "PlayerKills", "OponentKills"):
        text(child(multi, name), 44)


# ---- files ----

def rewrite_player():
    with open(PLAYER) as f:
        src = f.read()
    # The HUD is the rig's last child, written with two-space indents under six spaces.
    key = '        "name": "HUD",'
    at = src.index(key)
    start = src.rindex("\n      {\n", 0, at) + 1
    end = src.index("\n      }\n    ]\n  }\n}", at) + len("\n      }")
    hud = json.loads(src[start:end])
    assert hud["name"] == "HUD"
    lay_out_player(hud)
    body = "\n".join("      " + line for line in json.dumps(hud, indent=2).splitlines())
    with open(PLAYER, "w") as f:
        f.write(src[:start] + body + src[end:])


def rewrite_match():
    with open(MATCH) as f:
        doc = json.load(f)
    lay_out_match(doc["root"])
    with open(MATCH, "w") as f:
        f.write(json.dumps(doc, indent=1) + "\n")


if __name__ == "__main__":
    rewrite_player()
    rewrite_match()
