"""One environment's scene file from its plan: the level geometry, the mission's objects
(spawn points, routes, level starts, cameras, panels) and the services every gameplay
scene carries (player, match interface, sound manager, object pool)."""
import math

from layouts import LEVELS, THEMES, kill_targets, level_seconds, r2, vec

SPAWN_TRIGGER = 4.0  # metres across: a spawn point holds the player only this close
OVERVIEW_STEP = 0.25  # metres and degrees a frame

DESCRIPTIONS = [
    "a walled desert compound of adobe blocks, sandbag walls, crates and water tanks",
    "a warehouse floor between metal walls: shelving rows, crate stacks and steel pillars",
    "a village green among stone houses with wooden roofs, fences and a well",
    "a dock of wooden planks with shipping containers, crates and bollards",
    "a snow base of metal bunkers, low walls, crates and fuel tanks",
]


def ref(path):
    return {"ref": path}


def obj(name, components=None, children=None, **extra):
    o = {"name": name}
    o.update(extra)
    o["components"] = components or []
    if children:
        o["children"] = children
    return o


def point(name, x, z, y=0.0, yaw=None, components=None):
    o = {"name": name, "position": vec(x, y, z)}
    if yaw is not None:
        o["rotation"] = vec(0, yaw, 0)
    o["components"] = components or []
    return o


def lit(material):
    """A shared material's name (content/materials), or a colour for an own one."""
    if isinstance(material, str) and material.startswith("#"):
        material = {"shader": "Lit", "color": material}
    return {"type": "MeshRenderer", "material": material}


# Parts no theme paints its own way.
COMMON_LOOKS = {"wheel": ("Metal", "#26272a")}


def solid(name, x, z, sx, h, sz, tag, material, y0=0.0, shape=None):
    o = {"name": name, "tag": tag, "position": vec(x, y0 + h / 2, z), "scale": vec(sx, h, sz),
         "layer": 0}
    mesh, collider = "Box", [1, 1, 1]
    if shape:
        # The cylinder mesh is 1 across and 2 high.
        mesh, rotation = shape
        collider = [1, 2, 1]
        o["scale"] = vec(sx, h / 2, sz)
        if rotation:
            # A wheel: on its rim, the sizes being its diameter and h its width.
            o["position"] = vec(x, y0 + sx / 2, z)
            o["rotation"] = vec(*rotation)
    o["components"] = [
        {"type": "BoxCollider", "size": collider},
        {"type": "MeshFilter", "mesh": mesh},
        lit(material),
    ]
    return o


def camera(name, pos, look_at, depth, active):
    dx, dy, dz = (look_at[i] - pos[i] for i in range(3))
    yaw = math.degrees(math.atan2(dx, dz))
    pitch = -math.degrees(math.atan2(dy, math.hypot(dx, dz)))
    o = {"name": name, "position": vec(*pos), "rotation": vec(pitch, yaw, 0)}
    if not active:
        o["active"] = False
    o["components"] = [
        {"type": "Camera", "fieldOfView": 60, "nearClipPlane": 0.1, "farClipPlane": 400,
         "depth": depth}
    ]
    return o


def facing(x, z, tx, tz):
    return r2(math.degrees(math.atan2(tx - x, tz - z)))


def rect(x, y, w, h, anchor=(0.5, 0.5)):
    return {
        "type": "RectTransform",
        "anchorMin": list(anchor),
        "anchorMax": list(anchor),
        "pivot": [0.5, 0.5],
        "anchoredPosition": [x, y],
        "sizeDelta": [w, h],
    }


def text(s, size, color="#ffffff"):
    return {"type": "Text", "text": s, "fontSize": size, "alignment": 4, "color": color}


