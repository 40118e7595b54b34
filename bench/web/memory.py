#!/usr/bin/python3
# SPDX-License-Identifier: GPL-2.0-or-later
"""What the page keeps from run to run: after each of several runs (a key in the notice ends
each after the rings' first pass, then "play again"), with the garbage collected, the module's
heap in use, its memory's size, the JavaScript heap and the renderer process's resident memory.

    bench/web/memory.py build/web/gnarfelwump.html [--runs 3] [--presentation NAME]

Figures only: nothing here passes or fails.
"""

import argparse
import os
import tempfile
import time

from selenium import webdriver
from selenium.webdriver.chrome.service import Service
from selenium.webdriver.common.action_chains import ActionChains
from selenium.webdriver.common.by import By

from measure import descendants


def renderer_rss_mb(root):
    """Resident memory of the page's renderer processes under `root`, in MB."""
    total = 0
    for entry in descendants(root):
        try:
            with open('/proc/%s/cmdline' % entry, 'rb') as f:
                if b'--type=renderer' not in f.read():
                    continue
            with open('/proc/%s/status' % entry) as f:
                for line in f:
                    if line.startswith('VmRSS:'):
                        total += int(line.split()[1])
        except OSError:
            continue
    return total / 1024


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument('page')
    parser.add_argument('--runs', type=int, default=3)
    parser.add_argument('--presentation', default='')
    args = parser.parse_args()
    folder = tempfile.mkdtemp(prefix='gnarf-memory-')
    options = webdriver.ChromeOptions()
    options.binary_location = '/usr/bin/chromium'
    for argument in ('--headless=new', '--no-sandbox', '--disable-dev-shm-usage', '--enable-unsafe-swiftshader',
                     '--enable-precise-memory-info', '--window-size=1280,1024',
                     '--user-data-dir=' + os.path.join(folder, 'profile')):
        options.add_argument(argument)
    service = Service('/usr/bin/chromedriver')
    driver = webdriver.Chrome(service=service, options=options)
    hook = lambda call: driver.execute_script('return gnarfelwump.' + call)
    try:
        driver.get('file://' + os.path.abspath(args.page) + '?clock=06:30:00' +
                   ('&presentation=' + args.presentation if args.presentation else ''))
        while not driver.execute_script('return typeof gnarfelwump !== "undefined" && gnarfelwump.ready()'):
            time.sleep(0.05)
        print('presentation: %s' % hook('presentation()'))
        print('run  module heap in use  module memory  JS heap used  renderer resident')
        for run in range(1, args.runs + 1):
            while hook('virtualSeconds()') < 4.0:
                time.sleep(0.05)
            ActionChains(driver).send_keys('x').perform()
            while hook('runsEnded()') < run:
                time.sleep(0.2)
            driver.execute_cdp_cmd('HeapProfiler.collectGarbage', {})
            time.sleep(0.5)
            heap = hook('heap()')
            js = driver.execute_cdp_cmd('Runtime.getHeapUsage', {})
            print('%3d  %14.3f MB  %10.1f MB  %9.3f MB  %14.1f MB' % (
                run, heap['inUse'] / 2**20, heap['size'] / 2**20, js['usedSize'] / 2**20,
                renderer_rss_mb(service.process.pid)))
            if run < args.runs:
                driver.find_element(By.ID, 'again').click()
                while hook('runsEnded()') == run and hook('scenes()') != []:
                    time.sleep(0.05)
    finally:
        driver.quit()


if __name__ == '__main__':
    main()
