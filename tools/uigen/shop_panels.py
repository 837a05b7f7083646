"""The menu's weapon screen, grenade and medikit shop and squad screen, and the preview
stage their models stand on; content/scenes/generate_menu.py places them in the menu.

Names on buttons are read from content/data (the prices and stats stay there: the game
reads them at run time). Canvas units: the 1920x1080 reference, top left origin; every
control at least 144 units on each side, every text at least 36.
"""
import json
import os

from widgets import button, call, fill, image, label, rt, text

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
DATA = os.path.join(ROOT, "content", "data")

ORANGE, BLUE, RED, GREEN, GREY = "#e07a1f", "#2c4a5a", "#5a2c2c", "#2f6b3a", "#3a3f46"
WEAPONS = "Canvas/WeaponScreen/WeaponPanel"
SHOP = "Canvas/ShopPanel"
SQUAD = "Canvas/SquadPanel"
STAGE = "PreviewStage"
# Where the preview shows on screen (canvas units) and, as a camera viewport, its share.
VIEW = (60, 170, 1000, 530)
VIEW_RECT = [VIEW[0] / 1920, VIEW[1] / 1080, VIEW[2] / 1920, VIEW[3] / 1080]
# Kit weapon g is entry g - 1; its model prefab.
GUN_MODELS = ["WeaponModelRifle", "WeaponModelPistol", "WeaponModelPickupGun",
              "WeaponModelShotgun", "WeaponModelSniper", "WeaponModelSMG", "WeaponModelBow"]


def load(name):
    with open(os.path.join(DATA, name)) as f:
        return json.load(f)


def backdrop():
    # Dark around the preview, clear over it: the stage camera draws there.
    x, y, w, h = VIEW
    parts = [(0, 0, 1920, y), (0, y + h, 1920, 1080 - y - h), (0, y, x, h),
             (x + w, y, 1920 - x - w, h)]
    return [{"name": "Shade%d" % i, "components": [rt(*p), image("#0b1320f0", hits=False)]}
            for i, p in enumerate(parts)]


def shown_with(camera):
    """While the panel is open its stage camera draws and the main panel hides."""
    return {"type": "ShowWhileEnabled", "objects": [{"ref": STAGE + "/" + camera}],
            "hide": [{"ref": "Canvas/MainPanel"}]}


def screen(name, title, children, comps=None):
    kids = [{"name": "Blocker", "components": [fill(), image("#00000001")]}] + backdrop()
    kids.append(label("Title", title, 300, 20, 1320, 130, size=84))
    return {"name": name, "active": False, "components": [fill()] + (comps or []),
            "children": kids + children}


def bar_row(prefix, caption, y, with_text=True):
    """A stat: its name, a bar that fills from the left and its value."""
    kids = [
        label(prefix + "Name", caption, 1100, y, 300, 60, size=36, align=3),
        {"name": prefix + "Track", "components": [rt(1400, y + 12, 300, 36),
                                                  image("#ffffff30", hits=False)]},
        {"name": prefix + "Bar", "components": [rt(1400, y + 12, 300, 36),
                                                image(ORANGE, hits=False, fillMethod=1,
                                                      fillAmount=0)]},
    ]
    if with_text:
        kids.append(label(prefix + "Text", "0 %", 1710, y, 170, 60, size=36, align=5))
    return kids


def sorry_panel():
    w, h = 1100, 560
    x, y = (1920 - w) // 2, (1080 - h) // 2
    ok = button("Ok", "OK", 400, 380, 300, 150, cancel=True)
    box = {"name": "Box", "components": [rt(x, y, w, h), image("#1f2a36")], "children": [
        label("Title", "NOT ENOUGH COINS", 40, 30, w - 80, 110, size=64),
        label("Body", "Win missions and claim daily rewards to earn more.", 60, 150, w - 120,
              200, size=40), ok]}
    return {"name": "SorryPanel", "active": False, "components": [fill()],
            "children": [{"name": "Dim", "components": [fill(), image("#000000c0")]}, box]}


