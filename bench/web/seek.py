#!/usr/bin/python3
# SPDX-License-Identifier: GPL-2.0-or-later
"""How long a move in time takes in the browser page: links to the moves of bench/seek-moments.txt
(the eight scene starts and 51 moments, most in the scroller; bench/SeekBench makes the same
natively), each opened in headless Chromium (a first visit: the page plays the run without
showing it up to there); then, in one page that has played the run to the scroller, 40 clicks on
the timeline at moments drawn at random (from the nearest checkpoint the run kept). Prints the
medians and the worsts, and the page's size. Figures only: nothing here passes or fails.

    bench/web/seek.py build/web/gnarfelwump.html
"""

import os
import random
import sys
import time

from selenium.webdriver.common.action_chains import ActionChains
from selenium.webdriver.common.by import By

import chromium  # beside this script

SCENES = ['notice', 'loading', 'title', 'face', 'ring', 'figure', 'starfield', 'scroller']
# The page asks before it plays: the visitor's word is a click on Play.
PLAYED = ('var start = document.getElementById("start");'
          'if (start && !start.hidden) document.getElementById("play").click();'
          'return typeof gnarfelwump !== "undefined" && gnarfelwump.ready()')


def main():
    page = os.path.abspath(sys.argv[1])
    driver, _ = chromium.start('seek')
    draw = random.Random(20261226)
    moments = os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', 'seek-moments.txt')
    with open(moments) as f:
        targets = [line.strip() for line in f if line.strip() and not line.startswith('#')]
    times = {}
    try:
        for t in targets:
            driver.get('file://%s?clock=12:00:00&t=%s' % (page, t))
            deadline = time.monotonic() + 60
            while time.monotonic() < deadline:
                if driver.execute_script(PLAYED) and driver.execute_script('return gnarfelwump.pictureNs() > 0'):
                    break
                time.sleep(0.02)
            times[t] = driver.execute_script('return gnarfelwump.lastSeekMs()')
        clicks = timeline_clicks(driver, page, draw)
    finally:
        driver.quit()
    scenes = [t for t in targets if t in SCENES]
    seconds = [t for t in targets if t not in SCENES]
    for name, keys in (('scene starts', scenes), ('moments', seconds), ('all', targets)):
        ms = sorted(times[k] for k in keys)
        print('%-24s %2d seeks  median %7.1f ms  worst %7.1f ms' % ('links, ' + name, len(ms), ms[len(ms) // 2], ms[-1]))
    ms = sorted(clicks)
    print('%-24s %2d seeks  median %7.1f ms  worst %7.1f ms' % ('timeline clicks', len(ms), ms[len(ms) // 2], ms[-1]))
    print('page: %d bytes' % os.path.getsize(page))


def timeline_clicks(driver, page, draw):
    """Milliseconds of 40 clicks on the timeline of a run played up to 118 s, at random moments."""
    driver.get('file://%s?clock=12:00:00&t=110' % page)
    deadline = time.monotonic() + 60
    while time.monotonic() < deadline and not (driver.execute_script(PLAYED) and driver.execute_script(
            'return gnarfelwump.pictureNs() > 118e9')):
        time.sleep(0.05)
    timeline = driver.find_element(By.ID, 'timeline')
    ms = []
    for _ in range(40):
        width, span = driver.execute_script(
            'var t = document.getElementById("timeline"), b = t.getBoundingClientRect();'
            'return [b.width, Number(document.getElementById("scenes").dataset.span)]')
        x = draw.uniform(0.02, 0.98) * width
        target_ns = x / width * span
        before = driver.execute_script('return gnarfelwump.lastSeekMs()')
        ActionChains(driver).move_to_element_with_offset(timeline, x - width / 2, 0).click().perform()
        deadline = time.monotonic() + 30
        while time.monotonic() < deadline:
            shown = driver.execute_script('return gnarfelwump.pictureNs()')
            if abs(shown - target_ns) < 0.5e9 * span / 120e9 + 0.2e9:
                break
            time.sleep(0.01)
        ms.append(driver.execute_script('return gnarfelwump.lastSeekMs()'))
        if ms[-1] == before:
            ms.pop()  # the same moment again: no move
    return ms


if __name__ == '__main__':
    main()
