#!/usr/bin/env python3
"""Writes the skin's SVG drawings into this folder (svg/).

The SVG files are the sources the build renders to PNG; this script is how they were drawn.
Edit the shapes or colours here and run it again (python3 draw_skin.py); the build picks the
new drawings up. Every drawing is sized in pixels at 1x, and shapes sit on whole or half
pixels so that edges and glyphs stay crisp at 1x.
"""
import math
import os

HERE = os.path.dirname(os.path.abspath(__file__))
OUT = os.path.join(HERE, "svg")

FONT = "DejaVu Sans"

# Palette: graphite body, green glyphs (the list's default text colour), yellow accents
# (the default highlight colour).
GREEN = "#3fe070"
GREEN_HOT = "#a4ffbf"
GREEN_GLOW = "#39ff6e"
GREEN_DOWN = "#27a84c"
GREY_OFF = "#4d535a"
YELLOW = "#ffd21e"

# The four frames of a skin button, left to right: normal, pressed, hover, disabled.
STATES = {
    "normal":   dict(top="#30353b", bottom="#15171a", edge="#050607", shine="#626b75", glyph=GREEN,
                     shift=0, glow=False),
    "pressed":  dict(top="#0c0e10", bottom="#1d2125", edge="#000000", shine=None, glyph=GREEN_DOWN,
                     shift=1, glow=False),
    "hover":    dict(top="#3a4047", bottom="#1b1e22", edge="#1d6a37", shine="#7c8691", glyph=GREEN_HOT,
                     shift=0, glow=True),
    "disabled": dict(top="#1e2124", bottom="#16181a", edge="#0a0b0c", shine="#2c3035", glyph=GREY_OFF,
                     shift=0, glow=False),
}
ORDER = ["normal", "pressed", "hover", "disabled"]


def svg(width, height, body, defs=""):
    return (f'<svg xmlns="http://www.w3.org/2000/svg" width="{width}" height="{height}" '
            f'viewBox="0 0 {width} {height}">\n'
            f'<defs>{defs}</defs>\n{body}</svg>\n')


def vgrad(gid, stops):
    s = "".join(f'<stop offset="{o}" stop-color="{c}"/>' for o, c in stops)
    return f'<linearGradient id="{gid}" x1="0" y1="0" x2="0" y2="1">{s}</linearGradient>'


def rgrad(gid, stops, cx=0.5, cy=0.5, r=0.5):
    s = "".join(f'<stop offset="{o}" stop-color="{c}"/>' for o, c in stops)
    return f'<radialGradient id="{gid}" cx="{cx}" cy="{cy}" r="{r}">{s}</radialGradient>'


def rect(x, y, w, h, fill, extra=""):
    return f'<rect x="{x}" y="{y}" width="{w}" height="{h}" fill="{fill}" {extra}/>'


def poly(points, fill):
    pts = " ".join(f"{x},{y}" for x, y in points)
    return f'<polygon points="{pts}" fill="{fill}"/>'


def ring(cx, cy, r_out, r_in, fill):
    """A filled annulus (even-odd pair of circles)."""
    def circle(r):
        return (f"M{cx - r},{cy} a{r},{r} 0 1,0 {2 * r},0 a{r},{r} 0 1,0 {-2 * r},0 z")
    return f'<path d="{circle(r_out)} {circle(r_in)}" fill="{fill}" fill-rule="evenodd"/>'


def text(x, y, s, size, fill, anchor="middle", weight="bold", extra=""):
    return (f'<text x="{x}" y="{y}" font-family="{FONT}" font-size="{size}" font-weight="{weight}" '
            f'text-anchor="{anchor}" fill="{fill}" {extra}>{s}</text>')


# ---------------------------------------------------------------- glyphs
# Each glyph takes a colour and returns SVG elements in the frame's own coordinates.

def g_extract(c):  # a disc with an arrow going down into a tray
    return (ring(12.5, 12.5, 7.5, 2, c) + ring(12.5, 12.5, 5, 4.2, "#0b0d0f") +
            rect(20, 11, 3, 8, c) + poly([(17, 19), (26, 19), (21.5, 24)], c) +
            rect(6, 25, 19, 2, c))


