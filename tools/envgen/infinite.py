"""The infinite mode's objects in each environment, and the component that keeps either
them or the mission's by the stored "InfiniteMode".

add_infinite_group(objects, env_index, spots) changes the scene's object list in place:
the mode switch goes first, the infinite group (manager, player starts, edge spawns,
hunter templates, flag hint) last."""
import math

from layouts import r2, vec

GROUP = "Infinite Group"
LEVELS = 20
# Hunters per round and damage per hit, level by level: 4 to 12 and 4 to 10.
HUNTERS = [4 + (8 * i) // (LEVELS - 1) for i in range(LEVELS)]
DAMAGE = [float(4 + (12 * i + LEVELS - 1) // (2 * (LEVELS - 1))) for i in range(LEVELS)]
WEAPONS = "Player Rig/Main Camera/Weapon Pivot/Weapons/"


def ref(path):
    return {"ref": path}


def facing_centre(x, z):
    """The yaw that looks from (x, z) towards the middle of the map."""
    return r2(math.degrees(math.atan2(-x, -z)))


def point(name, p, yaw=None):
    o = {"name": name, "position": vec(p[0], 0, p[2])}
    if yaw is not None:
        o["rotation"] = vec(0, yaw, 0)
    o["components"] = []
    return o


def hunter(name):
    # The enemy soldier, hidden: copies are made of it. Its death also counts a kill.
    return {
        "prefab": "SoldierEnemy",
        "name": name,
        "active": False,
        "position": [0, -50, 0],
        "overrides": {
            "CharacterDamage": {"onDie": [
                {"target": ref(name_path(name)), "component": "CharacterDamage",
                 "method": "AiDie", "arg": 2},
                {"target": ref(GROUP), "component": "DecreaseEnemyCounter",
                 "method": "DecreaseCounter"},
            ]},
        },
    }


def name_path(name):
    return GROUP + "/Hunter Templates/" + name


def flag_hint():
    text = {"type": "Text", "text": "SHOOT THE HUNTERS, CAPTURE THE FLAGS", "fontSize": 46,
            "alignment": 4, "color": "#ffd166"}
    hint = {"name": "Hint", "active": False, "components": [
        {"type": "RectTransform", "anchorMin": [0.5, 0], "anchorMax": [0.5, 0],
         "pivot": [0.5, 0.5], "anchoredPosition": [0, 260], "sizeDelta": [1400, 80]}, text]}
    return {"name": "Flag Hint", "components": [{"type": "Canvas", "sortingOrder": 15}],
            "children": [hint]}


def group(spots):
    starts = spots["infinite_starts"]
    edges = spots["edge_spawns"]
    kids = [
        {"name": "Player Starts", "components": [], "children": [
            point("Start " + str(i + 1), p, facing_centre(p[0], p[2])) for i, p in enumerate(starts)]},
        {"name": "Edge Spawns", "components": [], "children": [
            point("Edge " + str(i + 1), p) for i, p in enumerate(edges)]},
        {"name": "Hunter Templates", "components": [], "children": [hunter("Hunter")]},
        flag_hint(),
    ]
    manager = {
        "type": "AutomateLevelManager",
        "fps_Player": ref("Player Rig/Player"),
        "playerCameraSmoothMouseLook": ref("Player Rig/Main Camera"),
        "player_Spawn_Points": [ref(GROUP + "/Player Starts/Start " + str(i + 1))
                                for i in range(len(starts))],
        "types_OF_NPC": [ref(name_path("Hunter"))],
        "npc_Spawn_Points": [ref(GROUP + "/Edge Spawns/Edge " + str(i + 1))
                             for i in range(len(edges))],
        "total_Enemies_Per_Level": HUNTERS,
        "damageToPlayer": DAMAGE,
        "gernadeWeaaponBehaviour": ref(WEAPONS + "Grenade"),
        "time_Before_Start_Spawning": 3.0,
        "time_BTW_NPC_Spawns": 2.0,
    }
    return {"name": GROUP, "active": False,
            "components": [manager, {"type": "DecreaseEnemyCounter"}], "children": kids}


def add_infinite_group(objects, env_index, spots):
    del env_index
    for o in objects:
        for c in o.get("components", []):
            if c.get("type") == "EnemyCounter":
                c["captureFlagInicator"] = ref(GROUP + "/Flag Hint/Hint")
                c["isDisableFlagIndicator"] = True
                c["flagDisableTime"] = 7.0
    switch = {"name": "Mode Switch", "components": [{
        "type": "InfiniteModeGroups",
        "missionGroup": [ref("Wave Manager"), ref("Level Setup")],
        "infiniteGroup": [ref(GROUP)],
    }]}
    objects.insert(0, switch)
    objects.append(group(spots))