def weapon_screen():
    """The weapon screen inside its container (the menu hides the container at start)."""
    weapons = load("weapons.json")["weaponsList"]
    comp = "ItemSelectionManager"
    entries, items, indicators = [], [], []
    for i, w in enumerate(weapons):
        path = "%s/Entries/Gun%d" % (WEAPONS, i + 1)
        entries.append(button(
            "Gun%d" % (i + 1), None, 85 + i * 250, 720, 240, 144,
            [call(WEAPONS, comp, "NewGunSelectON", i),
             call(WEAPONS, comp, "SetGunNumbersAccordingToKestrelkit", i + 1)],
            children=[
                {"name": "Selected", "active": False,
                 "components": [fill(), image("#e07a1f90", "ui/pictures/ring", hits=False)]},
                {"name": "Name", "components": [fill(), text(w["displayName"], 36)]}],
            comps=[{"type": "ItemAttributes", "itemName": {"ref": path + "/Name"},
                    "itemIndex": i + 1,
                    "itemObject": {"ref": "%s/WeaponCamera/Turntable/Gun%d" % (STAGE, i + 1)}}]))
        items.append({"ref": path})
        indicators.append({"ref": path + "/Selected"})
    stats = (bar_row("Damage", "DAMAGE", 300) + bar_row("Aim", "AIM", 380) +
             bar_row("Accuracy", "ACCURACY", 460) + bar_row("Scope", "SCOPE", 540) +
             bar_row("Range", "RANGE", 620))
    kids = [
        label("ItemName", "", 1100, 170, 430, 110, size=48, align=3, color="#ffd54f"),
        {"name": "Entries", "components": [fill()], "children": entries},
    ] + stats + [
        button("Prev", "<", 60, 560, 144, 144, [call(WEAPONS, comp, "OnPrevItemClick")],
               size=64),
        button("NextGun", ">", 916, 560, 144, 144, [call(WEAPONS, comp, "OnNextItemClick")],
               size=64),
        {"name": "PriceTag", "components": [rt(1540, 190, 320, 72), image("#000000a0", hits=False)],
         "children": [label("Price", "", 0, 0, 320, 72, size=40, color="#ffd54f")]},
        button("Buy", "BUY", 1100, 900, 320, 144, color=GREEN, size=52),
        button("Select", "SELECT", 1540, 900, 320, 144, color=ORANGE, size=52),
        label("NotForSale", "NOT FOR SALE", 1100, 930, 400, 80, size=40, color="#ff8a80",
              active=False),
        button("Back", "BACK", 60, 900, 320, 144, color=RED, cancel=True),
        label("Mode0", "SINGLE MISSIONS", 300, 130, 1320, 60, size=40, color=ORANGE,
              active=False),
        label("Mode1", "TEAM MATCH", 300, 130, 1320, 60, size=40, color=ORANGE, active=False),
        sorry_panel(),
    ]
    manager = {
        "type": comp, "counter": 0, "selectedGun": 0, "itemsList": items,
        "selectedIndicator": indicators,
        "Guns": [{"ref": "%s/WeaponCamera/Turntable/Gun%d" % (STAGE, i + 1)}
                 for i in range(len(weapons))],
        "itemNameTxt": {"ref": WEAPONS + "/ItemName"},
        "itemPriceTxt": {"ref": WEAPONS + "/PriceTag/Price"},
        "selectBtn": {"ref": WEAPONS + "/Select"}, "purchaseBtn": {"ref": WEAPONS + "/Buy"},
        "backBtn": {"ref": WEAPONS + "/Back"},
        "closeSorryPanelBtn": {"ref": WEAPONS + "/SorryPanel/Box/Ok"},
        "PriceBtn": {"ref": WEAPONS + "/PriceTag"}, "SorryPanel": {"ref": WEAPONS + "/SorryPanel"},
        "notForSale": {"ref": WEAPONS + "/NotForSale"},
        "itemViewCamera": {"ref": STAGE + "/WeaponCamera"},
        "gunMedicSelectionPanel": {"ref": SHOP},
        "weaponSelectClip": "button_next", "UnlockedSOund": "flag_select",
    }
    for stat in ("damage", "aim", "accuracy", "scope", "range"):
        cap = stat[0].upper() + stat[1:]
        manager[stat + "Bar"] = {"ref": "%s/%sBar" % (WEAPONS, cap)}
        manager[stat + "Text"] = {"ref": "%s/%sText" % (WEAPONS, cap)}
    inner = screen("WeaponPanel", "WEAPONS", kids, comps=[manager])
    return {"name": "WeaponScreen", "components": [fill()], "children": [inner]}


