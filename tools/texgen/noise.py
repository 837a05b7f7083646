"""The noise every surface is painted from: fields of N * N floats, row by row, that wrap
at the edges so the textures tile. Seeded, so a surface is the same on every run."""
import random

N = 256


def lattice_noise(seed, period):
    """Smooth value noise repeating every `period` cells across the picture."""
    rng = random.Random(seed)
    grid = [[rng.random() for _ in range(period)] for _ in range(period)]
    cell = N / period
    out = [0.0] * (N * N)
    # Rows and columns fall on the lattice alike: the two cells each lies between and the
    # smoothed step from the first to the second.
    xs = []
    for x in range(N):
        f = x / cell
        i = int(f)
        t = f - i
        xs.append((i % period, (i + 1) % period, t * t * (3 - 2 * t)))
    for y, (j0, j1, ty) in enumerate(xs):
        r0, r1 = grid[j0], grid[j1]
        row = y * N
        for x, (i0, i1, tx) in enumerate(xs):
            a = r0[i0] + (r0[i1] - r0[i0]) * tx
            b = r1[i0] + (r1[i1] - r1[i0]) * tx
            out[row + x] = a + (b - a) * ty
    return out


def fbm(seed, period, octaves, gain=0.5):
    """Octaves of noise, each twice as fine, scaled to 0..1."""
    total = [0.0] * (N * N)
    amp, norm = 1.0, 0.0
    for o in range(octaves):
        layer = lattice_noise(seed * 31 + o, min(period << o, N))
        for k in range(N * N):
            total[k] += layer[k] * amp
        norm += amp
        amp *= gain
    return [v / norm for v in total]


def hash01(seed, x, y):
    """A fixed random value per pixel (or per cell), without a lattice."""
    h = (x * 374761393 + y * 668265263 + seed * 2246822519) & 0xFFFFFFFF
    h = ((h ^ (h >> 13)) * 1274126177) & 0xFFFFFFFF
    return ((h ^ (h >> 16)) & 0xFFFF) / 65535.0
