#!/usr/bin/env python3
"""Draws the application and tray icons (a clock face) as PNG files."""
import math, struct, zlib, sys

def png(path, w, h, px):
    raw = b''.join(b'\x00' + bytes(px[y*w*4:(y+1)*w*4]) for y in range(h))
    def chunk(t, d):
        return struct.pack('>I', len(d)) + t + d + struct.pack('>I', zlib.crc32(t + d) & 0xffffffff)
    data = b'\x89PNG\r\n\x1a\n' + chunk(b'IHDR', struct.pack('>IIBBBBB', w, h, 8, 6, 0, 0, 0)) \
        + chunk(b'IDAT', zlib.compress(raw, 9)) + chunk(b'IEND', b'')
    open(path, 'wb').write(data)

def seg_dist(px, py, ax, ay, bx, by):
    dx, dy = bx - ax, by - ay
    t = max(0, min(1, ((px-ax)*dx + (py-ay)*dy) / (dx*dx + dy*dy)))
    return math.hypot(px - (ax + t*dx), py - (ay + t*dy))

def clock(size, bg, fg, ss=4):
    """bg: None (transparent) or an RGB for a rounded square."""
    px = [0] * (size * size * 4)
    c = size / 2
    ring_r = size * (0.36 if bg else 0.42)
    stroke = size * (0.07 if bg else 0.09)
    radius = size * 0.22
    for y in range(size):
        for x in range(size):
            cov_fg = cov_bg = 0
            for sy in range(ss):
                for sx in range(ss):
                    fx, fy = x + (sx + .5) / ss, y + (sy + .5) / ss
                    d = math.hypot(fx - c, fy - c)
                    on = abs(d - ring_r) <= stroke / 2
                    on |= seg_dist(fx, fy, c, c, c, c - ring_r * 0.62) <= stroke / 2
                    on |= seg_dist(fx, fy, c, c, c + ring_r * 0.48, c) <= stroke / 2
                    cov_fg += on
                    if bg:
                        qx = max(abs(fx - c) - (c - radius), 0); qy = max(abs(fy - c) - (c - radius), 0)
                        cov_bg += math.hypot(qx, qy) <= radius
            a_fg = cov_fg / (ss * ss)
            i = (y * size + x) * 4
            if bg:
                a_bg = cov_bg / (ss * ss)
                a_fg = min(a_fg, a_bg)
                rgb = [round(bg[k] * (1 - a_fg) + fg[k] * a_fg) for k in range(3)]
                px[i:i+4] = rgb + [round(255 * a_bg)]
            else:
                px[i:i+4] = list(fg) + [round(255 * a_fg)]
    return px

if __name__ == '__main__':
    out = sys.argv[1] if len(sys.argv) > 1 else '.'
    png(f'{out}/tray.png', 44, 44, clock(44, None, (0, 0, 0)))
    for n in (32, 128, 256):
        png(f'{out}/{n}x{n}.png' if n != 256 else f'{out}/icon.png', n, n, clock(n, (0x1f, 0x23, 0x28), (0xf5, 0xf3, 0xee)))