def g_options(c):  # a gear
    pts = []
    teeth = 8
    for i in range(teeth * 4):
        a = 2 * math.pi * i / (teeth * 4) - math.pi / 2
        r = 9.5 if (i % 4) in (0, 1) else 7
        pts.append((round(15 + r * math.cos(a), 2), round(15 + r * math.sin(a), 2)))
    p = " ".join(f"{x},{y}" for x, y in pts)
    hole = "M12,15 a3,3 0 1,0 6,0 a3,3 0 1,0 -6,0 z"
    return f'<path d="M{p.replace(" ", " L")} z {hole}" fill="{c}" fill-rule="evenodd"/>'


def g_cddb(c):  # a globe: rim, meridian and parallels
    return (ring(15, 15, 9.5, 8, c) +
            f'<ellipse cx="15" cy="15" rx="4" ry="8.5" fill="none" stroke="{c}" stroke-width="1.5"/>' +
            rect(14, 6, 2, 18, c) + rect(6, 14, 18, 2, c) +
            rect(8, 10, 14, 1, c) + rect(8, 19, 14, 1, c))


def g_player(c):  # two beamed notes
    return (f'<ellipse cx="10.5" cy="21" rx="3.5" ry="2.6" fill="{c}" transform="rotate(-20 10.5 21)"/>' +
            f'<ellipse cx="20.5" cy="19" rx="3.5" ry="2.6" fill="{c}" transform="rotate(-20 20.5 19)"/>' +
            rect(12.5, 8, 1.5, 13, c) + rect(22.5, 6, 1.5, 13, c) +
            poly([(12.5, 8), (24, 5), (24, 8.5), (12.5, 11.5)], c))


def g_folder(c):  # an open folder
    return (f'<path d="M5,9 h7 l2,2 h10 v3 h-16 l-3,10 z" fill="{c}"/>' +
            poly([(8, 15), (27, 15), (23, 24), (4, 24)], c) +
            rect(5, 9, 1, 15, c))


def g_minimize(c):
    return rect(2, 7, 5, 1, c)


def g_close(c):
    return "".join(rect(2 + i, 3 + i, 1, 1, c) + rect(6 - i, 3 + i, 1, 1, c) for i in range(5))


def g_prev(c):
    return rect(2, 3, 1, 5, c) + poly([(7, 3), (7, 8), (3, 5.5)], c)


def g_play(c):
    return poly([(3, 3), (3, 8), (7.5, 5.5)], c)


def g_pause(c):
    return rect(2, 3, 2, 5, c) + rect(5, 3, 2, 5, c)


def g_stop(c):
    return rect(2, 3, 5, 5, c)


def g_eject(c):
    return poly([(2, 6), (7, 6), (4.5, 3)], c) + rect(2, 7, 5, 1, c)


def g_next(c):
    return poly([(2, 3), (2, 8), (6, 5.5)], c) + rect(6, 3, 1, 5, c)


def g_move_first(c):
    return rect(4, 3, 7, 2, c) + poly([(3.5, 11.5), (11.5, 11.5), (7.5, 6.5)], c)


def g_move_up(c):
    return poly([(3.5, 10), (11.5, 10), (7.5, 5)], c)


def g_move_down(c):
    return poly([(3.5, 5), (11.5, 5), (7.5, 10)], c)


def g_move_last(c):
    return rect(4, 10, 7, 2, c) + poly([(3.5, 3.5), (11.5, 3.5), (7.5, 8.5)], c)


def g_info(c):
    return rect(6, 2, 2, 2, c) + rect(5, 5, 3, 1, c) + rect(6, 5, 2, 6, c) + rect(5, 10, 4, 2, c)


def menu_word(word, width):
    def glyph(c):
        return text(width / 2, 12.5, word, 10, c)
    return glyph


def g_banner(c):
    # a small house at the top, the name written upwards below it, a row of dots at the foot
    return (poly([(9, 6), (15, 11.5), (3, 11.5)], c) + rect(5, 11, 8, 6, c) + rect(8, 14, 2, 3, "#101214") +
            text(0, 0, "VELMORA", 11, c, extra='transform="translate(13,72) rotate(-90)"') +
            rect(8, 116, 2, 2, c) + rect(8, 120, 2, 2, c) + rect(8, 124, 2, 2, c))


# ---------------------------------------------------------------- button frames

