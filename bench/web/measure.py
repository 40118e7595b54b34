#!/usr/bin/python3
# SPDX-License-Identifier: GPL-2.0-or-later
"""What the browser page costs: its size, how soon its first picture is on screen, and, scene by
scene, how busy it keeps the page's main thread and the whole browser while it plays, how many
refreshes the page gets and how many pictures it draws (headless Chromium's own performance
metrics and the processes' CPU time).

    bench/web/measure.py build/web/gnarfelwump.html [--size 1280x1024] [--presentation NAME] [--no-webgl]

The main thread's share is Chromium's TaskDuration over the wall time of each scene (a busy
machine lengthens it), and beside it the CPU time of the renderer's main thread from /proc; the
browser's CPU is the user and system time of all its processes (the GPU process, where WebGL
runs without a graphics card, included) over the same time, in cores. The closing scroller is
measured for its first pass, then a key ends the run. Figures only: nothing here passes or fails.
"""

import argparse
import gzip
import os
import tempfile
import time

from selenium import webdriver
from selenium.webdriver.chrome.service import Service
from selenium.webdriver.common.action_chains import ActionChains

SCENES = ['notice', 'loading', 'title', 'face', 'ring', 'figure', 'starfield', 'scroller']


def metrics(driver):
    return {m['name']: m['value'] for m in driver.execute_cdp_cmd('Performance.getMetrics', {})['metrics']}


def descendants(pid):
    """pid and every process below it."""
    children = {}
    for entry in os.listdir('/proc'):
        if entry.isdigit():
            try:
                with open('/proc/%s/stat' % entry) as f:
                    fields = f.read().rsplit(')', 1)[1].split()
                children.setdefault(int(fields[1]), []).append(int(entry))
            except OSError:
                pass
    out, todo = [], [pid]
    while todo:
        p = todo.pop()
        out.append(p)
        todo += children.get(p, [])
    return out


def cpu_seconds(pid):
    """User and system CPU time of pid's process tree, in seconds."""
    total = 0
    for p in descendants(pid):
        try:
            with open('/proc/%d/stat' % p) as f:
                fields = f.read().rsplit(')', 1)[1].split()
            total += int(fields[11]) + int(fields[12])
        except OSError:
            pass
    return total / os.sysconf('SC_CLK_TCK')


def renderer_main_seconds(pid):
    """CPU time of the main threads of the renderer processes under pid (a process's main thread
    has its id), in seconds."""
    total = 0
    for p in descendants(pid):
        try:
            with open('/proc/%d/cmdline' % p, 'rb') as f:
                if b'--type=renderer' not in f.read():
                    continue
            with open('/proc/%d/task/%d/stat' % (p, p)) as f:
                fields = f.read().rsplit(')', 1)[1].split()
            total += int(fields[11]) + int(fields[12])
        except OSError:
            pass
    return total / os.sysconf('SC_CLK_TCK')


class Sample:
    def __init__(self, driver, pid):
        self.metrics = metrics(driver)
        self.cpu = cpu_seconds(pid)
        self.main_cpu = renderer_main_seconds(pid)
        self.counts = driver.execute_script('return gnarfelwump.counts()')
        self.changes = driver.execute_script('return window.domChanges || 0')