def geometry(plan):
    t = plan.theme
    w, d = plan.w, plan.d
    tag, material = t["ground"]
    kids = [solid("Ground", 0, 0, w + 2, 1, d + 2, tag, material, y0=-1)]
    for name, x, z, sx, h, sz, key, y0, shape in plan.boxes:
        tag, material = t[key] if key in t else COMMON_LOOKS[key]
        kids.append(solid(name, x, z, sx, h, sz, tag, material, y0, shape))
    out = [obj("Level", [{"type": "NavMeshStatic", "walkable": True, "includeChildren": True}],
               kids)]
    if "water" in t:
        # Open water beyond the quay wall: only seen, never walked.
        out.append({"name": "Harbour Water", "position": vec(0, -1.2, d / 2 + 31), "scale":
                    vec(w + 120, 0.2, 60), "components": [{"type": "MeshFilter", "mesh": "Box"},
                                                          lit(t["water"])]})
    return out


def ambience(plan):
    kids = []
    for i, (clip, volume, where) in enumerate(plan.theme["ambience"]):
        source = {"type": "AudioSource", "clip": clip, "volume": volume, "loop": True,
                  "playOnAwake": True}
        o = {"name": clip.replace("ambient_", "").replace("_", " ").title() + " " + str(i + 1)}
        if where:
            o["position"] = vec(where[0] * plan.w, 3, where[1] * plan.d)
            source.update({"spatialBlend": 1, "minDistance": 4, "maxDistance": 35})
        else:
            source["spatialBlend"] = 0
        o["components"] = [source]
        kids.append(o)
    return obj("Ambience", children=kids)


def spawn_points(plan):
    kids = []
    for i, (x, z) in enumerate(plan.spawn_points):
        kids.append({
            "name": "Spawn " + str(i + 1),
            "position": vec(x, 0, z),
            "rotation": vec(0, facing(x, z, 0, 0), 0),
            "layer": 2,
            "components": [
                {"type": "BoxCollider", "isTrigger": True, "center": [0, 1.5, 0],
                 "size": [SPAWN_TRIGGER, 3, SPAWN_TRIGGER]},
                {"type": "NPCSpawnPoint"},
            ],
        })
    return obj("Spawn Points", children=kids)


def routes(plan):
    kids = []
    for i, route in enumerate(plan.routes):
        name = "Route " + str(i + 1)
        pts = [point("P" + str(k + 1), x, z) for k, (x, z) in enumerate(route)]
        way = [ref("Routes/" + name + "/" + p["name"]) for p in pts]
        kids.append(obj(name, [{"type": "WaypointGroup", "wayPoints": way}], pts))
    return obj("Routes", children=kids)


def level_starts(plan):
    kids = [point("Start " + str(i + 1), x, z, yaw=0) for i, (x, z) in enumerate(plan.level_starts)]
    return obj("Level Starts", children=kids)


def level_setup(plan):
    starts = [ref("Level Starts/Start " + str(i + 1)) for i in range(len(plan.level_starts))]
    return obj("Level Setup", [{"type": "LevelSettings", "LevelPositions": starts,
                                "MyPlayer": ref("Player Rig/Player")}])


def overview(plan):
    """Six way-points; the flight glides 0 to 1, cuts to 4 and glides to 5."""
    w, d = plan.w, plan.d
    h = 14 + 0.1 * max(w, d)
    centre = (0, 0, 0)
    ways = [
        (-0.45 * w, h, -0.45 * d),
        (0.1 * w, h - 3, -0.5 * d),
        (0.45 * w, h, -0.2 * d),
        (0.45 * w, h, 0.2 * d),
        (0.45 * w, h + 2, 0.45 * d),
        (-0.2 * w, h - 2, 0.5 * d),
    ]
    pts = []
    for i, p in enumerate(ways):
        c = camera("W" + str(i), p, centre, 0, True)
        del c["components"]
        c["components"] = []
        pts.append(c)
    cam = camera("Overview Camera", ways[0], centre, 5, True)
    cam["components"].append({
        "type": "StartingCam",
        "CamPos": [ref("Overview Path/W" + str(i)) for i in range(6)],
        "timeToMove": OVERVIEW_STEP,
    })
    return [obj("Overview Path", children=pts), cam]


