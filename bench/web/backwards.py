#!/usr/bin/python3
# SPDX-License-Identifier: GPL-2.0-or-later
"""How many frames a second playing backwards shows in the browser page: headless Chromium opens
the noon run at a moment in each long scene, plays forward two seconds, then backwards at -1x
(Shift+Backspace) for a few seconds; prints, for each, the frames the run showed a second (the
same picture again too) and the pictures the page drew (a new picture only), forward and
backwards, and how many virtual seconds the run went back in each real one (by the frame the
title names). Figures only: nothing here passes or fails.

    bench/web/backwards.py build/web/gnarfelwump.html [seconds]
"""

import os
import shutil
import sys
import time

from selenium.webdriver.common.action_chains import ActionChains
from selenium.webdriver.common.keys import Keys

import chromium  # beside this script


def main():
    page = os.path.abspath(sys.argv[1])
    seconds = float(sys.argv[2]) if len(sys.argv) > 2 else 4.0
    driver, folder = chromium.start('backwards')
    hook = lambda call: driver.execute_script('return gnarfelwump.' + call)
    try:
        print('%-6s %26s %26s %12s' % ('from', 'forward frames, pictures/s', 'backwards frames, pictures/s',
                                        'virtual s/s'))
        title_frame = lambda: int(driver.title.split(', frame:')[1].split(' ')[0].split(',')[0])
        # In the rings, the figure, the starfield and the scroller.
        for at in (33, 45, 56, 100):
            driver.get('file://%s?clock=12:00:00&t=%d' % (page, at - 3))
            driver.execute_script('document.getElementById("play").click()')
            # Live there: the picture of the moment shown, not a move still on its way.
            while not hook('ready()') or hook('pictureNs()') < (at - 2) * 1e9:
                time.sleep(0.05)

            def rate(what):
                before, frame, start = hook('counts()'), title_frame(), time.monotonic()
                time.sleep(seconds if what == 'backwards' else 2)
                real, after = time.monotonic() - start, hook('counts()')
                return ((after['frames'] - before['frames']) / real, (after['pictures'] - before['pictures']) / real,
                        (frame - title_frame()) / 70 / real)

            forward = rate('forward')
            ActionChains(driver).key_down(Keys.SHIFT).send_keys(Keys.BACKSPACE).key_up(Keys.SHIFT).perform()
            while ', -1x' not in driver.title:
                time.sleep(0.01)
            backwards = rate('backwards')
            print('%-6s %19.1f, %5.1f %19.1f, %5.1f %12.2f' % ('%d s' % at, forward[0], forward[1], backwards[0],
                                                                backwards[1], backwards[2]))
    finally:
        driver.quit()
        shutil.rmtree(folder, ignore_errors=True)


if __name__ == '__main__':
    main()