def report(name, a, b):
    wall = b.metrics['Timestamp'] - a.metrics['Timestamp']
    busy = b.metrics['TaskDuration'] - a.metrics['TaskDuration']
    refreshes = b.counts['refreshes'] - a.counts['refreshes']
    pictures = b.counts['pictures'] - a.counts['pictures']
    script = b.metrics['ScriptDuration'] - a.metrics['ScriptDuration']
    style = (b.metrics['RecalcStyleDuration'] - a.metrics['RecalcStyleDuration'] +
             b.metrics['LayoutDuration'] - a.metrics['LayoutDuration'])
    print('%-10s %5.1f s  main thread %5.1f%% (script %4.1f%%, style and layout %4.1f%%; CPU %4.1f%%)  '
          'browser %4.2f cores  %4.1f refreshes/s  %4.1f pictures/s  %5.1f changes/s under the picture' % (
              name, wall, 100 * busy / wall, 100 * script / wall, 100 * style / wall,
              100 * (b.main_cpu - a.main_cpu) / wall, (b.cpu - a.cpu) / wall, refreshes / wall, pictures / wall,
              (b.changes - a.changes) / wall))


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument('page')
    parser.add_argument('--size', default='1280x1024')
    parser.add_argument('--presentation', default='', help='webgl, pixelated, worker or 2d: the page\'s ?presentation=')
    parser.add_argument('--no-webgl', action='store_true', help='Chromium without WebGL')
    args = parser.parse_args()
    page = os.path.abspath(args.page)
    raw = open(page, 'rb').read()
    print('page: %d bytes, %d bytes with gzip -9' % (len(raw), len(gzip.compress(raw, 9))))

    folder = tempfile.mkdtemp(prefix='gnarf-measure-')
    options = webdriver.ChromeOptions()
    options.binary_location = '/usr/bin/chromium'
    for argument in ('--headless=new', '--no-sandbox', '--disable-dev-shm-usage',
                     '--disable-webgl' if args.no_webgl else '--enable-unsafe-swiftshader',
                     '--window-size=' + args.size.replace('x', ','),
                     '--user-data-dir=' + os.path.join(folder, 'profile')):
        options.add_argument(argument)
    service = Service('/usr/bin/chromedriver')
    driver = webdriver.Chrome(service=service, options=options)
    try:
        width, height = (int(n) for n in args.size.split('x'))
        driver.execute_cdp_cmd('Emulation.setDeviceMetricsOverride',
                               {'width': width, 'height': height, 'deviceScaleFactor': 1, 'mobile': False})
        driver.execute_cdp_cmd('Performance.enable', {'timeDomain': 'timeTicks'})
        driver.get('file://' + page + '?clock=12:00:00' +
                   ('&presentation=' + args.presentation if args.presentation else ''))
        # The page asks before it plays; the button says play.
        while not driver.execute_script(
                'var start = document.getElementById("start");'
                'if (start && !start.hidden) document.getElementById("play").dispatchEvent('
                '  new MouseEvent("click", { bubbles: true, detail: 1 }));'
                'return typeof gnarfelwump !== "undefined" && gnarfelwump.ready()'):
            time.sleep(0.01)
        while driver.execute_script('return gnarfelwump.firstPictureMs()') is None:
            time.sleep(0.01)
        # Changes to the elements under the picture (the timeline, the key line), counted.
        driver.execute_script(
            'window.domChanges = 0; new MutationObserver(function (records) { domChanges += records.length; })'
            '.observe(document.getElementById("below"), { subtree: true, childList: true, attributes: true,'
            ' characterData: true })')
        first = driver.execute_script('return gnarfelwump.firstPictureMs()')
        print('first picture on the canvas: %.0f ms after the page started loading' % first)
        print('first contentful paint: %.0f ms' % driver.execute_script(
            'var p = performance.getEntriesByName("first-contentful-paint"); return p.length ? p[0].startTime : -1'))
        print('load average %s, %d cores' % (open('/proc/loadavg').read().split()[0], os.cpu_count()))
        print('%s, %s, canvas %s' % (args.size, driver.execute_script('return gnarfelwump.presentation()'),
                                     'x'.join(map(str, driver.execute_script('return gnarfelwump.canvasSize()')))))

        pid = service.process.pid
        start = Sample(driver, pid)
        ended = 0
        while ended < len(SCENES) - 1:
            time.sleep(0.25)  # each look costs the page's thread a little: not too often
            scenes = driver.execute_script('return gnarfelwump.scenes()')
            if len(scenes) > ended:
                now = Sample(driver, pid)
                for s in scenes[ended:]:
                    report(s['name'], start, now)
                start, ended = now, len(scenes)
        # The scroller's first pass (2057 frames at 70 Hz), then a key ends the run.
        scroller_start = time.monotonic()
        while time.monotonic() - scroller_start < 2057 / 70:
            time.sleep(0.1)
        report('scroller', start, Sample(driver, pid))
        ActionChains(driver).send_keys(' ').perform()
    finally:
        driver.quit()


if __name__ == '__main__':
    main()