def shop_panel():
    shop = load("shop.json")
    comp = "GernadeMedicSelection"

    def count_box(name, caption, x):
        return {"name": name, "components": [rt(x, 620, 380, 80), image("#000000a0", hits=False)],
                "children": [label("Caption", caption, 10, 0, 240, 80, size=36, align=3),
                             label("Count", "0", 250, 0, 120, 80, size=44, align=5,
                                   color="#ffd54f")]}
    kids = [
        label("ItemPrice", str(shop["gernadePrice"]), 1100, 320, 760, 90, size=56, align=3,
              color="#ffd54f"),
        label("PriceCaption", "PRICE", 1100, 250, 760, 70, size=40, align=3),
        label("GrenadeSpecs", "HAND GRENADE: throw it with the grenade button.", 1100, 430, 780,
              160, size=36, align=0),
        label("MedicKitSpecs", "MEDIKIT: the MEDKIT button heals you in a match.", 1100, 430,
              780, 160, size=36, align=0, active=False),
        count_box("GrenadeCount", "GRENADES", 1100),
        count_box("MedicKitCount", "MEDIKITS", 1100),
        label("CoinsCaption", "YOUR COINS", 1100, 170, 400, 70, size=40, align=3),
        label("Coins", "0", 1500, 170, 360, 70, size=40, align=5, color="#ffd54f"),
        button("Left", "<", 60, 560, 144, 144, [call(SHOP, comp, "LeftArrow")], size=64),
        button("Right", ">", 916, 560, 144, 144, [call(SHOP, comp, "RightArrow")], size=64),
        button("Buy", "BUY", 1100, 900, 320, 144, [call(SHOP, comp, "BuyItem")], color=GREEN,
               size=52),
        button("Next", "NEXT", 1540, 900, 320, 144, [call(SHOP, comp, "Next")], color=ORANGE,
               size=52),
        button("Back", "BACK", 60, 900, 320, 144, [call(SHOP, comp, "Back")], color=RED,
               cancel=True),
    ]
    shop_comp = {
        "type": comp,
        "gernadeModel": {"ref": STAGE + "/ShopCamera/Turntable/Grenade"},
        "medicKitModel": {"ref": STAGE + "/ShopCamera/Turntable/MedicKit"},
        "gernadeSpecs": {"ref": SHOP + "/GrenadeSpecs"},
        "medicKitSpecs": {"ref": SHOP + "/MedicKitSpecs"},
        "itemPriceText": {"ref": SHOP + "/ItemPrice"},
        "totalGernadeText": {"ref": SHOP + "/GrenadeCount/Count"},
        "totalMedicKitsText": {"ref": SHOP + "/MedicKitCount/Count"},
        "_TextCoinsTotal": {"ref": SHOP + "/Coins"},
        "nextButton": {"ref": SHOP + "/Next"},
    }
    return screen("ShopPanel", "GRENADES AND MEDIKITS", kids, comps=[shop_comp, shown_with("ShopCamera")])


def squad_panel(menu_call):
    members = load("shop.json")["members"]
    comp = "TeamSelection"
    buttons, entries = [], []
    for i, m in enumerate(members):
        price = "FREE" if m["memberPrice"] == 0 else str(m["memberPrice"])
        buttons.append(button(
            "Member%d" % i, None, 1100 + i * 260, 170, 240, 200,
            [call(SQUAD, comp, "SelectTeamMember", i)],
            children=[
                {"name": "Selected", "active": False,
                 "components": [fill(), image("#e07a1f90", "ui/pictures/ring", hits=False)]},
                label("Name", m["memberName"], 0, 10, 240, 70, size=36, active=False),
                label("Price", price, 0, 110, 240, 70, size=36, color="#ffd54f"),
                label("Equipped", "EQUIPPED", 0, 60, 240, 50, size=36, color="#a5d6a7",
                      active=False)]))
        entries.append({
            "memberName": m["memberName"], "memberIndex": i,
            "teamMembers": {"ref": "%s/SquadCamera/Turntable/Member%d" % (STAGE, i)},
            "equippedImage": {"ref": "%s/Members/Member%d/Equipped" % (SQUAD, i)}})
    stats = (bar_row("Health", "HEALTH", 400, False) + bar_row("Damage", "DAMAGE", 480, False) +
             bar_row("FireRate", "FIRE RATE", 560, False) +
             bar_row("Accuracy", "ACCURACY", 640, False))
    kids = [
        {"name": "Members", "components": [fill()], "children": buttons},
        label("MemberName", "", 60, 720, 700, 90, size=56, align=3, color="#ffd54f"),
        label("MemberPrice", "", 760, 720, 300, 90, size=48, align=5, color="#ffd54f"),
        label("CoinsCaption", "YOUR COINS", 1500, 880, 360, 60, size=36, align=5),
        label("Coins", "0", 1500, 940, 360, 70, size=40, align=5, color="#ffd54f"),
    ] + stats + [
        button("Buy", "BUY", 1100, 900, 320, 144, color=GREEN, size=52),
        button("Select", "EQUIP", 1100, 900, 320, 144, color=ORANGE, size=52),
        button("Back", "BACK", 60, 900, 320, 144, [menu_call("HidePanel", {"ref": SQUAD})],
               color=RED, cancel=True),
    ]
    team = {
        "type": comp, "itemsList": entries,
        "_TextCoinsTotal": {"ref": SQUAD + "/Coins"},
        "memberName": {"ref": SQUAD + "/MemberName"},
        "memberPrice": {"ref": SQUAD + "/MemberPrice"},
        "healthFiller": {"ref": SQUAD + "/HealthBar"},
        "damageFiller": {"ref": SQUAD + "/DamageBar"},
        "fireRateFiller": {"ref": SQUAD + "/FireRateBar"},
        "accuracyFiller": {"ref": SQUAD + "/AccuracyBar"},
        "selectedIndicator": [{"ref": "%s/Members/Member%d/Selected" % (SQUAD, i)}
                              for i in range(len(members))],
        "Names": [{"ref": "%s/Members/Member%d/Name" % (SQUAD, i)} for i in range(len(members))],
        "selectBtn": {"ref": SQUAD + "/Select"}, "purchaseBtn": {"ref": SQUAD + "/Buy"},
    }
    return screen("SquadPanel", "SQUAD", kids, comps=[team, shown_with("SquadCamera")])


