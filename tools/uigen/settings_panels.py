"""The menu's settings panel, profile dialog and rating dialog, as scene objects for
content/scenes/generate_menu.py.

The settings panel is a root object of its own (it survives scene loads, so it cannot sit in
the menu's canvas): settings_root() goes into the scene's objects. profile_panel() and
rate_panel() go into the menu canvas, profile_summary() into the main panel. Canvas units of
the 1920x1080 reference, top left origin: controls at least 144 units a side, texts at least
36 (24 px at 1280x720).
"""
from widgets import button, call, fill, image, label, part, ref, rt, text

SETTINGS = "Settings"
SETTINGS_PANEL = SETTINGS + "/SettingsPanel"
PROFILE = "Canvas/ProfilePanel"
RATE = "Canvas/RatePanel"
MENU = "Menu"
ORANGE, BLUE, RED, GREEN, GOLD, DARK = ("#e07a1f", "#2c4a5a", "#5a2c2c", "#2f6b3a", "#ffd54f",
                                        "#1f2a36")
FLAGS = ["Layer 58", "Layer 12", "Layer 23", "Layer 31", "Layer 44", "Layer 67", "Layer 75",
         "Layer 86"]
AVATARS = 4


def hidden(o):
    o["active"] = False
    return o


def backdrop():
    return {"name": "Backdrop", "components": [fill(), image("#0b1320f0")]}


def switch(name, caption, x, y, method, tick=False):
    """A switch whose face colour tells its state; with `tick` an ON mark shows it too."""
    kids = []
    if tick:
        kids = [{"name": "Tick", "components": [part(0.72, 0, 1, 1), text("ON", 40, 4, GOLD)]}]
    b = button(name, "", x, y, 500, 150, [call(SETTINGS, "SettingsPanel", method)],
               children=[{"name": "Caption", "components": [
                   part(0.04, 0, 0.72, 1), text(caption, 44, 3)]}] + kids)
    return b


def slider(name, path, x, y, w, h, on_change):
    return {"name": name,
            "components": [rt(x, y, w, h), image("#303846"),
                           {"type": "Slider", "value": 0.2, "fillRect": ref(path + "/Fill"),
                            "handleRect": ref(path + "/Handle"), "onValueChanged": on_change}],
            "children": [
                {"name": "Fill", "components": [part(0, 0.3, 0.2, 0.7),
                                                image("#f0a030", hits=False)]},
                {"name": "Handle", "components": [
                    {"type": "RectTransform", "anchorMin": [0.2, 0], "anchorMax": [0.2, 1],
                     "pivot": [0.5, 0.5], "anchoredPosition": [0, 0], "sizeDelta": [40, 0]},
                    image("#ffffff", hits=False)]}]}


def star(name, on_click):
    """A star button: its own face is the star's shape (RateUs tints it black while empty),
    a gold rim over it, and the gold filled star over both once chosen (the pictures come
    from tools/uigen/stars.py)."""
    return {"name": name, "components": [rt(0, 0, 150, 150),
                                         image("#000000", "ui/pictures/star_filled"),
                                         {"type": "Button", "onClick": on_click}],
            "children": [
                {"name": "Rim", "components": [fill(), image(GOLD, "ui/pictures/star_empty",
                                                             hits=False)]},
                hidden({"name": "Fill", "components": [
                    fill(), image(GOLD, "ui/pictures/star_filled", hits=False)]})]}


def rate_us(path, x, y):
    """RateUs: five stars, RATE NOW for four or five, THANKS for fewer."""
    stars = []
    for i in range(5):
        s = star("Star%d" % i, [call(path, "RateUs", "ClickOnStars", i)])
        s["components"][0] = rt(x + 300 + i * 165, y, 150, 150)
        stars.append(s)
    rate = button("RateNow", "RATE NOW", x + 1140, y, 420, 150,
                  [call(path, "RateUs", "RateNow")], color=ORANGE, active=False)
    thanks = button("Thanks", "THANKS", x + 1140, y, 420, 150,
                    [call(path, "RateUs", "DisableStars")], color=GREEN, active=False)
    comp = {"type": "RateUs", "clickSound": "button_next",
            "starButtons": [ref("%s/Star%d" % (path, i)) for i in range(5)],
            "fillStarDummies": [ref("%s/Star%d/Fill" % (path, i)) for i in range(5)],
            "rateUsBtn": ref(path + "/RateNow"), "thanksBtn": ref(path + "/Thanks")}
    return {"name": "RateUs", "components": [fill(), comp],
            "children": [label("Caption", "RATE US", x, y, 280, 150, 44, 3)] + stars +
            [rate, thanks]}


