"""The fall catch under each environment: a wide trigger well below the ground whose
Respawn puts whatever drops into it (the player, a soldier, a loose body) back on the
ground at the first endless-mode start, which every plan keeps clear.
"""

CATCH_DEPTH = -20.0  # metres: below every floor, above nothing
CATCH_SIZE = [400.0, 6.0, 400.0]


def respawn_objects(spots):
    x, _, z = spots["infinite_starts"][0]
    node = {"name": "Respawn Node", "position": [x, 0.5, z]}
    catch = {
        "name": "Fall Catch",
        "position": [0.0, CATCH_DEPTH, 0.0],
        "components": [
            {"type": "BoxCollider", "isTrigger": True, "size": CATCH_SIZE},
            {"type": "Respawn", "RespawnNode": {"ref": "Respawn Node"}},
        ],
    }
    return [node, catch]
