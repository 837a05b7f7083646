"""Scene objects the menu's panels are built from: rectangles, images, texts, buttons and
the calls they make. Canvas units of the 1920x1080 reference, top left origin. Every
control is at least MIN_CONTROL units a side and every text at least MIN_TEXT (24 px at
1280x720), so a thumb can hit them and an eye can read them on a phone; building one
smaller fails here rather than on a device."""

MIN_CONTROL, MIN_TEXT = 144, 36
BLUE = "#2c4a5a"


def ref(path):
    return {"ref": path}


def call(target, component, method, arg=None):
    b = {"target": ref(target), "component": component, "method": method}
    if arg is not None:
        b["arg"] = arg
    return b


def rt(x, y, w, h):
    return {"type": "RectTransform", "anchorMin": [0, 0], "anchorMax": [0, 0], "pivot": [0, 0],
            "anchoredPosition": [x, y], "sizeDelta": [w, h]}


def part(x0, y0, x1, y1):
    """A child covering the share [x0, x1] x [y0, y1] of its parent."""
    return {"type": "RectTransform", "anchorMin": [x0, y0], "anchorMax": [x1, y1],
            "pivot": [0.5, 0.5], "anchoredPosition": [0, 0], "sizeDelta": [0, 0]}


def fill():
    return part(0, 0, 1, 1)


def image(color, sprite=None, hits=True, **extra):
    c = {"type": "Image", "color": color}
    if sprite:
        c["sprite"] = sprite
    if not hits:
        c["raycastTarget"] = False
    c.update(extra)
    return c


def text(t, size=44, align=4, color="#ffffff"):
    assert size >= MIN_TEXT, t
    return {"type": "Text", "text": t, "fontSize": size, "alignment": align, "color": color}


def label(name, t, x, y, w, h, size=44, align=4, color="#ffffff", active=True):
    o = {"name": name, "components": [rt(x, y, w, h), text(t, size, align, color)]}
    if not active:
        o["active"] = False
    return o


def button(name, caption, x, y, w, h, on_click=None, color=BLUE, cancel=False, size=44,
           children=None, sprite=None, comps=None, active=True):
    """A coloured button with its caption centred (none when empty); `comps` go after the
    Button component."""
    assert w >= MIN_CONTROL and h >= MIN_CONTROL, name
    b = {"type": "Button", "onClick": on_click or []}
    if cancel:
        b["cancel"] = True
    kids = [{"name": "Label", "components": [fill(), text(caption, size)]}] if caption else []
    o = {"name": name, "components": [rt(x, y, w, h), image(color, sprite), b] + (comps or []),
         "children": kids + (children or [])}
    if not active:
        o["active"] = False
    return o