def frame_body(state, w, h, r, fid):
    st = STATES[state]
    gid = f"{fid}_{state}"
    defs = vgrad(gid, [(0, st["top"]), (1, st["bottom"])])
    body = (f'<rect x="0.5" y="0.5" width="{w - 1}" height="{h - 1}" rx="{r}" ry="{r}" '
            f'fill="url(#{gid})" stroke="{st["edge"]}" stroke-width="1"/>')
    if st["shine"]:
        body += (f'<path d="M{r + 0.5},1.5 H{w - r - 0.5}" stroke="{st["shine"]}" stroke-width="1" '
                 f'stroke-opacity="0.8"/>')
    if state == "pressed":
        # inner shadow along the top edge: the button sits lower than its neighbours
        body += f'<path d="M{r},1.5 H{w - r}" stroke="#000" stroke-width="1" stroke-opacity="0.9"/>'
    if state == "hover" and min(w, h) >= 14:
        body += (f'<rect x="1.5" y="1.5" width="{w - 3}" height="{h - 3}" rx="{max(r - 1, 0)}" '
                 f'fill="none" stroke="{GREEN_GLOW}" stroke-opacity="0.22"/>')
    return defs, body


def glow(glyph):
    """A soft halo: the glyph repeated one pixel around itself, faintly."""
    out = []
    for dx, dy in [(-1, 0), (1, 0), (0, -1), (0, 1), (-1, -1), (1, -1), (-1, 1), (1, 1)]:
        weight = 0.22 if dx == 0 or dy == 0 else 0.12
        out.append(f'<g transform="translate({dx},{dy})" opacity="{weight}">{glyph(GREEN_GLOW)}</g>')
    return "".join(out)


def button(name, fw, fh, r, glyph):
    defs, body = "", ""
    for i, state in enumerate(ORDER):
        st = STATES[state]
        d, b = frame_body(state, fw, fh, r, name)
        defs += d
        g = ""
        if st["glow"] and min(fw, fh) >= 14:  # on the tiniest buttons a halo would blur the glyph
            g += glow(glyph)
        g += glyph(st["glyph"])
        if st["shift"]:
            g = f'<g transform="translate({st["shift"]},{st["shift"]})">{g}</g>'
        body += f'<g transform="translate({i * fw},0)">{b}{g}</g>\n'
    write(name, svg(fw * 4, fh, body, defs))


# Skin buttons by bitmap id: frame size, corner radius, glyph.
BUTTONS = [
    (157, 30, 30, 4, g_extract),
    (236, 30, 30, 4, g_options),
    (133, 30, 30, 4, g_cddb),
    (134, 30, 30, 4, g_player),
    (135, 30, 30, 4, g_folder),
    (209, 9, 11, 2, g_minimize),
    (136, 9, 11, 2, g_close),
    (138, 25, 17, 3, menu_word("File", 25)),
    (143, 28, 17, 3, menu_word("Edit", 28)),
    (144, 44, 17, 3, menu_word("Action", 44)),
    (145, 30, 17, 3, menu_word("Help", 30)),
    (153, 15, 15, 3, g_move_first),
    (154, 15, 15, 3, g_move_up),
    (151, 14, 14, 3, g_info),
    (155, 15, 15, 3, g_move_down),
    (156, 15, 15, 3, g_move_last),
    (206, 18, 134, 4, g_banner),
    (230, 9, 11, 2, g_prev),
    (231, 9, 11, 2, g_play),
    (232, 9, 11, 2, g_pause),
    (233, 9, 11, 2, g_stop),
    (234, 9, 11, 2, g_eject),
    (235, 9, 11, 2, g_next),
]


# ---------------------------------------------------------------- menu icons (16 x 16)

def scaled(glyph, scale, dx, dy):
    return lambda c: f'<g transform="translate({dx},{dy}) scale({scale})">{glyph(c)}</g>'


def i_exit(c):
    return (f'<path d="M4,4 L12,12 M12,4 L4,12" stroke="{c}" stroke-width="2" stroke-linecap="round"/>')


def i_copy(c):
    return (f'<rect x="3.5" y="2.5" width="7" height="8" fill="none" stroke="{c}"/>' +
            rect(6, 5, 8, 9, "#0e1012") +
            f'<rect x="6.5" y="5.5" width="7" height="8" fill="none" stroke="{c}"/>' +
            rect(8, 8, 4, 1, c) + rect(8, 10, 4, 1, c))


def i_refresh(c):
    return (f'<path d="M12.5,8 A4.5,4.5 0 1,1 10.5,4.3" fill="none" stroke="{c}" stroke-width="1.6"/>' +
            poly([(9, 1.5), (13.5, 4), (9, 6.5)], c))


def i_about(c):
    return ring(8, 8, 6.5, 5.3, c) + rect(7, 4, 2, 2, c) + rect(7, 7, 2, 5, c)


