"""The five environments' ground plans: size, looks, and where everything stands.

A plan keeps the same skeleton in every environment (level starts in the south, spawn
points in a wide ring, patrol routes crossing the middle, a side room in the south-east
corner) and fills the rest with the theme's obstacles, drawn with a seeded random so a run
always gives the same map. Obstacles keep a walkable gap to each other and stay off every
named point, so the navigation mesh stays one connected piece and no point is walled in.
"""
import math
import random

LEVELS = 20
GAP = 2.5  # metres kept free between obstacles: wider than a soldier, so no pocket closes
CLEAR = 2.0  # metres kept free round every named point
# Props, set down after the obstacles, keep this far from where an infinite run starts: the
# player standing there sees the hunters come (the rest of the map is theirs to hide in).
PROP_CLEAR = 12.0

# Looks: (surface tag, shared material) of the ground, walls, cover, crates, metal and props
# (content/materials; the tag picks footsteps and impacts); sky, fog, ambient and sun; the
# ambience's loops as (clip, volume, where): where None plays everywhere, else it is a spot
# (x, z) in fractions of the size, heard from close by.
THEMES = [
    {
        "name": "Desert Compound",
        "size": (80, 76),
        "seed": 101,
        "ground": ("Dirt", "Sand"),
        "wall": ("Stone", "Adobe"),
        "cover": ("Dirt", "Sandbag"),
        "crate": ("Wood", "Crate"),
        "metal": ("Metal", "WaterTank"),
        "roof": ("Wood", "Planks"),
        "barrel": ("Metal", "BarrelOlive"),
        "vehicle": ("Metal", "VehicleSand"),
        "sky": ("#4f8fd6", "#f0d8a8", "#b59468"),
        "fog": ("#e8d2a6", 45, 170),
        "ambient": "#8a7a66",
        "sun": ([55, -40, 0], "#fff0d0", 1.0),
        "obstacles": [("building", 7), ("cover", 12), ("crates", 8), ("tank", 3)],
        "props": [("barrels", 5), ("truck", 2)],
        "ambience": [("ambient_wind", 0.35, None), ("ambient_gunfire", 0.25, None)],
        "opening": 3,
        "cut_scene": False,
    },
    {
        "name": "Warehouse",
        "size": (70, 60),
        "seed": 202,
        "ground": ("Stone", "Concrete"),
        "wall": ("Metal", "CorrugatedMetal"),
        "cover": ("Wood", "Planks"),
        "crate": ("Wood", "Crate"),
        "metal": ("Metal", "Steel"),
        "roof": ("Wood", "Planks"),
        "barrel": ("Metal", "BarrelBlue"),
        "vehicle": ("Metal", "ContainerOrange"),
        "container0": ("Metal", "ContainerOrange"),
        "container1": ("Metal", "ContainerGreen"),
        "sky": ("#5c6f86", "#aeb7bf", "#6c6a66"),
        "fog": ("#9ea7ae", 30, 120),
        "ambient": "#70757c",
        "sun": ([62, 20, 0], "#f3f1ea", 0.85),
        "obstacles": [("shelf", 8), ("crates", 12), ("cover", 6), ("pillar", 6)],
        "props": [("barrels", 5), ("container", 2)],
        "ambience": [("ambient_machinery", 0.15, None), ("ambient_machinery", 0.8, (-0.3, 0.3)),
                     ("ambient_machinery", 0.8, (0.32, -0.05))],
        "opening": 4,
        "cut_scene": False,
    },
    {
        "name": "Village",
        "size": (90, 80),
        "seed": 303,
        "ground": ("Dirt", "Grass"),
        "wall": ("Stone", "Brick"),
        "cover": ("Wood", "Planks"),
        "crate": ("Wood", "Crate"),
        "metal": ("Metal", "Steel"),
        "roof": ("Wood", "Planks"),
        "barrel": ("Wood", "BarrelYellow"),
        "vehicle": ("Metal", "VehicleOlive"),
        "sky": ("#5a94d8", "#d4e2ea", "#7d8660"),
        "fog": ("#c9d6dc", 50, 190),
        "ambient": "#6e7464",
        "sun": ([42, -120, 0], "#ffe9c8", 0.95),
        "obstacles": [("house", 8), ("fence", 10), ("crates", 6), ("well", 1)],
        "props": [("barrels", 3), ("truck", 1)],
        "ambience": [("ambient_wind", 0.25, None), ("ambient_gunfire", 0.3, None)],
        "opening": 3,
        "cut_scene": True,
    },
    {
        "name": "Dock",
        "size": (90, 70),
        "seed": 404,
        "ground": ("Wood", "Planks"),
        "wall": ("Stone", "Concrete"),
        "cover": ("Metal", "Steel"),
        "crate": ("Wood", "Crate"),
        "metal": ("Metal", "ContainerBlue"),
        "roof": ("Wood", "Planks"),
        "barrel": ("Metal", "BarrelBlue"),
        "vehicle": ("Metal", "VehicleOlive"),
        "container0": ("Metal", "ContainerBlue"),
        "container1": ("Metal", "ContainerGreen"),
        "container2": ("Metal", "ContainerOrange"),
        "bollard": ("Metal", "Bollard"),
        "sky": ("#6b8fb4", "#c4d1da", "#5b6c78"),
        "fog": ("#b4c2cc", 35, 150),
        "ambient": "#66717a",
        "sun": ([38, 70, 0], "#fbe6cf", 0.9),
        "obstacles": [("container", 12), ("crates", 8), ("bollard", 8)],
        "props": [("barrels", 5)],
        "water": "#2f5470",
        "ambience": [("ambient_wind", 0.15, None), ("ambient_gulls", 0.5, None), ("ambient_gulls", 0.9, (-0.25, 0.48)),
                     ("ambient_gulls", 0.9, (0.3, 0.48))],
        "opening": 4,
        "cut_scene": False,
    },
    {
        "name": "Snow Base",
        "size": (80, 80),
        "seed": 505,
        "ground": ("Dirt", "Snow"),
        "wall": ("Stone", "Concrete"),
        "cover": ("Stone", "ConcreteSnow"),
        "crate": ("Wood", "Crate"),
        "metal": ("Metal", "BunkerMetal"),
        "roof": ("Wood", "Planks"),
        "barrel": ("Metal", "BarrelOlive"),
        "vehicle": ("Metal", "VehicleOlive"),
        "tank": ("Metal", "FuelTank"),
        "sky": ("#7f9fc0", "#e4ebf0", "#c8d2d8"),
        "fog": ("#dfe6ea", 25, 130),
        "ambient": "#8a949c",
        "sun": ([30, 150, 0], "#e8f0ff", 0.8),
        "obstacles": [("bunker", 6), ("cover", 10), ("crates", 6), ("tank", 4)],
        "props": [("barrels", 4), ("truck", 2)],
        "ambience": [("ambient_snow_wind", 0.4, None), ("ambient_gunfire", 0.2, None)],
        "opening": 3,
        "cut_scene": False,
    },
]


