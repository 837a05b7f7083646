"""Shapes as signed distances (negative inside, in pixels) for the picture scripts, and the
soft edge that turns a distance into coverage. Drawing from distances keeps edges smooth
without supersampling, and outlines are just bands of distance outside a shape."""
import math


def cover(d, half=0.0):
    """Coverage of a pixel at distance d from a shape grown by `half`: 1 inside, 0 outside,
    fading over one pixel."""
    return max(0.0, min(1.0, half + 0.5 - d))


def circle(cx, cy, r):
    return lambda x, y: math.hypot(x - cx, y - cy) - r


def box(cx, cy, hw, hh, radius=0.0):
    """A box of half sizes hw x hh round (cx, cy), its corners rounded by `radius`."""
    def d(x, y):
        qx = abs(x - cx) - hw + radius
        qy = abs(y - cy) - hh + radius
        out = math.hypot(max(qx, 0.0), max(qy, 0.0))
        return out + min(max(qx, qy), 0.0) - radius
    return d


def segment_distance(x, y, ax, ay, bx, by):
    """Distance from (x, y) to the segment a-b; a polyline's repeated point is a dot."""
    vx, vy = bx - ax, by - ay
    t = ((x - ax) * vx + (y - ay) * vy) / (vx * vx + vy * vy or 1)
    t = max(0.0, min(1.0, t))
    return math.hypot(x - ax - t * vx, y - ay - t * vy)


def segment(ax, ay, bx, by, half):
    """A stroke from a to b, `half` wide each side, with round ends."""
    return lambda x, y: segment_distance(x, y, ax, ay, bx, by) - half


def crosses(x, y, ax, ay, bx, by):
    """Whether a ray from (x, y) to the left crosses the edge a-b: an odd count of crossings
    puts the point inside (the even-odd rule)."""
    return (ay > y) != (by > y) and x < ax + (y - ay) * (bx - ax) / (by - ay)


def polygon(points):
    """A closed polygon (the last corner joins the first), signed by the even-odd rule."""
    def d(x, y):
        best = float("inf")
        inside = False
        n = len(points)
        for i in range(n):
            ax, ay = points[i]
            bx, by = points[(i + 1) % n]
            best = min(best, segment_distance(x, y, ax, ay, bx, by))
            if crosses(x, y, ax, ay, bx, by):
                inside = not inside
        return -best if inside else best
    return d


def union(*shapes):
    return lambda x, y: min(s(x, y) for s in shapes)


def subtract(shape, *holes):
    return lambda x, y: max(shape(x, y), -min(h(x, y) for h in holes))
