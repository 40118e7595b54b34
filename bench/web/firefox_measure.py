#!/usr/bin/python3
# SPDX-License-Identifier: GPL-2.0-or-later
"""What the browser page costs in Firefox, scene by scene, as measure.py gives it for Chromium:
the page's main thread (the main thread of Firefox's content processes, from /proc), the whole
browser's CPU in cores, the refreshes the page asked for and the pictures it drew.

    bench/web/firefox_measure.py build/web/gnarfelwump.html [--size 1280x1024]

Firefox runs headless through the tests' Marionette client. The closing scroller is measured
for its first pass. Figures only: nothing here passes or fails.
"""

import argparse
import os
import sys
import time
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', '..', 'tests', 'web'))
from firefox_test import Marionette  # noqa: E402
from measure import SCENES, descendants  # noqa: E402


def ticks(path):
    try:
        with open(path) as f:
            fields = f.read().rsplit(')', 1)[1].split()
        return int(fields[11]) + int(fields[12])
    except OSError:
        return 0


class Sample:
    def __init__(self, firefox):
        hz = os.sysconf('SC_CLK_TCK')
        processes = descendants(firefox.process.pid)
        self.wall = time.monotonic()
        self.browser = sum(ticks('/proc/%d/stat' % p) for p in processes) / hz
        # A content process's main thread has the process's own id.
        content = []
        for p in processes:
            try:
                with open('/proc/%d/cmdline' % p, 'rb') as f:
                    if b'-contentproc' in f.read():
                        content.append(p)
            except OSError:
                pass
        self.main = sum(ticks('/proc/%d/task/%d/stat' % (p, p)) for p in content) / hz
        self.counts = firefox.hook('counts()')


def report(name, a, b):
    wall = b.wall - a.wall
    print('%-10s %5.1f s  main thread %5.1f%%  browser %4.2f cores  %4.1f refreshes/s  %4.1f pictures/s' % (
        name, wall, 100 * (b.main - a.main) / wall, (b.browser - a.browser) / wall,
        (b.counts['refreshes'] - a.counts['refreshes']) / wall, (b.counts['pictures'] - a.counts['pictures']) / wall))


class Holder(unittest.TestCase):
    def runTest(self):
        pass


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument('page')
    parser.add_argument('--size', default='1280x1024')
    args = parser.parse_args()
    width, height = (int(n) for n in args.size.split('x'))
    # Headless Firefox's screen, which bounds its window.
    os.environ['MOZ_HEADLESS_WIDTH'], os.environ['MOZ_HEADLESS_HEIGHT'] = str(width + 200), str(height + 200)
    holder = Holder()
    firefox = Marionette(holder)
    try:
        firefox.open('file://' + os.path.abspath(args.page) + '?clock=12:00:00')
        firefox.set_page_size(width, height)
        firefox.wait_for(lambda: firefox.script(
            'var c = document.getElementById("picture"), r = window.devicePixelRatio;'
            'return gnarfelwump.canvasSize()[0] === Math.round(c.clientWidth * r)'), 30, 'the canvas to take its size')
        print('load average %s, %d cores' % (open('/proc/loadavg').read().split()[0], os.cpu_count()))
        print('%s, %s, canvas %s' % (args.size, firefox.hook('presentation()'),
                                     'x'.join(map(str, firefox.hook('canvasSize()')))))
        start, ended = Sample(firefox), 0
        while ended < len(SCENES) - 1:
            time.sleep(0.25)
            scenes = firefox.hook('scenes()')
            if len(scenes) > ended:
                now = Sample(firefox)
                for s in scenes[ended:]:
                    report(s['name'], start, now)
                start, ended = now, len(scenes)
        time.sleep(2057 / 70)
        report('scroller', start, Sample(firefox))
    finally:
        holder.doCleanups()


if __name__ == '__main__':
    main()