# Round props: an upright cylinder, and a wheel whose axle runs along x (z when turned).
# A wheel's "h" is its tyre's width and its sizes are the diameter.
ROUND = ("Cylinder", None)
WHEEL = ("Cylinder", (0, 0, 90))


def turned(shape):
    return ("Cylinder", (90, 0, 0)) if shape == WHEEL else shape


def r2(v):
    """Two decimals, and no "-0.0", so the files read the same on every run."""
    v = round(v, 2)
    if v == 0:
        v = 0.0
    return int(v) if v == int(v) else v


def vec(*xs):
    return [r2(x) for x in xs]


def kill_targets():
    """3 on the first level, one more each level after."""
    return [3 + i for i in range(LEVELS)]


def level_seconds():
    """4:00 on the first level up to 8:40 on the last, in whole seconds."""
    return [240 + (i * 280) // (LEVELS - 1) for i in range(LEVELS)]


class Plan:
    """Where everything of one environment stands."""

    def __init__(self, index):
        self.index = index
        self.theme = THEMES[index]
        self.w, self.d = self.theme["size"]
        w, d = self.w, self.d
        self.rng = random.Random(self.theme["seed"])
        # (name, centre x, centre z, size x, height, size z, material key) of every box.
        self.boxes = []
        self.footprints = []  # (x0, z0, x1, z1) of every obstacle, the gap not included

        self.level_starts = []
        for row in range(4):
            for col in range(5):
                self.level_starts.append((-6 + 3 * col, -d / 2 + 5 + 2.5 * row))
        self.spawn_points = [(-0.4 * w + 0.2 * w * k, d / 2 - 6) for k in range(5)]
        self.spawn_points += [(-0.42 * w, 0.05 * d), (0, 0.05 * d), (0.42 * w, 0.05 * d)]
        self.spawn_points += [(-0.42 * w, -0.2 * d), (0.42 * w, -0.2 * d)]
        self.routes = [
            [(-0.35 * w, 0.3 * d), (0.35 * w, 0.3 * d), (0.35 * w, 0.12 * d), (-0.35 * w, 0.12 * d)],
            [(0, -0.28 * d), (0, 0.22 * d), (0.18 * w, 0.38 * d), (-0.18 * w, 0.38 * d)],
            [(-0.4 * w, -0.1 * d), (-0.12 * w, 0.2 * d), (-0.38 * w, 0.4 * d)],
            [(0.4 * w, -0.1 * d), (0.12 * w, 0.2 * d), (0.38 * w, 0.4 * d)],
        ]
        self.gift_boxes = [(-0.1 * w, -0.3 * d), (0.1 * w, 0.35 * d)]
        # The side room: 6 x 5 inside, in the south-east corner, its doorway facing north.
        self.room_centre = (w / 2 - 4.5, -d / 2 + 3.5)
        self.room_faces_north = True
        self.keep_clear = []  # (x0, z0, x1, z1) that no obstacle may touch
        rx, rz = self.room_centre
        self.room_door = (rx, rz + 2.7)
        self.spots = {
            "flag_a": (-0.3 * w, -0.3 * d),
            "flag_b": (0.3 * w, 0.38 * d),
            "side_room_door": self.room_door,
            "side_room": self.room_centre,
            "kit": (0.15 * w, -0.3 * d),
            "coins": (-0.15 * w, 0.15 * d),
            "bullets": (0.2 * w, -0.05 * d),
            "grenade_crate": (-0.22 * w, -0.4 * d),
            "medkit_crate": (0.22 * w, -0.4 * d),
            "token": (0.08 * w, 0.44 * d),
            "infinite_starts": [(-0.3 * w, -0.15 * d), (0.3 * w, -0.15 * d), (-0.06 * w, 0.3 * d)],
            "edge_spawns": [
                (-0.45 * w, -0.38 * d),
                (0.46 * w, -0.08 * d),
                (-0.45 * w, 0.22 * d),
                (0.45 * w, 0.22 * d),
                (-0.22 * w, 0.45 * d),
                (0.25 * w, 0.45 * d),
            ],
        }
        if index == 0:
            self._first_level_tour()
        self._check_points()
        self._walls()
        self._side_room()
        self._obstacles()

    def _first_level_tour(self):
        """The first environment keeps a short walk from the first level's start: a strafe
        west over the coin token, the touch kit and both crates, then north into a flag's
        zone before the side room's doorway, which faces the walker (south) so he sees the
        door swing open. A gift box stands straight ahead of the start, off that walk, so
        its panel never covers the crates' buttons. Everything is reached within seconds,
        before the first soldiers come near."""
        sx, sz = self.level_starts[0]
        line = sx - 8.4  # the crates' and the flag's line, west of the start grid
        self.spots.update({
            "token": (sx - 1.6, sz),
            "kit": (sx - 3.2, sz),
            "medkit_crate": (sx - 5.2, sz),
            "grenade_crate": (line, sz),
            # Its zone reaches through the doorway, a step beside the walk line.
            "flag_a": (line + 0.8, sz + 4.5),
        })
        self.room_faces_north = False
        self.room_door = (line, sz + 5.5)
        self.room_centre = (line, sz + 5.5 + 2.7)
        self.spots["side_room_door"] = self.room_door
        self.spots["side_room"] = self.room_centre
        self.gift_boxes[0] = (sx, sz + 12)
        # The walk itself, start to doorway and start to gift box.
        self.keep_clear += [(line - 1.5, sz - 1.5, sx + 1, sz + 5.5), (sx - 1.5, sz, sx + 1.5, sz + 12)]

    # ---- named points ----

    def named_points(self):
        pts = list(self.level_starts) + list(self.spawn_points) + list(self.gift_boxes)
        for route in self.routes:
            pts += route
        for v in self.spots.values():
            pts += v if isinstance(v, list) else [v]
        return pts

    def _check_points(self):
        # A spawn trigger is 4 m across: spaced wider, the player stands in one at most.
        sp = self.spawn_points
        for i in range(len(sp)):
            for j in range(i):
                assert math.dist(sp[i], sp[j]) > 8, (self.index, i, j)
        for p in self.named_points():
            assert abs(p[0]) < self.w / 2 - 1.5 and abs(p[1]) < self.d / 2 - 1.5, (self.index, p)

    # ---- geometry ----

    def box(self, name, x, z, sx, h, sz, key, y0=0.0, shape=None):
        """shape: None for a box, or ("Cylinder", rotation) for a round prop."""
        self.boxes.append((name, x, z, sx, h, sz, key, y0, shape))

    def key(self, wanted, fallback="metal"):
        return wanted if wanted in self.theme else fallback

    def _walls(self):
        w, d = self.w, self.d
        self.box("Wall North", 0, d / 2 + 0.5, w + 2, 5, 1, "wall")
        self.box("Wall South", 0, -d / 2 - 0.5, w + 2, 5, 1, "wall")
        self.box("Wall East", w / 2 + 0.5, 0, 1, 5, d, "wall")
        self.box("Wall West", -w / 2 - 0.5, 0, 1, 5, d, "wall")

    def _side_room(self):
        rx, rz = self.room_centre
        t, h = 0.4, 3.2
        iw, idp = 6.0, 5.0
        door = 2.0
        x0, x1 = rx - iw / 2, rx + iw / 2
        z0, z1 = rz - idp / 2, rz + idp / 2
        self.box("Side Room West", x0 - t / 2, rz, t, h, idp + 2 * t, "wall")
        self.box("Side Room East", x1 + t / 2, rz, t, h, idp + 2 * t, "wall")
        side = (iw - door) / 2
        front = z1 + t / 2 if self.room_faces_north else z0 - t / 2
        self.box("Side Room Front West", x0 + side / 2, front, side, h, t, "wall")
        self.box("Side Room Front East", x1 - side / 2, front, side, h, t, "wall")
        self.box("Side Room Lintel", rx, front, door, h - 2.4, t, "wall", y0=2.4)
        if self.room_faces_north:
            # Its back on the outer wall: no gap behind it for anything to stand in.
            self.footprints.append((x0 - t, z0 - 1, x1 + t, z1 + t))
        else:
            self.box("Side Room Back", rx, z1 + t / 2, iw + 2 * t, h, t, "wall")
            self.footprints.append((x0 - t, z0 - t, x1 + t, z1 + t))

    def _free(self, fp):
        x0, z0, x1, z1 = fp
        if x0 < -self.w / 2 + 2.5 or x1 > self.w / 2 - 2.5:
            return False
        if z0 < -self.d / 2 + 2.5 or z1 > self.d / 2 - 2.5:
            return False
        for a0, b0, a1, b1 in self.footprints:
            if x0 < a1 + GAP and a0 < x1 + GAP and z0 < b1 + GAP and b0 < z1 + GAP:
                return False
        for px, pz in self.named_points():
            cx = min(max(px, x0), x1)
            cz = min(max(pz, z0), z1)
            if math.hypot(px - cx, pz - cz) < CLEAR:
                return False
        # The way out of the level starts and into the side room stays open.
        if x0 < 10 and x1 > -10 and z0 < -self.d / 2 + 16:
            return False
        dx, dz = self.room_door
        ahead = (dz - 1, dz + 4) if self.room_faces_north else (dz - 4, dz + 1)
        if x0 < dx + 3 and x1 > dx - 3 and z0 < ahead[1] and z1 > ahead[0]:
            return False
        for a0, b0, a1, b1 in self.keep_clear:
            if x0 < a1 and a0 < x1 and z0 < b1 and b0 < z1:
                return False
        return True

    def _obstacles(self):
        counter = {}
        for group in ("obstacles", "props"):
            for kind, count in self.theme[group]:
                placed, tries = 0, 0
                while placed < count and tries < 400:
                    tries += 1
                    if self._place(kind, counter, group == "props"):
                        placed += 1

    def _clear_of_starts(self, fp):
        x0, z0, x1, z1 = fp
        for px, pz in self.spots["infinite_starts"]:
            cx, cz = min(max(px, x0), x1), min(max(pz, z0), z1)
            if math.hypot(px - cx, pz - cz) < PROP_CLEAR:
                return False
        return True

    def _place(self, kind, counter, prop=False):
        rng = self.rng
        x = rng.uniform(-self.w / 2 + 4, self.w / 2 - 4)
        z = rng.uniform(-self.d / 2 + 4, self.d / 2 - 4)
        turn = rng.random() < 0.5
        parts = []  # (dx, dz, sx, h, sz, key, y0, shape) around (x, z)
        # The index this one gets when it fits: picks its paint without another random draw.
        nth = counter.get(kind, 0)
        if kind in ("building", "house"):
            sx, sz = rng.uniform(5, 9), rng.uniform(5, 8)
            h = rng.uniform(3.5, 6)
            parts.append((0, 0, sx, h, sz, "wall", 0, None))
            if kind == "house":
                parts.append((0, 0, sx + 0.6, 0.4, sz + 0.6, "roof", h, None))
        elif kind == "cover":
            sx, sz = rng.uniform(3, 5), 0.7
            parts.append((0, 0, sx, 1.2, sz, "cover", 0, None))
        elif kind == "fence":
            sx, sz = rng.uniform(5, 8), 0.2
            parts.append((0, 0, sx, 1.1, sz, "cover", 0, None))
        elif kind == "crates":
            n = rng.randint(1, 3)
            for k in range(n):
                parts.append((k * 1.3 - (n - 1) * 0.65, 0, 1.2, 1.2, 1.2, "crate", 0, None))
            if n > 1:
                parts.append((0, 0, 1.2, 1.2, 1.2, "crate", 1.2, None))
        elif kind == "tank":
            parts.append((0, 0, 2.2, 3.5, 2.2, self.key("tank"), 0, ROUND))
        elif kind == "pillar":
            parts.append((0, 0, 1, 6, 1, "metal", 0, None))
        elif kind == "shelf":
            parts.append((0, 0, rng.uniform(8, 12), 3.5, 1.4, "metal", 0, None))
        elif kind == "container":
            paint = self.key("container" + str(nth % 3), self.key("container0"))
            parts.append((0, 0, 6.1, 2.6, 2.45, paint, 0, None))
            if rng.random() < 0.4:
                top = self.key("container" + str((nth + 1) % 3), paint)
                parts.append((0, 0, 6.1, 2.6, 2.45, top, 2.6, None))
        elif kind == "bollard":
            parts.append((0, 0, 0.6, 0.9, 0.6, self.key("bollard"), 0, ROUND))
        elif kind == "bunker":
            parts.append((0, 0, rng.uniform(5, 7), 3, rng.uniform(4, 6), "metal", 0, None))
        elif kind == "well":
            parts.append((0, 0, 2, 1, 2, "wall", 0, None))
        elif kind == "barrels":
            # Oil drums stood together, upright.
            n = rng.randint(2, 4)
            for dx, dz in [(0, 0), (0.65, 0), (0.32, 0.56), (0.97, 0.56)][:n]:
                parts.append((dx - 0.48, dz - 0.28, 0.6, 0.9, 0.6, "barrel", 0, ROUND))
        elif kind == "truck":
            # A lorry of boxes on six wheels, its cab to +z: 2.3 m wide, 6 m long.
            parts.append((0, -0.1, 2.1, 0.45, 5.8, "vehicle", 0.55, None))
            parts.append((0, 2.05, 2.3, 1.7, 1.7, "vehicle", 1.0, None))
            parts.append((0, -0.95, 2.3, 1.9, 3.9, "vehicle", 1.0, None))
            for wz in (2.0, -0.5, -2.1):
                for wx in (-1.0, 1.0):
                    parts.append((wx, wz, 0.95, 0.3, 0.95, "wheel", 0.0, WHEEL))
        if turn:
            parts = [(dz, dx, sz, h, sx, key, y0, turned(shape))
                     for dx, dz, sx, h, sz, key, y0, shape in parts]
        x0 = min(x + p[0] - p[2] / 2 for p in parts)
        x1 = max(x + p[0] + p[2] / 2 for p in parts)
        z0 = min(z + p[1] - p[4] / 2 for p in parts)
        z1 = max(z + p[1] + p[4] / 2 for p in parts)
        fp = (x0, z0, x1, z1)
        if not self._free(fp) or (prop and not self._clear_of_starts(fp)):
            return False
        counter[kind] = counter.get(kind, 0) + 1
        label = kind.capitalize() + " " + str(counter[kind])
        for k, (dx, dz, sx, h, sz, key, y0, shape) in enumerate(parts):
            name = label if len(parts) == 1 else label + " Piece " + str(k + 1)
            self.box(name, x + dx, z + dz, sx, h, sz, key, y0, shape)
        self.footprints.append(fp)
        return True