def settings_root():
    """The one settings panel of the run: a root with its own canvas, the panel its first
    child."""
    p = SETTINGS_PANEL
    kids = [
        backdrop(),
        label("Title", "SETTINGS", 300, 20, 1320, 130, size=84),
        switch("Sound", "SOUND", 160, 180, "OnSoundBtnClick"),
        switch("Music", "MUSIC", 700, 180, "OnMusicBtnClick"),
        switch("AimAssist", "AIM ASSIST", 160, 370, "AimAssistToggle", tick=True),
        switch("AutoFire", "AUTO FIRE", 700, 370, "AutoFireToggle", tick=True),
        label("SensitivityCaption", "LOOK SPEED", 160, 560, 500, 150, 44, 3),
        slider("Sensitivity", p + "/Sensitivity", 700, 560, 1040, 150,
               [call(SETTINGS, "SettingsPanel", "ChangeSensitivity")]),
        rate_us(p + "/RateUs", 160, 740),
        button("Back", "BACK", 1540, 900, 320, 144,
               [call(SETTINGS, "SettingsPanel", "Close")], color=RED, cancel=True),
    ]
    # The back button sits low on the right, clear of the rating row.
    comp = {"type": "SettingsPanel",
            "Sound": ref(p + "/Sound"), "Music": ref(p + "/Music"),
            "Sound_child_Img": ref(p + "/Sound"), "Music_child_Img": ref(p + "/Music"),
            "aimTick": ref(p + "/AimAssist/Tick"), "autoFireTick": ref(p + "/AutoFire/Tick"),
            "smoothMouse": ref(p + "/Sensitivity")}
    panel = {"name": "SettingsPanel", "active": False, "components": [fill()],
             "children": kids}
    return {"name": SETTINGS, "components": [{"type": "Canvas", "sortingOrder": 5}, comp],
            "children": [panel]}