def cut_scene(plan, index):
    """Two cameras per level, drawn from four; environment 2 opens level 0 with a short
    cut scene."""
    w, d = plan.w, plan.d
    spots = [
        (-0.3 * w, 4, -0.3 * d),
        (0.3 * w, 5, -0.25 * d),
        (0.3 * w, 6, 0.3 * d),
        (-0.3 * w, 5, 0.3 * d),
    ]
    cams = [camera("Cam " + str(i + 1), p, (0, 1, 0), 4, False) for i, p in enumerate(spots)]
    kids = list(cams)
    script = {
        "type": "CutSceneScript",
        "GamePlayUI": ref("Match UI/HUD"),
        "Camera1OfLevels": [ref("Cut Scene/Cam " + str(1 + (lv % 2))) for lv in range(LEVELS)],
        "Camera2OfLevels": [ref("Cut Scene/Cam " + str(3 + (lv % 2))) for lv in range(LEVELS)],
        "FireButton": ref("Match UI/FireButtons"),
        "OnCutscene": bool(THEMES[index]["cut_scene"]),
        "CutTime": 3,
    }
    if THEMES[index]["cut_scene"]:
        opening = obj("Opening", children=[camera("Opening Camera", (0, 3, -0.35 * d),
                                                  (0, 2, 0), 6, True)], active=False)
        kids.append(opening)
        script["BankCutscene"] = ref("Cut Scene/Opening")
    return obj("Cut Scene", [script], kids)


def countdown_cameras(plan):
    w, d = plan.w, plan.d
    spots = [(0, 6, -0.42 * d), (-0.4 * w, 8, 0), (0.4 * w, 8, 0.3 * d)]
    kids = [camera("Cam " + str(i + 1), p, (0, 1, 0), 6, False) for i, p in enumerate(spots)]
    return obj("Countdown Cameras", children=kids)


def mission_ui():
    ok = obj("OkButton", [
        rect(0, 130, 320, 110),
        {"type": "Image", "color": "#2f8f4e"},
        {"type": "Button", "onClick": [{"target": ref("Objectives"), "component": "OnObjectives",
                                        "method": "OkButtonWork"}]},
    ], [obj("Label", [{"type": "RectTransform", "anchorMin": [0, 0], "anchorMax": [1, 1],
                       "anchoredPosition": [0, 0], "sizeDelta": [0, 0]}, text("OK", 48)])])
    # Canvas units run down the screen: the title on top, OK at the bottom.
    panel = obj("ObjectivePanel", [rect(0, 0, 1000, 420), {"type": "Image", "color": "#1c2330"}], [
        obj("Title", [rect(0, -140, 900, 80), text("OBJECTIVE", 52, "#ffd166")]),
        obj("ObjectiveText", [rect(0, -20, 900, 140), text("", 36)]),
        ok,
    ])
    count = obj("Countdown", [
        {"type": "RectTransform", "anchorMin": [0, 0], "anchorMax": [1, 1], "pivot": [0.5, 0.5],
         "anchoredPosition": [0, 0], "sizeDelta": [0, 0]},
        {"type": "CountDownMM", "isGameplay": True, "counter": ref("Mission UI/Countdown/Counter"),
         "countingSprites": ["ui/menu/count_3", "ui/menu/count_2", "ui/menu/count_1",
                             "ui/menu/count_go"],
         "Cams": [ref("Countdown Cameras/Cam " + str(i + 1)) for i in range(3)]},
    ], [obj("Counter", [rect(0, 0, 360, 360), {"type": "Image", "sprite": "ui/menu/count_3"}])],
        active=False)
    return obj("Mission UI", [{"type": "Canvas", "sortingOrder": 20}], [panel, count])


def gift_box_paths(plan):
    return ["Gift Boxes/Gift Box " + str(i + 1) for i in range(len(plan.gift_boxes))]


