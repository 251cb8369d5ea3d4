#!/usr/bin/env python3
"""Draws the images of the "Moonlight" skin into assets/Moonlight/.

knob_big.png and knob_big_bipolar.png are filmstrips of 128 frames (80 x 96 each, stacked top to
bottom; frame f shows the value f / 127): a dark slate knob with a pale-blue value arc and pointer.
The bipolar strip's arc starts at the top. The fader images are a track, a groove, a fill, a cap and
a level scale for vertical faders, and the same turned a quarter for horizontal ones.

Every shape is anti-aliased analytically (coverage from the distance to its edge), so the script
needs nothing but the standard library. Run from anywhere: python3 scripts/make_skin.py
"""
import math
import os
import struct
import zlib

FRAMES = 128
KNOB_W, KNOB_H = 80, 96
CX, CY = 40.0, 42.0
BODY_R = 25.0
RING_R, RING_W = 33.0, 4.0
POINTER_FROM, POINTER_TO, POINTER_W = 9.0, 21.0, 3.0
SWEEP = math.radians(135.0)  # either side of 12 o'clock

MOON = (206, 224, 255)
RING_BACK = (14, 16, 22)
BODY_TOP = (70, 80, 102)
BODY_BOTTOM = (22, 25, 34)
RIM = (120, 136, 170)


def clamp01(v):
    return 0.0 if v < 0.0 else 1.0 if v > 1.0 else v


def over(dst, colour, alpha):
    """Composites colour with coverage alpha over the straight-alpha RGBA pixel dst."""
    if alpha <= 0.0:
        return dst
    r, g, b, a = dst
    out_a = alpha + a * (1.0 - alpha)
    if out_a <= 0.0:
        return (0.0, 0.0, 0.0, 0.0)
    mix = [(c * alpha + d * a * (1.0 - alpha)) / out_a for c, d in zip(colour, (r, g, b))]
    return (mix[0], mix[1], mix[2], out_a)


def angle_of(dx, dy):
    """Clockwise from 12 o'clock, -pi..pi."""
    return math.atan2(dx, -dy)


def knob_base():
    """The parts that do not move: the ring's dark track and the shaded body."""
    pixels = []
    for y in range(KNOB_H):
        for x in range(KNOB_W):
            dx, dy = x + 0.5 - CX, y + 0.5 - CY
            d = math.hypot(dx, dy)
            a = angle_of(dx, dy)
            p = (0.0, 0.0, 0.0, 0.0)
            ring = clamp01(RING_W / 2 - abs(d - RING_R) + 0.5)
            ends = clamp01(0.5 + (SWEEP - abs(a)) * d)
            p = over(p, RING_BACK, ring * ends * 0.9)
            body = clamp01(BODY_R - d + 0.5)
            if body > 0.0:
                t = clamp01((dy + BODY_R) / (2 * BODY_R))
                colour = [top + (bottom - top) * t for top, bottom in zip(BODY_TOP, BODY_BOTTOM)]
                p = over(p, colour, body)
                rim = clamp01(1.2 - abs(d - (BODY_R - 1.0)) + 0.5) * clamp01(0.5 - dy / BODY_R)
                p = over(p, RIM, rim * 0.7 * body)
            pixels.append((p, d, a))
    return pixels


def knob_frame(base, frame, bipolar):
    value = frame / (FRAMES - 1)
    angle = -SWEEP + value * 2 * SWEEP
    start, end = (0.0, angle) if bipolar else (-SWEEP, angle)
    lo, hi = min(start, end), max(start, end)
    px, py = math.sin(angle), -math.cos(angle)
    out = bytearray()
    for y in range(KNOB_H):
        out.append(0)  # filter type 0 for each scanline
        for x in range(KNOB_W):
            p, d, a = base[y * KNOB_W + x]
            if abs(d - RING_R) < RING_W and hi > lo:
                ring = clamp01(RING_W / 2 - abs(d - RING_R) + 0.5)
                arc = clamp01(0.5 + min(a - lo, hi - a) * d)
                p = over(p, MOON, ring * arc)
            if d < POINTER_TO + 2:
                dx, dy = x + 0.5 - CX, y + 0.5 - CY
                t = max(POINTER_FROM, min(POINTER_TO, dx * px + dy * py))
                dist = math.hypot(dx - t * px, dy - t * py)
                p = over(p, MOON, clamp01(POINTER_W / 2 - dist + 0.5))
            out += bytes(round(c) for c in p[:3]) + bytes([round(p[3] * 255)])
    return bytes(out)


def knob_strip(bipolar):
    base = knob_base()
    return b"".join(knob_frame(base, f, bipolar) for f in range(FRAMES))


def rounded_rect_cover(x, y, w, h, r):
    """Coverage of pixel (x, y) by the rectangle 0..w, 0..h with corner radius r."""
    qx = abs(x + 0.5 - w / 2) - (w / 2 - r)
    qy = abs(y + 0.5 - h / 2) - (h / 2 - r)
    outside = math.hypot(max(qx, 0.0), max(qy, 0.0)) + min(max(qx, qy), 0.0) - r
    return clamp01(0.5 - outside)