def profile_panel():
    """The profile dialog: name, avatar and flag, OK to keep them, BACK to leave them."""
    path = PROFILE
    flags = []
    for i, f in enumerate(FLAGS):
        col, row = i % 4, i // 4
        flags.append({
            "name": "Flag " + f,
            "components": [rt(560 + col * 250, 330 + row * 230, 220, 180),
                           image("#ffffff", "ui/flags/" + f), {"type": "Button"},
                           {"type": "AssignClickListener"}],
            "children": [hidden({"name": "Selected", "components": [
                fill(), image("#e07a1f80", "ui/pictures/ring")]})]})
    avatars = []
    for i in range(AVATARS):
        avatars.append({
            "name": "Avatar%d" % i,
            "components": [rt(1580 + (i % 2) * 170, 330 + (i // 2) * 230, 160, 160),
                           image("#ffffff", "ui/avatars/Player_%d" % i),
                           {"type": "Button", "onClick": [
                               call(MENU, "UserProfileInfo", "SelectPlayer", i)]}],
            "children": [hidden({"name": "Selected", "components": [
                fill(), image("#e07a1f90", "ui/pictures/ring", hits=False)]})]})
    name_field = {"name": "Name", "components": [
        rt(60, 330, 440, 150), image("#26323f"),
        {"type": "InputField", "characterLimit": 12, "textComponent": ref(path + "/Name/Text")}],
        "children": [{"name": "Text", "components": [part(0.05, 0, 0.95, 1),
                                                     text("Player", 44, 3)]}]}
    kids = [
        backdrop(),
        label("Title", "PROFILE", 300, 20, 1320, 130, size=84),
        label("NameHeading", "YOUR NAME", 60, 190, 440, 100, size=48),
        name_field,
        {"name": "Country", "components": [rt(130, 560, 300, 220), image("#ffffff")]},
        label("FlagHeading", "YOUR FLAG", 560, 190, 980, 100, size=48),
        {"name": "Flags", "components": [fill()], "children": flags},
        label("AvatarHeading", "AVATAR", 1560, 190, 360, 100, size=48),
        {"name": "Avatars", "components": [fill()], "children": avatars},
        button("Back", "BACK", 60, 900, 320, 144, [call(MENU, "UserProfileInfo", "Close")],
               color=RED, cancel=True),
        button("Ok", "OK", 1540, 900, 320, 144, [call(MENU, "UserProfileInfo", "OkBtn")],
               color=GREEN),
    ]
    return {"name": "ProfilePanel", "active": False, "components": [fill()], "children": kids}


def profile_component(daily_panel):
    return {"type": "UserProfileInfo", "dialog": ref(PROFILE),
            "UserName": ref(PROFILE + "/Name"),
            "UserProfileImage": [ref("%s/Avatars/Avatar%d" % (PROFILE, i))
                                 for i in range(AVATARS)],
            "selectedImage": ref("Canvas/MainPanel/ProfileSummary/Avatar"),
            "selectedName": ref("Canvas/MainPanel/ProfileSummary/Name"),
            "selectedFlag": ref("Canvas/MainPanel/ProfileSummary/Flag"),
            "countryImage": ref(PROFILE + "/Country"),
            "dailyrewardPanel": ref(daily_panel), "btnClick": "button_next"}


def profile_summary():
    """Avatar, name and flag on the main panel, under the title."""
    return {"name": "ProfileSummary", "components": [rt(1240, 170, 600, 120),
                                                     image("#0b132080")],
            "children": [
                {"name": "Avatar", "components": [rt(10, 10, 100, 100),
                                                  image("#ffffff", "ui/avatars/Player_0")]},
                {"name": "Name", "components": [rt(125, 10, 330, 100), text("Player", 44, 3)]},
                {"name": "Flag", "components": [rt(460, 15, 130, 90),
                                                image("#ffffff", "ui/flags/Layer 58")]}]}


def rate_panel():
    """RateUsPanelNew: stars, then SUBMIT (store page for four or five, thanks and the
    feedback mail for fewer) or LATER."""
    path = RATE
    box = path + "/Box"
    stars = []
    for i in range(5):
        s = star("Star%d" % i, [call(box + "/Prompt", "RateUsPanelNew", "Check_Star_Count", i)])
        s["components"][0] = rt(170 + i * 170, 200, 150, 150)
        stars.append(s)
    close = [call(MENU, "MainMenuController", "HidePanel", ref(path))]
    thank_you = hidden({"name": "ThankYou", "components": [rt(60, 380, 1000, 220),
                                                           image("#26323f")],
                        "children": [
                            label("Note", "Thanks! Tell us what to do better.", 20, 10, 960, 70,
                                  40),
                            button("Feedback", "FEEDBACK", 320, 80, 360, 144, [
                                call(box + "/Prompt", "RateUsPanelNew", "SendEmail")],
                                color=ORANGE)]})
    rated = hidden(label("Rated", "Thank you for rating Strikeline!", 60, 400, 1000, 100, 44,
                         4, GOLD))
    comp = {"type": "RateUsPanelNew", "OffParent": True,
            "hollowStars": [ref("%s/Star%d" % (box, i)) for i in range(5)],
            "fillStars": [ref("%s/Star%d/Fill" % (box, i)) for i in range(5)],
            "yesBTN": ref(box + "/Submit"), "noBTN": ref(box + "/Later"),
            "thankYouPanel": ref(box + "/ThankYou"), "panelBG": ref(box + "/Rated")}
    kids = [label("Title", "RATE STRIKELINE", 60, 30, 680, 110, size=64, align=3),
            {"name": "Prompt", "components": [rt(60, 380, 1000, 100), comp],
             "children": [{"name": "Text", "components": [
                 fill(), text("How many stars would you give us?", 40)]}]}] + stars + [
        thank_you, rated,
        button("Submit", "SUBMIT", 140, 630, 360, 144, [
            call(box + "/Prompt", "RateUsPanelNew", "SendEmail_Or_Open_PlayStore")],
            color=GREEN, active=False),
        button("Later", "LATER", 620, 630, 360, 144, close, active=False),
        button("Close", "CLOSE", 760, 30, 320, 144, close, color=RED, cancel=True),
    ]
    return {"name": "RatePanel", "active": False, "components": [fill()], "children": [
        {"name": "Dim", "components": [fill(), image("#000000c0")]},
        {"name": "Box", "components": [rt(400, 120, 1120, 820), image(DARK)], "children": kids}]}
