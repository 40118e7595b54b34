#!/usr/bin/python3
# SPDX-License-Identifier: GPL-2.0-or-later
"""How long the browser page takes to save a clip, and how large it is: the last 10 s of a run
shown (by default the rings from 26 to 36 s, every frame new), as a GIF and as a WebM video, in
headless Chromium; and how far the page played on meanwhile. Figures only: nothing here passes
or fails.

    bench/web/clip.py build/web/gnarfelwump.html [--at SECONDS]
"""

import argparse
import os
import shutil
import time

from selenium.webdriver.common.by import By

import chromium  # beside this script


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument('page')
    parser.add_argument('--at', type=float, default=36, help='the moment the clip ends at (default 36)')
    args = parser.parse_args()
    page = os.path.abspath(args.page)
    driver, folder = chromium.start('clip')
    downloads = os.path.join(folder, 'downloads')
    os.mkdir(downloads)
    try:
        driver.execute_cdp_cmd('Browser.setDownloadBehavior', {'behavior': 'allow', 'downloadPath': downloads})
        print('page: %d bytes' % os.path.getsize(page))
        driver.get('file://%s?clock=12:00:00&t=%g' % (page, max(0, args.at - 12)))
        while not driver.execute_script('return typeof gnarfelwump !== "undefined" && gnarfelwump.ready() &&'
                                        ' gnarfelwump.pictureNs() >= arguments[0]', args.at * 1e9):
            time.sleep(0.05)
        for kind in ('gif', 'webm'):
            if kind == 'webm' and not driver.execute_script('return typeof VideoEncoder === "function"'):
                print('webm: no WebCodecs in this browser')
                continue
            driver.execute_script('document.getElementById("clipkind").value = arguments[0]', kind)
            virtual, start = driver.execute_script('return gnarfelwump.virtualSeconds()'), time.monotonic()
            driver.find_element(By.ID, 'saveclip').click()
            while True:
                names = os.listdir(downloads)
                done = [n for n in names if n.endswith('.' + kind)]
                if done and not any(n.endswith('.crdownload') for n in names):
                    break
                time.sleep(0.02)
            seconds = time.monotonic() - start
            played = driver.execute_script('return gnarfelwump.virtualSeconds()') - virtual
            size = os.path.getsize(os.path.join(downloads, done[0]))
            print('%s: %s in %.2f s, %d bytes; the page played %.2f s of the run meanwhile'
                  % (kind, done[0], seconds, size, played))
            for n in names:
                os.remove(os.path.join(downloads, n))
    finally:
        driver.quit()
        shutil.rmtree(folder, ignore_errors=True)


if __name__ == '__main__':
    main()