def gift_boxes(plan):
    """The gift box prefab: its "WeaponGift" zone opens the match's gift-weapon panel."""
    kids = []
    for i, (x, z) in enumerate(plan.gift_boxes):
        kids.append({"prefab": "GiftBox", "name": "Gift Box " + str(i + 1),
                     "position": vec(x, 0, z), "rotation": vec(0, 20 + 30 * i, 0)})
    return {"name": "Gift Boxes", "children": kids}


POOL = [
    ("KitSound", 8, False), ("KitArrow", 6, True), ("KitGrenade", 3, True),
    ("KitShellBrass", 24, True), ("KitShellShotgun", 8, True), ("FxImpactDirt", 8, False),
    ("FxImpactStone", 8, False), ("FxImpactWood", 8, False), ("FxImpactMetal", 8, False),
    ("FxImpactFlesh", 8, False), ("FxImpactWater", 8, False), ("FxBulletMark", 40, False),
    ("FxMeleeMark", 10, False), ("FxTracer", 12, False),
]

SOUNDS = [
    "iSR-Enemy_Down", "iSR-Go_Go_Go", "iSR-Good_Luck", "iSR-Well_Done", "LevelCOmplete",
    "Failed", "reward", "typewriter-key", "fire in the hole", "hurt", "pickup_health",
    "terminal_hacked", "Music_MainMenu", "Music_Match", "iSR-Headshot", "iSR-Reloading",
    "iSR-Cover_Me",
]


def services():
    pool = []
    for prefab, size, ignore in POOL:
        e = {"prefab": {"prefab": prefab}, "poolSize": size}
        if ignore:
            e["ignorePlayerCollision"] = True
        pool.append(e)
    sound = obj("Sound Manager", [
        {"type": "AudioSource", "playOnAwake": False},
        {"type": "AudioSource", "playOnAwake": False, "loop": True},
        {"type": "ZarvoSoundManager", "_Clip_Btnclick": "button_click",
         "backBtnClickClip": "button_back", "nextBtnClickClip": "button_next",
         "audioClips": SOUNDS},
    ])
    return [obj("NPC Manager", [{"type": "NPCRegistry"}]),
            obj("Object Pool", [{"type": "OrvObjectPool", "objRegistry": pool}]), sound]


def wave_manager(plan):
    t = plan.theme
    panel = "Match UI/CompletePanel/Box/"
    env = {
        "level_Name": t["name"],
        "total_Levels": LEVELS,
        "enemies_PerLevel_AtStart": t["opening"],
        "enemies_ToBe_Killed_PerLevel": kill_targets(),
        "seconds_PerLevel": level_seconds(),
        "spawnPoints_Parent": ref("Spawn Points"),
        "enemyPatrolPointsParent": ref("Routes"),
    }
    fields = {
        "type": "MyNPCWaveManager",
        "environment": ref("Level"),
        "fps_Player": ref("Player Rig/Player"),
        "playerCameraSmoothMouseLook": ref("Player Rig/Main Camera"),
        "giftBoxes": [ref(p) for p in gift_box_paths(plan)],
        "npCRegistry": ref("NPC Manager"),
        "env_Enem_Player_SP_Array": [env],
        "typesOfNPC": [{"prefab": "SoldierTeam"}, {"prefab": "SoldierEnemy"}],
        "time_BTW_NPC_Spawn": 1.5,
        # The enemy soldier model draws with this material, so its uniform follows the mode.
        "enemyMat": "SoldierEnemy",
        "enemySingleModeTex": "models/Soldier.enemy.png",
        "enemyMultiModeTex": "models/Soldier.enemy-team.png",
        "gameplayTimeText1": ref("Match UI/BottomPanelSingle/TimeText"),
        "gameplayTimeText2": ref("Match UI/HUD/TimerMultiplayer"),
        "winTeamText": ref("Match UI/VictoryEffect/WinTeamText"),
    }
    for row, (a, b) in enumerate([("totalEnemykilled", "Coinenemykilled"), ("HeadShot", "Coinheadshot"),
                                  ("NoofCollectcoinpack", "Coincollected"),
                                  ("Timeremain", "Cointime")]):
        fields[a] = ref(panel + "Row" + str(row) + "/" + a)
        fields[b] = ref(panel + "Row" + str(row) + "/" + b)
    fields["TotalCash"] = ref(panel + "TotalRow/TotalCash")
    weapons = "Player Rig/Main Camera/Weapon Pivot/Weapons/"
    counter = {
        "type": "EnemyCounter",
        "LevelEnemies": kill_targets(),
        "pdrPickup_Weapon": ref(weapons + "Pickup Gun"),
        "gernadeWeaaponBehaviour": ref(weapons + "Grenade"),
        "RemainingText": ref("Match UI/BottomPanelSingle/EnemiesText"),
        # The medical-kit button pulses red while the player is low.
        "medicKitPulse": ref("Player Rig/HUD/MedKit"),
        "medicKitImage": ref("Player Rig/HUD/MedKit"),
        "levelFlags": [ref("Flags/Flag A"), ref("Flags/Flag B")],  # extras.py places them
    }
    return [obj("Wave Manager", [fields]), obj("HUD Counter", [counter])]


