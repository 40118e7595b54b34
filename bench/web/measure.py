#!/usr/bin/python3
# SPDX-License-Identifier: GPL-2.0-or-later
"""What the browser page costs: its size, how soon its first picture is on screen, and how busy it
keeps the page's main thread while it plays (headless Chromium's own performance metrics).

    bench/web/measure.py build/web/gnarfelwump.html

The main thread's share is Chromium's TaskDuration over the wall time from the notice to the start
of the rings (26.7 s of play). Figures only: nothing here passes or fails.
"""

import gzip
import os
import sys
import tempfile
import time

from selenium import webdriver
from selenium.webdriver.chrome.service import Service


def metrics(driver):
    return {m['name']: m['value'] for m in driver.execute_cdp_cmd('Performance.getMetrics', {})['metrics']}


def main():
    page = os.path.abspath(sys.argv[1])
    raw = open(page, 'rb').read()
    print('page: %d bytes, %d bytes with gzip -9' % (len(raw), len(gzip.compress(raw, 9))))

    folder = tempfile.mkdtemp(prefix='gnarf-measure-')
    options = webdriver.ChromeOptions()
    options.binary_location = '/usr/bin/chromium'
    for argument in ('--headless=new', '--no-sandbox', '--disable-dev-shm-usage', '--window-size=1280,1024',
                     '--user-data-dir=' + os.path.join(folder, 'profile')):
        options.add_argument(argument)
    driver = webdriver.Chrome(service=Service('/usr/bin/chromedriver'), options=options)
    try:
        driver.execute_cdp_cmd('Performance.enable', {'timeDomain': 'timeTicks'})
        driver.get('file://' + page + '?clock=12:00:00')
        while not driver.execute_script('return typeof gnarfelwump !== "undefined" && gnarfelwump.ready()'):
            time.sleep(0.01)
        while driver.execute_script('return gnarfelwump.firstPictureMs()') is None:
            time.sleep(0.01)
        first = driver.execute_script('return gnarfelwump.firstPictureMs()')
        print('first picture on the canvas: %.0f ms after the page started loading' % first)
        print('first contentful paint: %.0f ms' % driver.execute_script(
            'var p = performance.getEntriesByName("first-contentful-paint"); return p.length ? p[0].startTime : -1'))

        start = metrics(driver)
        start_virtual = driver.execute_script('return gnarfelwump.virtualSeconds()')
        while not any(s['name'] == 'face' for s in driver.execute_script('return gnarfelwump.scenes()')):
            time.sleep(0.1)
        end = metrics(driver)
        end_virtual = driver.execute_script('return gnarfelwump.virtualSeconds()')
        wall = end['Timestamp'] - start['Timestamp']
        busy = end['TaskDuration'] - start['TaskDuration']
        script = end['ScriptDuration'] - start['ScriptDuration']
        print('notice to rings: %.1f s of wall time, %.1f s of virtual time' % (wall, end_virtual - start_virtual))
        print('main thread busy: %.2f s = %.1f%% (script %.2f s, layout %.3f s, recalc style %.3f s)' % (
            busy, 100 * busy / wall, script, end['LayoutDuration'] - start['LayoutDuration'],
            end['RecalcStyleDuration'] - start['RecalcStyleDuration']))
    finally:
        driver.quit()


if __name__ == '__main__':
    main()
