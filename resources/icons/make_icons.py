#!/usr/bin/env python3
"""Draws the library's icons (32x32 RGBA PNG) from simple shapes: python3 make_icons.py."""
import struct
import zlib

N = 32


class Canvas:
    def __init__(self):
        self.px = [[(0, 0, 0, 0)] * N for _ in range(N)]

    def rect(self, x0, y0, x1, y1, colour):
        for y in range(max(0, y0), min(N, y1 + 1)):
            for x in range(max(0, x0), min(N, x1 + 1)):
                self.px[y][x] = colour

    def frame(self, x0, y0, x1, y1, colour):
        self.rect(x0, y0, x1, y0, colour)
        self.rect(x0, y1, x1, y1, colour)
        self.rect(x0, y0, x0, y1, colour)
        self.rect(x1, y0, x1, y1, colour)

    def disc(self, cx, cy, r, colour, inner=-1.0):
        for y in range(N):
            for x in range(N):
                d = ((x + 0.5 - cx) ** 2 + (y + 0.5 - cy) ** 2) ** 0.5
                if inner < d <= r:
                    self.px[y][x] = colour

    def line(self, x0, y0, x1, y1, colour, width=1):
        steps = max(abs(x1 - x0), abs(y1 - y0)) * 4 + 1
        for i in range(steps + 1):
            x = x0 + (x1 - x0) * i / steps
            y = y0 + (y1 - y0) * i / steps
            h = width // 2
            self.rect(int(round(x)) - h, int(round(y)) - h, int(round(x)) - h + width - 1,
                      int(round(y)) - h + width - 1, colour)

    def png(self, path):
        raw = b"".join(b"\0" + b"".join(struct.pack("BBBB", *p) for p in row) for row in self.px)

        def chunk(kind, data):
            body = kind + data
            return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)

        with open(path, "wb") as f:
            f.write(b"\x89PNG\r\n\x1a\n")
            f.write(chunk(b"IHDR", struct.pack(">IIBBBBB", N, N, 8, 6, 0, 0, 0)))
            f.write(chunk(b"IDAT", zlib.compress(raw, 9)))
            f.write(chunk(b"IEND", b""))


DARK = (60, 60, 60, 255)
WHITE = (255, 255, 255, 255)


def folder():  # 28004: a company folder with a sheet in it
    c = Canvas()
    c.rect(2, 7, 13, 10, (214, 160, 40, 255))
    c.rect(2, 10, 29, 27, (240, 190, 60, 255))
    c.rect(6, 5, 25, 20, WHITE)
    c.frame(6, 5, 25, 20, (150, 150, 150, 255))
    for y in (9, 12, 15):
        c.rect(9, y, 22, y, (90, 120, 200, 255))
    c.rect(2, 14, 29, 28, (250, 205, 80, 255))
    c.frame(2, 14, 29, 28, (170, 120, 20, 255))
    return c


def padlock():  # 28008: the password
    c = Canvas()
    c.disc(16, 12, 8, (150, 150, 160, 255), inner=5)
    c.rect(8, 12, 10, 16, (150, 150, 160, 255))
    c.rect(22, 12, 24, 16, (150, 150, 160, 255))
    c.rect(5, 15, 27, 29, (225, 175, 40, 255))
    c.frame(5, 15, 27, 29, (150, 105, 10, 255))
    c.disc(16, 21, 2.5, DARK)
    c.rect(15, 22, 17, 26, DARK)
    return c


def calendar():  # 28009: a fiscal year
    c = Canvas()
    c.rect(3, 5, 28, 29, WHITE)
    c.rect(3, 5, 28, 11, (200, 40, 40, 255))
    c.frame(3, 5, 28, 29, (110, 110, 110, 255))
    for x in (9, 22):
        c.rect(x, 2, x + 1, 7, DARK)
    for row in range(3):
        for col in range(4):
            x, y = 6 + col * 6, 14 + row * 5
            c.rect(x, y, x + 3, y + 2, (90, 120, 200, 255))
    return c


def deletion():  # 28048: fiscal years to delete
    c = Canvas()
    c.rect(6, 9, 25, 11, (120, 120, 130, 255))
    c.rect(13, 6, 18, 8, (120, 120, 130, 255))
    c.rect(8, 12, 23, 29, (170, 170, 180, 255))
    c.frame(8, 12, 23, 29, (90, 90, 100, 255))
    for x in (11, 15, 19):
        c.rect(x, 15, x + 1, 26, (110, 110, 120, 255))
    c.line(17, 17, 29, 29, (210, 30, 30, 255), 3)
    c.line(29, 17, 17, 29, (210, 30, 30, 255), 3)
    return c


if __name__ == "__main__":
    for number, draw in ((28004, folder), (28008, padlock), (28009, calendar), (28048, deletion)):
        draw().png(f"{number}.png")
