"""Objects added to each environment beside its layout: pickups, flags and the side room's
door. Each environment passes its named spots (see layouts.py); return a list of scene
objects (the same dictionaries the scene file holds), appended at the end of the scene.

Every environment gets one item of each kind, both flags and the door, all as prefab
instances (content/prefabs), so a change to an item reaches every level. They stand apart
from the "Level" object, so they never cut the navigation mesh: soldiers walk through the
items' zones, and the doorway stays open on the mesh.
"""

# (spot, prefab, object name)
ITEMS = [
    ("kit", "PickupHealthKit", "Health Kit"),
    ("medkit_crate", "PickupMedicalCrate", "Medical Crate"),
    ("grenade_crate", "PickupGrenadeCrate", "Grenade Crate"),
    ("coins", "PickupCoins", "Coin Pack"),
    ("bullets", "PickupBullets", "Bullet Pack"),
    ("token", "PickupCoinToken", "Coin Token"),
]

DOOR_WIDTH = 2.0  # the side room's doorway


def instance(prefab, name, at, yaw=None):
    o = {"prefab": prefab, "name": name, "position": list(at)}
    if yaw is not None:
        o["rotation"] = [0, yaw, 0]
    return o


def extra_objects(env_index, spots):
    del env_index
    items = [instance(prefab, name, spots[spot]) for spot, prefab, name in ITEMS]
    flags = [instance("Flag", "Flag A", spots["flag_a"]), instance("Flag", "Flag B", spots["flag_b"])]
    # The doorway faces north; the door's hinge is its root and its panel runs along local +x.
    # Turned half round, the hinge sits at the doorway's east post and the panel swings
    # south, into the room, away from a player coming in.
    x, y, z = spots["side_room_door"]
    door = instance("Door", "Side Room Door", [x + DOOR_WIDTH / 2, y, z], yaw=180)
    return [
        {"name": "Pickups", "children": items},
        {"name": "Flags", "children": flags},
        door,
    ]
