#!/usr/bin/python3
# SPDX-License-Identifier: GPL-2.0-or-later
"""How many frames a second playing backwards shows in the browser page: headless Chromium opens
the noon run at a moment in each long scene, plays forward a few seconds (the page's refresh rate
shows there), then backwards at -1x (Shift+Backspace) for a few seconds; prints, for each, the
pictures the page drew a second, forward and backwards, and how many virtual seconds the picture
went back in each real one. Figures only: nothing here passes or fails.

    bench/web/backwards.py build/web/gnarfelwump.html [seconds]
"""

import os
import shutil
import sys
import tempfile
import time

from selenium import webdriver
from selenium.webdriver.chrome.service import Service
from selenium.webdriver.common.action_chains import ActionChains
from selenium.webdriver.common.keys import Keys


def main():
    page = os.path.abspath(sys.argv[1])
    seconds = float(sys.argv[2]) if len(sys.argv) > 2 else 4.0
    folder = tempfile.mkdtemp(prefix='gnarf-backwards-')
    options = webdriver.ChromeOptions()
    options.binary_location = '/usr/bin/chromium'
    for argument in ('--headless=new', '--no-sandbox', '--disable-dev-shm-usage', '--window-size=1280,1024',
                     '--user-data-dir=' + os.path.join(folder, 'profile')):
        options.add_argument(argument)
    driver = webdriver.Chrome(service=Service('/usr/bin/chromedriver'), options=options)
    hook = lambda call: driver.execute_script('return gnarfelwump.' + call)
    try:
        print('%-8s %18s %20s %14s' % ('from', 'forward pictures/s', 'backwards pictures/s', 'virtual s/s'))
        for at in (40, 75, 116):
            driver.get('file://%s?clock=12:00:00&t=%d' % (page, at - 3))
            driver.execute_script('document.getElementById("play").click()')
            while not hook('ready()') or hook('virtualSeconds()') < at - 2:
                time.sleep(0.05)

            def rate(what):
                before, start = hook('counts()')['pictures'], time.monotonic()
                ns = hook('pictureNs()')
                time.sleep(seconds if what == 'backwards' else 2)
                real = time.monotonic() - start
                return (hook('counts()')['pictures'] - before) / real, (ns - hook('pictureNs()')) / 1e9 / real

            forward, _ = rate('forward')
            ActionChains(driver).key_down(Keys.SHIFT).send_keys(Keys.BACKSPACE).key_up(Keys.SHIFT).perform()
            while ', -1x' not in driver.title:
                time.sleep(0.01)
            backwards, pace = rate('backwards')
            print('%-8s %18.1f %20.1f %14.2f' % ('%d s' % at, forward, backwards, pace))
    finally:
        driver.quit()
        shutil.rmtree(folder, ignore_errors=True)


if __name__ == '__main__':
    main()
