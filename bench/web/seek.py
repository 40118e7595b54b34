#!/usr/bin/python3
# SPDX-License-Identifier: GPL-2.0-or-later
"""How long a move in time takes in the browser page: links to the eight scene starts and to 50
moments drawn at random (seeded), each opened in headless Chromium; the page plays the run again
from its start without showing it up to there. Prints the median and the worst, and the page's
size. Figures only: nothing here passes or fails.

    bench/web/seek.py build/web/gnarfelwump.html
"""

import os
import random
import sys
import tempfile
import time

from selenium import webdriver
from selenium.webdriver.chrome.service import Service

SCENES = ['notice', 'loading', 'title', 'face', 'ring', 'figure', 'starfield', 'scroller']


def main():
    page = os.path.abspath(sys.argv[1])
    folder = tempfile.mkdtemp(prefix='gnarf-seek-')
    options = webdriver.ChromeOptions()
    options.binary_location = '/usr/bin/chromium'
    for argument in ('--headless=new', '--no-sandbox', '--disable-dev-shm-usage', '--window-size=1280,1024',
                     '--user-data-dir=' + os.path.join(folder, 'profile')):
        options.add_argument(argument)
    driver = webdriver.Chrome(service=Service('/usr/bin/chromedriver'), options=options)
    draw = random.Random(20261226)
    # The standard run ends 120.49 s in, once the scroller has made one pass.
    targets = SCENES + ['%.3f' % (draw.uniform(0, 120.487)) for _ in range(50)]
    times = {}
    try:
        for t in targets:
            driver.get('file://%s?clock=12:00:00&t=%s' % (page, t))
            deadline = time.monotonic() + 60
            while time.monotonic() < deadline:
                if driver.execute_script('return typeof gnarfelwump !== "undefined" && gnarfelwump.ready() '
                                         '&& gnarfelwump.pictureNs() > 0'):
                    break
                time.sleep(0.02)
            times[t] = driver.execute_script('return gnarfelwump.lastSeekMs()')
    finally:
        driver.quit()
    for name, keys in (('scene starts', SCENES), ('random moments', targets[8:]), ('all', targets)):
        ms = sorted(times[k] for k in keys)
        print('%-16s %2d seeks  median %7.1f ms  worst %7.1f ms' % (name, len(ms), ms[len(ms) // 2], ms[-1]))
    print('page: %d bytes' % os.path.getsize(page))


if __name__ == '__main__':
    main()
