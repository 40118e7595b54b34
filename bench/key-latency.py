#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-2.0-or-later
"""Measures, from outside, how long a key takes to change the player's picture.

Each run starts gnarfelwump on a private Xvfb server, waits for the opening notice, and types a
space through the XTEST extension during the notice's pause (4.5 s into the run, the pause lasts
from 3.5 s to 5.5 s). The key ends the pause and the next scene clears the notice away; the time
from the key to the first picture without the notice's line is one measurement. The picture is
watched by reading that band of the screen as fast as the X server answers.

  bench/key-latency.py [--keys N] [--player PATH] [--size WxH]

Reports the median and the 95th percentile against the goal: one frame (14.3 ms) at the median,
two at the 95th percentile.
"""
import argparse
import ctypes
import os
import statistics
import subprocess
import sys
import tempfile
import time

FRAME_MS = 1000 / 70


class XImage(ctypes.Structure):
    _fields_ = [("width", ctypes.c_int), ("height", ctypes.c_int), ("xoffset", ctypes.c_int),
                ("format", ctypes.c_int), ("data", ctypes.c_void_p), ("byte_order", ctypes.c_int),
                ("bitmap_unit", ctypes.c_int), ("bitmap_bit_order", ctypes.c_int), ("bitmap_pad", ctypes.c_int),
                ("depth", ctypes.c_int), ("bytes_per_line", ctypes.c_int)]


def load_x():
    x11 = ctypes.CDLL("libX11.so.6")
    xtst = ctypes.CDLL("libXtst.so.6")
    x11.XOpenDisplay.restype = ctypes.c_void_p
    x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
    x11.XDefaultRootWindow.restype = ctypes.c_ulong
    x11.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
    x11.XGetImage.restype = ctypes.POINTER(XImage)
    x11.XGetImage.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_int, ctypes.c_uint,
                              ctypes.c_uint, ctypes.c_ulong, ctypes.c_int]
    x11.XDestroyImage.argtypes = [ctypes.POINTER(XImage)]
    x11.XKeysymToKeycode.restype = ctypes.c_ubyte
    x11.XKeysymToKeycode.argtypes = [ctypes.c_void_p, ctypes.c_ulong]
    x11.XFlush.argtypes = [ctypes.c_void_p]
    x11.XSync.argtypes = [ctypes.c_void_p, ctypes.c_int]
    x11.XCloseDisplay.argtypes = [ctypes.c_void_p]
    xtst.XTestFakeKeyEvent.argtypes = [ctypes.c_void_p, ctypes.c_uint, ctypes.c_int, ctypes.c_ulong]
    return x11, xtst


def start_xvfb(size):
    read_end, write_end = os.pipe()
    server = subprocess.Popen(["Xvfb", "-displayfd", str(write_end), "-screen", "0", size + "x24", "-nolisten",
                               "tcp", "-noreset"], pass_fds=(write_end,), stdout=subprocess.DEVNULL,
                              stderr=subprocess.DEVNULL)
    os.close(write_end)
    number = b""
    while not number.endswith(b"\n"):
        chunk = os.read(read_end, 16)
        if not chunk:
            server.kill()
            sys.exit("key-latency: Xvfb did not start")
        number += chunk
    os.close(read_end)
    return server, ":" + number.decode().strip()


def band(x11, display, root, width, y, height):
    image = x11.XGetImage(display, root, 0, y, width, height, 0xFFFFFFFF, 2)  # ZPixmap
    data = ctypes.string_at(image.contents.data, image.contents.bytes_per_line * height)
    x11.XDestroyImage(image)
    return data


def measure_once(args, x11, xtst, display_name, width, height):
    display = x11.XOpenDisplay(display_name.encode())
    root = x11.XDefaultRootWindow(display)
    # The notice's first line is text row 11 of 25: this band of the full-screen 4:3 picture.
    y = height * 10 // 25
    rows = max(2, height // 25)
    env = dict(os.environ, DISPLAY=display_name)
    with tempfile.TemporaryDirectory() as folder:
        player = subprocess.Popen([args.player, "--clock", "12:00:00", "--keyboard", "--screenshot-dir", folder],
                                  env=env, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                                  stderr=subprocess.DEVNULL)
        try:
            blank = band(x11, display, root, width, y, rows)
            deadline = time.monotonic() + 20
            while band(x11, display, root, width, y, rows) == blank:
                if time.monotonic() > deadline or player.poll() is not None:
                    return None
                time.sleep(0.002)
            shown = time.monotonic()
            time.sleep(max(0.0, shown + 4.4 - time.monotonic()))
            before = band(x11, display, root, width, y, rows)
            space = x11.XKeysymToKeycode(display, 0x20)
            key_at = time.monotonic()
            xtst.XTestFakeKeyEvent(display, space, 1, 0)
            xtst.XTestFakeKeyEvent(display, space, 0, 0)
            x11.XFlush(display)
            deadline = key_at + 2
            while band(x11, display, root, width, y, rows) == before:
                if time.monotonic() > deadline:
                    return None
            return (time.monotonic() - key_at) * 1000
        finally:
            player.terminate()
            player.wait()
            x11.XCloseDisplay(display)


def main():
    parser = argparse.ArgumentParser(description="Key-to-picture latency of gnarfelwump under Xvfb")
    parser.add_argument("--keys", type=int, default=30)
    parser.add_argument("--player", default="build/default/gnarfelwump")
    parser.add_argument("--size", default="1280x800")
    args = parser.parse_args()
    os.chdir(os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
    if not os.access(args.player, os.X_OK):
        sys.exit(f"key-latency: no player at {args.player} (build first)")
    width, height = (int(v) for v in args.size.split("x"))
    x11, xtst = load_x()
    server, display_name = start_xvfb(args.size)
    times = []
    try:
        for n in range(args.keys):
            latency = measure_once(args, x11, xtst, display_name, width, height)
            if latency is None:
                print(f"key {n + 1}: no change seen", file=sys.stderr)
                continue
            times.append(latency)
            print(f"key {n + 1}: {latency:.1f} ms", flush=True)
    finally:
        server.terminate()
        server.wait()
    if len(times) < 2:
        sys.exit("key-latency: too few measurements")
    times.sort()
    median = statistics.median(times)
    p95 = times[min(len(times) - 1, round(0.95 * (len(times) - 1)))]
    print(f"{len(times)} keys: median {median:.1f} ms (goal {FRAME_MS:.1f}), "
          f"95th percentile {p95:.1f} ms (goal {2 * FRAME_MS:.1f}), worst {times[-1]:.1f} ms")


if __name__ == "__main__":
    main()