def i_help(c):
    return ring(8, 8, 6.5, 5.3, c) + text(8, 12, "?", 9, c)


ICONS = {
    "extract": lambda c: (ring(6.5, 6.5, 5, 1.5, c) + rect(11, 6, 2, 5, c) +
                          poly([(9, 10.5), (15, 10.5), (12, 14)], c) + rect(2, 13, 8, 1.5, c)),
    "options": scaled(g_options, 0.6, -1, -1),
    "cddb": lambda c: (ring(8, 8, 6.5, 5.3, c) +
                       f'<ellipse cx="8" cy="8" rx="2.6" ry="5.8" fill="none" stroke="{c}" stroke-width="1.1"/>' +
                       rect(2, 7.5, 12, 1, c)),
    "player": scaled(g_player, 0.55, -0.5, -0.5),
    "output_folder": scaled(g_folder, 0.55, -0.5, -0.5),
    "exit": i_exit,
    "move_first": scaled(g_move_first, 1, 0.5, 0.5),
    "move_up": scaled(g_move_up, 1, 0.5, 0.5),
    "move_down": scaled(g_move_down, 1, 0.5, 0.5),
    "move_last": scaled(g_move_last, 1, 0.5, 0.5),
    "track_info": scaled(g_info, 1, 1, 1),
    "play": scaled(g_play, 2, -1, -3),
    "pause": scaled(g_pause, 2, -1, -3),
    "stop": scaled(g_stop, 2, -1, -3),
    "eject": scaled(g_eject, 2, -1, -3),
    "previous": scaled(g_prev, 2, -1, -3),
    "next": scaled(g_next, 2, -1, -3),
    "copy": i_copy,
    "refresh": i_refresh,
    "about": i_about,
    "help": i_help,
}


def icon(name, glyph):
    defs = vgrad("tile", [(0, "#2f343a"), (1, "#121416")])
    body = ('<rect x="0.5" y="0.5" width="15" height="15" rx="3" fill="url(#tile)" stroke="#050607"/>'
            '<path d="M3,1.5 H13" stroke="#5d666f" stroke-opacity="0.8"/>' + glyph(GREEN))
    write(f"icon_{name}", svg(16, 16, body, defs))


# ---------------------------------------------------------------- small bitmaps

def checkboxes():
    defs = vgrad("box", [(0, "#07090a"), (1, "#161a1d")])
    body = ""
    for i, ticked in enumerate([True, False]):
        ox = i * 12
        body += (f'<rect x="{ox + 0.5}" y="0.5" width="11" height="11" rx="2" fill="url(#box)" '
                 f'stroke="#3c7a51"/>')
        body += f'<path d="M{ox + 2.5},1.5 H{ox + 9.5}" stroke="#000" stroke-opacity="0.7"/>'
        if ticked:
            body += (f'<path d="M{ox + 2.5},6 L{ox + 5},8.5 L{ox + 9.5},3" fill="none" stroke="{GREEN_GLOW}" '
                     f'stroke-width="2" stroke-linecap="square" stroke-linejoin="miter"/>')
    write("checkboxes", svg(24, 12, body, defs))


def slider_thumb():
    looks = [("#e3e8ec", "#7b848c", "#2a2e33", GREEN),        # normal
             ("#f4fff7", "#5fd88a", "#153d22", "#0f6b2f"),    # dragging
             ("#6a7077", "#383c41", "#1a1c1f", "#5b6168")]    # disabled
    defs, body = "", ""
    for i, (hi, lo, edge, dot) in enumerate(looks):
        gid = f"knob{i}"
        defs += rgrad(gid, [(0, hi), (1, lo)], cx=0.38, cy=0.32, r=0.75)
        cx = i * 12 + 6
        if i == 1:
            body += f'<circle cx="{cx}" cy="6" r="6" fill="{GREEN_GLOW}" fill-opacity="0.35"/>'
        body += f'<circle cx="{cx}" cy="6" r="5" fill="url(#{gid})" stroke="{edge}"/>'
        body += f'<circle cx="{cx}" cy="6" r="1.6" fill="{dot}"/>'
    write("slider_thumb", svg(36, 12, body, defs))


# ---------------------------------------------------------------- program icon