def lit(color):
    return {"type": "MeshRenderer", "material": {"shader": "Lit", "color": color},
            "castShadows": False}


def part(name, mesh, pos, scale, color, rot=None):
    o = {"name": name, "position": pos, "scale": scale,
         "components": [{"type": "MeshFilter", "mesh": mesh}, lit(color)]}
    if rot:
        o["rotation"] = rot
    return o


def member_model(i):
    """A soldier from primitives: the squad's colours tell them apart."""
    suit = ["#4b6b3a", "#3a4b6b", "#6b4b3a"][i % 3]
    return {"name": "Member%d" % i, "active": False, "children": [
        part("Body", "Capsule", [0, 0, 0], [0.5, 0.55, 0.32], suit),
        part("Head", "Sphere", [0, 0.72, 0], [0.3, 0.3, 0.3], "#d2a47c"),
        part("Helmet", "Sphere", [0, 0.8, 0], [0.33, 0.2, 0.33], "#2b2f33"),
        part("Visor", "Box", [0, 0.72, 0.15], [0.22, 0.06, 0.04], "#1c1d1f"),
        part("ArmL", "Capsule", [-0.34, 0.05, 0], [0.16, 0.4, 0.16], suit),
        part("ArmR", "Capsule", [0.34, 0.05, 0], [0.16, 0.4, 0.16], suit),
        part("LegL", "Capsule", [-0.13, -0.85, 0], [0.18, 0.45, 0.18], "#2b2f33"),
        part("LegR", "Capsule", [0.13, -0.85, 0], [0.18, 0.45, 0.18], "#2b2f33"),
        part("Rifle", "Box", [0.2, 0.05, 0.3], [0.06, 0.08, 0.6], "#1c1d1f")]}


# The turntables' SelfRotate turns by the frame: about 40 degrees a second at 60 frames.
TURN_PER_FRAME = 0.67


def stage_camera(name, y, turntable_children, distance, cover):
    return {"name": name, "active": False, "position": [0, y, -distance], "components": [
        {"type": "Camera", "clearFlags": 2, "backgroundColor": "#1a2636", "depth": 1,
         "rect": VIEW_RECT, "fieldOfView": 40},
        {"type": "PreviewStage", "cover": cover}],
        "children": [{"name": "Turntable", "position": [0, 0, distance],
                      "components": [{"type": "SelfRotate",
                                      "autoRotateSpeed": TURN_PER_FRAME}],
                      "children": turntable_children}]}


def preview_stage(cover):
    """The stage, far below the menu: one camera per screen, each over its own turntable."""
    guns = []
    for i, prefab in enumerate(GUN_MODELS):
        # Side on, the barrel to the right, centred on its length.
        guns.append({"prefab": prefab, "name": "Gun%d" % (i + 1), "active": i == 0,
                     "position": [-0.27, 0, 0], "rotation": [0, 90, 0]})
    shop = [{"prefab": "WeaponModelGrenade", "name": "Grenade", "scale": [3, 3, 3]},
            {"prefab": "WeaponModelInjector", "name": "MedicKit", "active": False,
             "scale": [2.5, 2.5, 2.5], "rotation": [0, 90, 0]}]
    squad = [member_model(i) for i in range(len(load("shop.json")["members"]))]
    return {"name": STAGE, "position": [0, -200, 0], "children": [
        {"name": "Light", "rotation": [35, -30, 0],
         "components": [{"type": "Light", "intensity": 1.2, "color": "#fff4e0"}]},
        stage_camera("WeaponCamera", 0, guns, 1.0, cover),
        stage_camera("ShopCamera", 10, shop, 1.0, cover),
        stage_camera("SquadCamera", 20, squad, 3.4, cover)]}