def image(w, h, shade):
    """Rows of RGBA bytes with a filter byte each; shade(x, y) gives straight-alpha floats."""
    out = bytearray()
    for y in range(h):
        out.append(0)
        for x in range(w):
            r, g, b, a = shade(x, y)
            out += bytes([round(r), round(g), round(b), round(clamp01(a) * 255)])
    return w, h, bytes(out)


def turned(picture):
    """The picture turned a quarter clockwise: rows become columns."""
    w, h, raw = picture
    stride = w * 4 + 1
    out = bytearray()
    for x in range(w):
        out.append(0)
        for y in range(h - 1, -1, -1):
            i = y * stride + 1 + x * 4
            out += raw[i:i + 4]
    return h, w, bytes(out)


TRACK_W, TRACK_H = 20, 160
CAP_W, CAP_H = 48, 20
SCALE_W = 40


def fader_back(x, y):
    t = y / TRACK_H
    c = [28 + 10 * (1 - t), 32 + 10 * (1 - t), 42 + 12 * (1 - t)]
    cover = rounded_rect_cover(x, y, TRACK_W, TRACK_H, 5.0)
    edge = rounded_rect_cover(x - 1, y - 1, TRACK_W - 2, TRACK_H - 2, 4.0)
    p = over((0.0, 0.0, 0.0, 0.0), (70, 80, 102), cover)
    return over(p, c, edge)


def fader_slot(x, y):
    groove = clamp01(3.0 - abs(x + 0.5 - TRACK_W / 2) + 0.5) * clamp01(min(y + 0.5 - 4, TRACK_H - 4 - y - 0.5) + 0.5)
    return over((0.0, 0.0, 0.0, 0.0), (6, 7, 10), groove)


def fader_fill(x, y):
    t = y / TRACK_H
    c = [MOON[0] * (0.55 + 0.45 * (1 - t)), MOON[1] * (0.55 + 0.45 * (1 - t)), MOON[2]]
    core = clamp01(3.0 - abs(x + 0.5 - TRACK_W / 2) + 0.5)
    glow = clamp01(6.0 - abs(x + 0.5 - TRACK_W / 2)) * 0.25
    return over(over((0.0, 0.0, 0.0, 0.0), c, glow), c, core)


def fader_cap(x, y):
    body = rounded_rect_cover(x, y, CAP_W, CAP_H, 4.0)
    t = y / CAP_H
    c = [150 + 60 * (1 - t), 160 + 62 * (1 - t), 180 + 60 * (1 - t)]
    p = over((0.0, 0.0, 0.0, 0.0), (30, 34, 44), body)
    p = over(p, c, rounded_rect_cover(x - 1, y - 1, CAP_W - 2, CAP_H - 2, 3.0))
    line = clamp01(1.0 - abs(y + 0.5 - CAP_H / 2) + 0.5) * clamp01(min(x - 3, CAP_W - 4 - x) + 0.5)
    return over(p, (20, 24, 32), line)


def vu_scale(x, y):
    p = (0.0, 0.0, 0.0, 0.0)
    for i in range(11):
        ty = 2 + i * (TRACK_H - 5) / 10
        length = 9 if i % 5 == 0 else 5
        row = clamp01(0.75 - abs(y + 0.5 - ty) + 0.25)
        left = clamp01(min(x + 0.5, length - x - 0.5) + 0.5)
        right = clamp01(min(SCALE_W - x - 0.5, x + 0.5 - (SCALE_W - length)) + 0.5)
        p = over(p, MOON, row * max(left, right) * 0.8)
    return p


def png(picture):
    w, h, raw = picture

    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xffffffff)

    header = struct.pack(">IIBBBBB", w, h, 8, 6, 0, 0, 0)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(raw, 9))
            + chunk(b"IEND", b""))


def main():
    folder = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "assets", "Moonlight")
    os.makedirs(folder, exist_ok=True)

    back = image(TRACK_W, TRACK_H, fader_back)
    slot = image(TRACK_W, TRACK_H, fader_slot)
    fill = image(TRACK_W, TRACK_H, fader_fill)
    cap = image(CAP_W, CAP_H, fader_cap)
    pictures = {
        "knob_big.png": (KNOB_W, KNOB_H * FRAMES, knob_strip(False)),
        "knob_big_bipolar.png": (KNOB_W, KNOB_H * FRAMES, knob_strip(True)),
        "fader_back.png": back,
        "fader_slot.png": slot,
        "fader_fill.png": fill,
        "fader.png": cap,
        "vu_scale.png": image(SCALE_W, TRACK_H, vu_scale),
        "fader_back_h.png": turned(back),
        "fader_slot_h.png": turned(slot),
        "fader_fill_h.png": turned(fill),
        "fader_h.png": turned(cap),
    }
    for name, picture in pictures.items():
        with open(os.path.join(folder, name), "wb") as f:
            f.write(png(picture))


if __name__ == "__main__":
    main()