def app_icon(name, size):
    s = 256
    defs = (vgrad("plate", [(0, "#33383e"), (1, "#0e1012")]) +
            rgrad("disc", [(0, "#dfe6ea"), (0.55, "#8d979f"), (1, "#3b4147")], cx=0.35, cy=0.3, r=0.8) +
            vgrad("arrow", [(0, "#8dffae"), (1, "#1fb24c")]))
    body = (f'<rect x="8" y="8" width="240" height="240" rx="44" fill="url(#plate)" stroke="#050607" '
            f'stroke-width="6"/>' +
            '<path d="M52,14 H204" stroke="#6b747e" stroke-width="4" stroke-linecap="round"/>' +
            ring(112, 118, 84, 20, "url(#disc)") +
            f'<circle cx="112" cy="118" r="84" fill="none" stroke="{GREEN}" stroke-width="6"/>' +
            ring(112, 118, 44, 38, "#2b3036") +
            f'<circle cx="112" cy="118" r="20" fill="none" stroke="#1c1f23" stroke-width="4"/>' +
            rect(172, 112, 28, 66, "url(#arrow)", 'stroke="#0c2915" stroke-width="4"') +
            poly([(150, 176), (222, 176), (186, 224)], "url(#arrow)") +
            f'<polygon points="150,176 222,176 186,224" fill="none" stroke="#0c2915" stroke-width="4"/>' +
            rect(60, 216, 80, 10, YELLOW, 'rx="5"'))
    write(name, svg(size, size, body.replace("\n", ""), defs).replace(
        f'viewBox="0 0 {size} {size}"', f'viewBox="0 0 {s} {s}"'))


def app_icon_small(name, size):
    # 16 and 32 pixels: fewer, heavier shapes on the pixel grid
    defs = vgrad("plate", [(0, "#33383e"), (1, "#0e1012")])
    body = ('<rect x="0.5" y="0.5" width="15" height="15" rx="3" fill="url(#plate)" stroke="#050607"/>' +
            ring(7, 7.5, 5.5, 1.5, "#b9c3ca") + ring(7, 7.5, 5.5, 4.7, GREEN) +
            rect(11, 8, 2, 3, GREEN) + poly([(9.5, 11), (14.5, 11), (12, 14)], GREEN) +
            rect(3, 14, 5, 1, YELLOW))
    write(name, svg(size, size, body, defs).replace(f'viewBox="0 0 {size} {size}"', 'viewBox="0 0 16 16"'))


# ---------------------------------------------------------------- window background

W, H = 420, 352