def match_ui(plan):
    return {
        "prefab": "MatchUI",
        "name": "Match UI",
        "position": [0, 0, 0],
        "overrides": {
            "GameStat": {
                "fpsPlayer": ref("Player Rig/Player"),
                "playerWeapons": ref("Player Rig/Main Camera/Weapon Pivot/Weapons"),
                "startingCam": ref("Overview Camera"),
                "objectiveText": ref("Mission UI/ObjectivePanel/ObjectiveText"),
                # Shown at the level's start, hidden once the box has given its gun.
                "giftBoxes": [ref(p) for p in gift_box_paths(plan)],
            },
            "HUD/Crosshair": {"active": False},
            # Blank until OK starts the level's own clock.
            "BottomPanelSingle/TimeText": {"Text": {"text": ""}},
            "PlayerCanvas/HealthBar": {"active": False},
        },
    }


def objectives():
    return obj("Objectives", [{"type": "OnObjectives",
                               "ObjectivePanel": ref("Mission UI/ObjectivePanel"),
                               "counter": ref("Mission UI/Countdown"),
                               "startingCam": ref("Overview Camera")}])


def build(plan, index, extras):
    t = plan.theme
    sky_top, sky_horizon, sky_bottom = t["sky"]
    fog_colour, fog_start, fog_end = t["fog"]
    sun_rot, sun_colour, sun_power = t["sun"]
    objects = [
        {"name": "Sun", "rotation": sun_rot,
         "components": [{"type": "Light", "intensity": sun_power, "shadows": True,
                         "color": sun_colour}]},
        obj("Look", [{"type": "RenderSettings", "ambientLight": t["ambient"], "fog": True,
                      "fogStartDistance": fog_start, "fogEndDistance": fog_end,
                      "fogColor": fog_colour, "skyTopColor": sky_top,
                      "skyHorizonColor": sky_horizon, "skyBottomColor": sky_bottom}]),
    ]
    objects += geometry(plan)
    objects.append(ambience(plan))
    objects += [
        {"prefab": "Player", "name": "Player Rig", "position": [0, 0, 0]},
        spawn_points(plan),
        routes(plan),
        level_starts(plan),
        level_setup(plan),
    ]
    objects += overview(plan)
    objects.append(cut_scene(plan, index))
    objects.append(countdown_cameras(plan))
    objects.append(gift_boxes(plan))
    objects += services()
    objects += wave_manager(plan)
    objects.append(match_ui(plan))
    objects.append(mission_ui())
    objects.append(objectives())
    objects += extras
    comment = ("Environment " + str(index) + " (" + t["name"] + ", " + str(plan.w) + " x " +
               str(plan.d) + " m): " + DESCRIPTIONS[index] + ". Written by tools/envgen/"
               "generate.py; edit the generator, not this file.")
    return {"format": "strikeline-scene", "version": 1, "comment": comment, "objects": objects}