def background():
    defs = (vgrad("head", [(0, "#2b3036"), (0.25, "#202428"), (1, "#16181b")]) +
            vgrad("deck", [(0, "#1d2024"), (1, "#111315")]) +
            vgrad("lcd", [(0, "#030504"), (1, "#0b100d")]) +
            vgrad("logo", [(0, "#b6ffcb"), (0.5, "#45e677"), (1, "#1d9a45")]) +
            vgrad("groove", [(0, "#000"), (1, "#22262a")]))
    b = []
    b.append(rect(0, 0, W, H, "#141619"))
    # header: the menu strip, the large buttons, the name
    b.append(rect(0, 0, W, 58, "url(#head)"))
    for y in range(4, 56, 3):  # brushed finish, faint horizontal hairlines
        b.append(rect(0, y, W, 1, "#ffffff", 'fill-opacity="0.018"'))
    b.append(rect(0, 57, W, 1, "#060708"))
    b.append(rect(0, 58, W, 1, "#2c3136"))
    # menu bar recess behind the four menu buttons
    b.append('<rect x="18.5" y="12.5" width="176" height="22" rx="5" fill="#0d0f11" stroke="#050607"/>')
    b.append('<path d="M23,35.5 H190" stroke="#3a4047" stroke-opacity="0.8"/>')
    # the name
    b.append(text(24, 54, "VELMORA", 17, "url(#logo)", anchor="start",
                  extra='font-style="italic" letter-spacing="1"'))
    b.append(text(124, 53, "CD RIPPER  ·  MP3 ENCODER", 6.5, "#6f7a84", anchor="start", weight="normal"))
    b.append(rect(124, 55, 96, 1, YELLOW, 'fill-opacity="0.55"'))
    # shadows under the large buttons (right of the stretch column, they travel with them)
    for x in (242, 272, 302, 332, 362):
        b.append(rect(x + 2, 52, 28, 1, "#000", 'fill-opacity="0.55"'))
        b.append(rect(x + 30, 24, 1, 28, "#000", 'fill-opacity="0.35"'))
    # side rails: vertically uniform so the bottom part can slide down behind them
    b.append(rect(12, 62, 2, 236, "url(#groove)"))
    b.append(rect(406, 62, 2, 236, "url(#groove)"))
    for x in (12, 406):
        b.append(rect(x, 62, 2, 1, "#000"))
        b.append(rect(x, 297, 2, 1, "#2c3136"))
    # track list well
    b.append(rect(24, 59, 372, 240, "#0b0c0e"))
    b.append(rect(25, 60, 369, 1, "#000"))
    b.append(rect(25, 60, 1, 238, "#000"))
    b.append(rect(25, 298, 370, 1, "#353b42"))
    b.append(rect(394, 60, 1, 239, "#353b42"))
    b.append(rect(26, 61, 368, 237, "#000"))
    # control deck
    b.append(rect(0, 300, W, 52, "url(#deck)"))
    b.append(rect(0, 300, W, 1, "#060708"))
    b.append(rect(0, 301, W, 1, "#30363c"))
    # volume: speaker glyph and a rising wedge
    b.append(rect(31, 315, 3, 6, "#5d6770") + poly([(34, 315), (39, 311), (39, 325), (34, 321)], "#5d6770"))
    b.append(f'<path d="M41,314.5 Q43.5,318 41,321.5" fill="none" stroke="{GREEN}" stroke-opacity="0.7"/>')
    b.append(poly([(50, 320), (159, 320), (159, 313)], "#050607"))
    b.append(poly([(50, 321), (160, 321), (160, 313)], "#2c3238"))
    b.append(poly([(50, 320), (159, 320), (159, 314)], "#050607"))
    # seek: a small clock and a groove across the stretch column
    b.append(ring(184, 318, 6, 4.8, "#5d6770") + rect(183.5, 314.5, 1.2, 4, GREEN) +
             rect(183.5, 317.6, 3, 1.2, GREEN))
    b.append(rect(198, 316, 96, 3, "#050607"))
    b.append(rect(198, 319, 96, 1, "#2c3238"))
    b.append(rect(199, 317, 94, 1, "#1e4a2b"))
    # player buttons tray
    b.append('<rect x="305.5" y="308.5" width="89" height="16" rx="3" fill="#0b0c0e" stroke="#050607"/>')
    b.append('<path d="M308,325.5 H392" stroke="#353b42"/>')
    # status line and time display: dark glass
    for x, w in ((25, 304), (353, 55)):
        b.append(f'<rect x="{x + 0.5}" y="328.5" width="{w - 1}" height="22" rx="3" fill="url(#lcd)" '
                 f'stroke="#020303"/>')
        b.append(f'<path d="M{x + 3},351.5 H{x + w - 3}" stroke="#30363c"/>')
        b.append(rect(x + 2, 329, w - 4, 1, GREEN, 'fill-opacity="0.10"'))
    # size grip in the corner
    for i, (x, y) in enumerate([(416, 348), (413, 348), (416, 345), (410, 348), (413, 345), (416, 342)]):
        b.append(rect(x + 1, y + 1, 2, 2, "#000") + rect(x, y, 2, 2, "#6a747e"))
    # window edge: black rim with a fine inner highlight
    b.append(f'<rect x="0.5" y="0.5" width="{W - 1}" height="{H - 1}" fill="none" stroke="#000"/>')
    b.append(f'<path d="M1.5,{H - 2} V1.5 H{W - 2}" fill="none" stroke="#4a525a" stroke-opacity="0.9"/>')
    b.append(f'<path d="M{W - 1.5},2 V{H - 1.5} H2" fill="none" stroke="#0a0b0c"/>')
    write("background", svg(W, H, "\n".join(b) + "\n", defs))


def write(name, content):
    with open(os.path.join(OUT, name + ".svg"), "w", encoding="utf-8") as f:
        f.write(content)


def main():
    os.makedirs(OUT, exist_ok=True)
    for old in os.listdir(OUT):
        if old.endswith(".svg"):
            os.remove(os.path.join(OUT, old))
    background()
    checkboxes()
    slider_thumb()
    for bitmap_id, fw, fh, r, glyph in BUTTONS:
        button(f"button_{bitmap_id}", fw, fh, r, glyph)
    for name, glyph in ICONS.items():
        icon(name, glyph)
    app_icon("app_icon", 256)
    app_icon("app_icon_48", 48)
    app_icon_small("app_icon_32", 32)
    app_icon_small("app_icon_16", 16)


if __name__ == "__main__":
    main()
