#!/usr/bin/python3
# SPDX-License-Identifier: GPL-2.0-or-later
"""gnarfelwump.html in a real browser: Debian's Chromium, headless, driven through chromedriver.

Each test starts its own browser (and, where it serves the page, its own web server on a port
the system chooses) and compares what the page did with the native render of the same run.

Environment: GNARF_PAGE (the page), GNARF_RENDER (the native gnarfelwump-render).
Run one test: page_test.py PageTest.test_notice_picture
"""

import functools
import http.server
import os
import shutil
import subprocess
import sys
import tempfile
import threading
import time
import unittest

PAGE = os.environ.get('GNARF_PAGE', '')
RENDER = os.environ.get('GNARF_RENDER', '')
SKIP = 77  # CTest's "skipped": no page was built

try:
    from selenium import webdriver
    from selenium.webdriver.chrome.service import Service
    from selenium.webdriver.common.action_chains import ActionChains
    from selenium.webdriver.common.by import By
    from selenium.webdriver.common.keys import Keys
except ImportError:
    webdriver = None


def virtual_seconds_text(ns):
    """Virtual nanoseconds as the render's timeline writes them."""
    us = (ns + 500) // 1000
    return '%d.%06d' % (us // 1_000_000, us % 1_000_000)


def render_timeline(clock, keys_ns):
    """The native render's timeline for this clock and these key moments."""
    args = [RENDER, '--clock', clock, '--timeline']
    for ns in keys_ns:
        args += ['--key', '%d.%09d' % (ns // 10**9, ns % 10**9)]
    return subprocess.run(args, check=True, capture_output=True, text=True).stdout.splitlines()


def rgb_of_png(png):
    """Width, height and RGB bytes of a PNG (through ImageMagick)."""
    size = subprocess.run(['identify', '-format', '%w %h', 'png:-'], input=png, check=True,
                          capture_output=True).stdout.split()
    rgb = subprocess.run(['convert', 'png:-', '-depth', '8', 'rgb:-'], input=png, check=True,
                         capture_output=True).stdout
    return int(size[0]), int(size[1]), rgb


def assert_notice_picture(test, shot):
    """`shot` (a PNG of a page 1800 pixels wide whose picture area is 1800x1200) shows the notice
    of clock 12:00:00 as the render shows it: 320x200 scaled by 5 and 6, black around it."""
    folder = tempfile.mkdtemp(prefix='gnarf-web-')
    test.addCleanup(shutil.rmtree, folder, True)
    subprocess.run([RENDER, '--clock', '12:00:00', '--snapshots', folder], check=True)
    with open(os.path.join(folder, '01-notice.png'), 'rb') as f:
        native_width, native_height, native = rgb_of_png(f.read())
    test.assertEqual((native_width, native_height), (320, 200))

    width, height, rgb = rgb_of_png(shot)
    test.assertGreaterEqual(height, 1200)
    test.assertEqual(width, 1800)
    rows = [native[y * 960:(y + 1) * 960] for y in range(200)]
    black = b'\0\0\0'
    for y in range(1200):
        row = rgb[y * width * 3:(y + 1) * width * 3]
        source = rows[y // 6]
        expected = b''.join(source[x * 3:x * 3 + 3] * 5 for x in range(320))
        test.assertEqual(row[:300], black * 100, 'row %d left of the picture is not black' % y)
        test.assertEqual(row[5100:], black * 100, 'row %d right of the picture is not black' % y)
        if row[300:5100] != expected:
            x = next(i for i in range(1600) if row[300 + 3 * i:303 + 3 * i] != expected[3 * i:3 * i + 3])
            test.fail('pixel (%d, %d) of the picture differs from the render' % (x, y))
    # The notice itself: light blue (colour 9, 21 21 63 in 6 bits) on black, rows 11 to 14.
    picture = rgb[:1200 * width * 3]
    colours = {picture[i:i + 3] for i in range(0, len(picture), 3)}
    test.assertEqual(colours, {black, bytes([85, 85, 255])})
    text_rows = [y for y in range(200) if rows[y] != black * 320]
    test.assertEqual((text_rows[0] // 8 + 1, text_rows[-1] // 8 + 1), (11, 14))  # text rows 11 to 14


class Browser:
    """One headless Chromium with a window of its own and a profile in its own folder."""

    def __init__(self, test, width=1280, height=1024, touch=False, webgl=True):
        self.folder = tempfile.mkdtemp(prefix='gnarf-web-')
        options = webdriver.ChromeOptions()
        options.binary_location = '/usr/bin/chromium'
        # With no graphics card, WebGL runs on the processor (SwiftShader), as Chromium does for
        # it without asking; without WebGL the page draws with the 2D canvas.
        for argument in ('--headless=new', '--no-sandbox', '--disable-dev-shm-usage',
                         '--enable-unsafe-swiftshader' if webgl else '--disable-webgl',
                         '--window-size=%d,%d' % (width, height),
                         '--user-data-dir=' + os.path.join(self.folder, 'profile')):
            options.add_argument(argument)
        options.set_capability('goog:loggingPrefs', {'browser': 'ALL'})
        self.driver = webdriver.Chrome(service=Service('/usr/bin/chromedriver'), options=options)
        test.addCleanup(self.close)
        if touch:
            # A phone: touch events only, two device pixels to each of the page's.
            self.driver.execute_cdp_cmd('Emulation.setDeviceMetricsOverride',
                                        {'width': width, 'height': height, 'deviceScaleFactor': 2, 'mobile': True})
            self.driver.execute_cdp_cmd('Emulation.setTouchEmulationEnabled', {'enabled': True, 'maxTouchPoints': 5})

    def close(self):
        if self.driver is not None:
            self.driver.quit()
            self.driver = None
        shutil.rmtree(self.folder, ignore_errors=True)

    def hook(self, call):
        return self.driver.execute_script('return gnarfelwump.' + call)

    def open(self, url):
        """Opens `url` and gives the visitor's word to play; waits for the run to start."""
        self.driver.get(url)
        self.wait_for(lambda: self.driver.execute_script(PLAY_WHEN_ASKED), 60, 'the page to start')

    def wait_for(self, condition, seconds, what):
        return wait_for(condition, seconds, what)

    def wait_playing(self, condition, what, by_virtual=None, stall=30):
        """Waits for `condition` while the run plays, however slowly the machine plays it: fails
        when the run's virtual time passes `by_virtual` first, or stands still for `stall`
        seconds of real time."""
        last, moved = None, time.monotonic()
        while True:
            if condition():
                return
            virtual = self.hook('virtualSeconds()')
            if by_virtual is not None and virtual > by_virtual:
                raise AssertionError('virtual time passed %g s before %s' % (by_virtual, what))
            if virtual != last:
                last, moved = virtual, time.monotonic()
            elif time.monotonic() - moved > stall:
                raise AssertionError('virtual time stood still at %g s for %g s, waiting for %s'
                                     % (virtual, stall, what))
            time.sleep(0.05)

    def key_in_notice(self, url, clock, give_key, what):
        """Opens `url` (the run's clock `clock`) and gives a key in the notice's pause with
        `give_key`; on a busy machine that gave it after the pause, a new page tries again, three
        times at most. The key's moment in ns, checked to fall in the notice."""
        notice_end = float(render_timeline(clock, [])[0].split()[2])
        for attempt in range(3):
            self.open(url)
            self.wait_virtual(3.6)
            give_key()
            self.wait_playing(lambda: self.keys_entered(), what, 20)
            if self.keys_entered()[0] < notice_end * 1e9:
                break
        key_ns = self.keys_entered()[0]
        if key_ns >= notice_end * 1e9:
            raise AssertionError('%s came after the notice, three times' % what)
        return key_ns

    def wait_virtual(self, seconds):
        self.wait_playing(lambda: self.hook('virtualSeconds()') >= seconds, 'virtual time %g s' % seconds)

    def scene_ended(self, name):
        return any(s['name'] == name for s in self.hook('scenes()'))

    def timeline(self):
        return ['%s %s %s' % (s['name'], virtual_seconds_text(int(s['startNs'])),
                              virtual_seconds_text(int(s['endNs']))) for s in self.hook('scenes()')]

    def keys_entered(self):
        return [int(k['atNs']) for k in self.hook('keys()') if k['entered']]

    def press(self, text):
        ActionChains(self.driver).send_keys(text).perform()

    def tap(self, element_id):
        """A finger on the middle of the element (scrolled into view first, as a visitor would),
        then lifted."""
        x, y = self.driver.execute_script(
            'var e = document.getElementById(arguments[0]);'
            'if (e.getBoundingClientRect().bottom > innerHeight) e.scrollIntoView({block: "center"});'
            'var b = e.getBoundingClientRect();'
            'return [b.left + b.width / 2, b.top + b.height / 2]', element_id)
        self.driver.execute_cdp_cmd('Input.dispatchTouchEvent', {'type': 'touchStart', 'touchPoints': [{'x': x, 'y': y}]})
        self.driver.execute_cdp_cmd('Input.dispatchTouchEvent', {'type': 'touchEnd', 'touchPoints': []})

    def boxes(self, *ids):
        """Each element's box on the page: {id: [left, top, right, bottom]}."""
        return self.driver.execute_script(
            'var out = {}; for (var i = 0; i < arguments.length; ++i) {'
            '  var b = document.getElementById(arguments[i]).getBoundingClientRect();'
            '  out[arguments[i]] = [b.left, b.top, b.right, b.bottom]; } return out', *ids)

    def alt_enter(self):
        ActionChains(self.driver).key_down(Keys.ALT).send_keys(Keys.ENTER).key_up(Keys.ALT).perform()

    def fullscreen_element(self):
        return self.driver.execute_script(
            'return document.fullscreenElement ? document.fullscreenElement.id : null')

    def console_problems(self):
        return [e for e in self.driver.get_log('browser') if e['level'] in ('SEVERE', 'WARNING')]


class StaticServer:
    """Serves a folder on 127.0.0.1, on a port the system picks."""

    def __init__(self, test, folder):
        handler = functools.partial(QuietHandler, directory=folder)
        self.server = http.server.ThreadingHTTPServer(('127.0.0.1', 0), handler)
        self.thread = threading.Thread(target=self.server.serve_forever, daemon=True)
        self.thread.start()
        test.addCleanup(self.close)

    def url(self, path):
        return 'http://127.0.0.1:%d/%s' % (self.server.server_address[1], path)

    def close(self):
        self.server.shutdown()
        self.server.server_close()


class QuietHandler(http.server.SimpleHTTPRequestHandler):
    def log_message(self, *args):
        pass


def wait_for(condition, seconds, what):
    """Polls `condition` until it gives something true, which it returns; fails after `seconds`."""
    deadline = time.monotonic() + seconds
    while True:
        value = condition()
        if value:
            return value
        if time.monotonic() > deadline:
            raise AssertionError('waited %g s for %s' % (seconds, what))
        time.sleep(0.05)


# Says "play" where the page asks (a click of the mouse's), then tells whether the run has started.
PLAY_WHEN_ASKED = ('var start = document.getElementById("start");'
                   'if (start && !start.hidden) document.getElementById("play").dispatchEvent('
                   '  new MouseEvent("click", { bubbles: true, detail: 1 }));'
                   'return typeof gnarfelwump !== "undefined" && gnarfelwump.ready()')


def page_url(query):
    return 'file://' + os.path.abspath(PAGE) + query


class PageTest(unittest.TestCase):

    def test_notice_picture(self):
        """The notice in colour 9 at its place in the 4:3 picture, pixel for pixel as rendered,
        drawn the cheapest way this browser has (without a graphics card: the picture at its own
        size, enlarged by the compositor)."""
        self.check_notice_picture(Browser(self), '', ('webgl', 'pixelated'))

    def test_notice_picture_worker(self):
        """The same picture drawn by a worker's canvas, asked for by name."""
        self.check_notice_picture(Browser(self), '&presentation=worker', ('worker',))

    def test_notice_picture_webgl(self):
        """The same picture drawn by WebGL (here on the processor, asked for by name)."""
        self.check_notice_picture(Browser(self), '&presentation=webgl', ('webgl',))

    def test_notice_picture_without_webgl_or_workers(self):
        """The same picture where WebGL is missing and no worker draws: the page repeats the
        pixels, the browser takes the linear step."""
        self.check_notice_picture(Browser(self, webgl=False), '&presentation=webgl', ('2d',))
        self.check_notice_picture(Browser(self), '&presentation=2d', ('2d',))

    def check_notice_picture(self, browser, query, presentation):
        driver = browser.driver
        # The notice stands from its last line (3.52 s) to the end of its pause (5.49 s). A busy
        # machine may take the screenshot too late: then it is taken again in a new page.
        for attempt in range(3):
            browser.open(page_url('?clock=12:00:00' + query))
            self.assertIn(browser.hook('presentation()'), presentation)
            # A 1600x1200 picture area: 320x200 then scales by whole factors (5 and 6), exactly.
            bar = driver.execute_script('return document.getElementById("below").offsetHeight')
            driver.execute_cdp_cmd('Emulation.setDeviceMetricsOverride',
                                   {'width': 1800, 'height': 1200 + bar, 'deviceScaleFactor': 1, 'mobile': False})
            browser.wait_for(lambda: browser.hook('canvasSize()') == [1800, 1200], 20, 'the canvas to take the new size')
            browser.wait_virtual(3.6)
            shot = driver.get_screenshot_as_png()
            if browser.hook('virtualSeconds()') < 5.45:
                break
        self.assertLess(browser.hook('virtualSeconds()'), 5.45, 'the screenshot came too late, three times')

        assert_notice_picture(self, shot)
        # WebGL on the processor: Chromium says that it reads each picture back to its compositor.
        self.assertEqual([p for p in browser.console_problems() if 'GPU stall due to ReadPixels' not in p['message']], [])

    def test_key_in_notice_ends_after_first_ring_pass_then_play_again(self):
        """Served over HTTP: a key during the notice ends the run after the rings' first pass."""
        folder = tempfile.mkdtemp(prefix='gnarf-web-')
        self.addCleanup(shutil.rmtree, folder, True)
        shutil.copy(PAGE, os.path.join(folder, 'gnarfelwump.html'))
        server = StaticServer(self, folder)
        browser = Browser(self)
        # The key goes down in the notice's pause (from 3.52 s to its end without a key).
        notice_end = render_timeline('06:30:00', [])[0].split()[2]
        browser.key_in_notice(server.url('gnarfelwump.html?clock=06:30:00'), '06:30:00', lambda: browser.press('x'),
                              'the key')
        # The run ends after the rings' first pass (about 27 s).
        browser.wait_playing(lambda: browser.hook('runsEnded()') == 1, 'the end of the run', 45)

        keys = browser.keys_entered()
        self.assertEqual(len(keys), 1)
        timeline = browser.timeline()
        self.assertEqual([line.split()[0] for line in timeline], ['notice', 'loading', 'title', 'face', 'ring'])
        self.assertEqual(timeline, render_timeline('06:30:00', keys))
        # The notice's pause ended at the key.
        self.assertEqual(timeline[0].split()[2], virtual_seconds_text(keys[0]))
        self.assertEqual(browser.hook('picture().mode'), 3)  # back to the start-up text mode

        # The page offers to play again; the new run starts from the notice.
        again = browser.driver.find_element(By.ID, 'again')
        browser.wait_for(again.is_displayed, 30, 'the play-again button')
        again.click()
        # The second run's notice: its moment, mode and scenes read at once.
        second_run = 'return [gnarfelwump.virtualSeconds(), gnarfelwump.picture().mode, gnarfelwump.scenes()]'
        virtual, mode, scenes = browser.wait_for(
            lambda: (lambda now: now if now[1] == 7 else None)(browser.driver.execute_script(second_run)),
            60, 'the second run')
        self.assertLess(virtual, float(notice_end))
        self.assertEqual(scenes, [])
        self.assertFalse(again.is_displayed())
        self.assertEqual(browser.console_problems(), [])

    def test_play_again_keeps_nothing(self):
        """Three runs, each ended by a key in the notice and played again: the module's heap after
        the third holds what it held after the second, and the JavaScript heap, its garbage
        collected, does not grow by a picture's worth (256 KB)."""
        browser = Browser(self)
        driver = browser.driver
        browser.open(page_url('?clock=06:30:00'))
        after = []
        for run in range(1, 4):
            browser.wait_virtual(3.6)
            browser.press('x')
            browser.wait_playing(lambda: browser.hook('runsEnded()') == run, 'the end of run %d' % run)
            driver.execute_cdp_cmd('HeapProfiler.collectGarbage', {})
            after.append((browser.hook('heap().inUse'), driver.execute_cdp_cmd('Runtime.getHeapUsage', {})['usedSize']))
            if run < 3:
                again = driver.find_element(By.ID, 'again')
                browser.wait_for(again.is_displayed, 30, 'the play-again button')
                again.click()
                browser.wait_for(lambda: browser.hook('scenes()') == [], 30, 'run %d' % (run + 1))
        # Buffers the page keeps from run to run keep their largest size: a key a little later in
        # one run (3.65 s, not 3.62 s) took 8 bytes more once, and the heap then stayed there. A
        # picture left behind would be 64,000 bytes, every run.
        self.assertLess(abs(after[2][0] - after[1][0]), 256, 'module heap in use after each run: %s' % after)
        self.assertLess(after[2][1] - after[1][1], 256 * 1024, 'JavaScript heap after each run: %s' % after)
        self.assertEqual(browser.console_problems(), [])

    def test_key_on_a_slow_page_ends_the_pause_at_its_moment(self):
        """A page the machine starves (its CPU slowed thirtyfold) still places a key where the run
        can take it: the notice's pause ends at the key's moment, as in the render of that run."""
        browser = Browser(self)
        browser.open(page_url('?clock=06:30:00'))
        browser.driver.execute_cdp_cmd('Emulation.setCPUThrottlingRate', {'rate': 30})
        browser.wait_virtual(4.0)
        browser.press('x')
        browser.wait_playing(lambda: browser.scene_ended('notice'), 'the end of the notice')
        keys = browser.keys_entered()
        self.assertEqual(len(keys), 1)
        notice = browser.timeline()[0]
        self.assertEqual(notice, 'notice 0.000000 ' + virtual_seconds_text(keys[0]))
        self.assertEqual(notice, render_timeline('06:30:00', keys)[0])

    def test_full_screen_stall_and_scroller_key(self):
        """From disk: full screen never reaches the demo, a stalled page does not fast-forward,
        and a key during the closing scroller ends the run: the same run as the render's."""
        browser = Browser(self)
        driver = browser.driver
        browser.open(page_url('?clock=00:00:00.00'))
        browser.wait_virtual(1.0)

        browser.alt_enter()
        browser.wait_for(lambda: browser.fullscreen_element() == 'page', 30, 'full screen by Alt+Enter')
        browser.alt_enter()
        browser.wait_for(lambda: browser.fullscreen_element() is None, 30, 'the window again by Alt+Enter')
        driver.find_element(By.ID, 'fullscreen').click()
        browser.wait_for(lambda: browser.fullscreen_element() == 'page', 30, 'full screen by the button')
        browser.alt_enter()
        browser.wait_for(lambda: browser.fullscreen_element() is None, 30, 'the window again')

        # The page is hidden (its window minimized) for 3 s in the title's pauses (15.5 s to
        # 23.7 s): the run stands still meanwhile and goes on from there instead of catching up.
        # The page plays at most as fast as real time, so the virtual time played across the
        # hidden span falls short of the real time by the span, however slow the machine.
        browser.wait_virtual(16.0)
        window = driver.execute_cdp_cmd('Browser.getWindowForTarget', {})['windowId']
        before_virtual, before_real = browser.hook('virtualSeconds()'), time.monotonic()
        driver.execute_cdp_cmd('Browser.setWindowBounds', {'windowId': window, 'bounds': {'windowState': 'minimized'}})
        self.assertEqual(driver.execute_script('return document.visibilityState'), 'hidden')
        time.sleep(3)
        driver.execute_cdp_cmd('Browser.setWindowBounds', {'windowId': window, 'bounds': {'windowState': 'normal'}})
        # The run goes on after the page came back.
        browser.wait_playing(lambda: browser.hook('virtualSeconds()') > before_virtual + 0.3,
                             'the run to go on after the page came back')
        played = browser.hook('virtualSeconds()') - before_virtual
        real = time.monotonic() - before_real
        self.assertLess(played, real - 2.5, 'the hidden span was played through')

        # The closing scroller starts when the starfield ends (56.0 s with this clock).
        browser.wait_playing(lambda: browser.scene_ended('starfield'), 'the closing scroller', 70)
        time.sleep(0.5)
        self.assertEqual(browser.hook('runsEnded()'), 0)
        browser.press(' ')
        scroller_key_at = browser.hook('virtualSeconds()')
        browser.wait_playing(lambda: browser.hook('runsEnded()') == 1, 'the end of the run', scroller_key_at + 5)

        # Only the scroller's key entered anything: Alt+Enter did not. (Its Alt reaches the demo,
        # as a key that enters nothing, only when it was held longer than a frame, as in the
        # player; at 1 s that is in no pause.)
        keys = browser.keys_entered()
        self.assertEqual(len(keys), 1)
        self.assertTrue(all(int(k['atNs']) < 3.5e9 for k in browser.hook('keys()') if not k['entered']))
        timeline = browser.timeline()
        self.assertEqual([line.split()[0] for line in timeline][-2:], ['starfield', 'scroller'])
        self.assertEqual(timeline, render_timeline('00:00:00.00', keys))
        self.assertEqual(browser.console_problems(), [])

    def test_browsers_keys_never_reach_the_demo(self):
        """F11, zoom, find, the developer tools and the menu stay the browser's: the page leaves
        them to it and the demo never gets them (a Ctrl held longer than a frame reaches it as a
        key that enters nothing, as in the player); a key of the demo's still does."""
        browser = Browser(self)
        driver = browser.driver
        browser.open(page_url('?clock=12:00:00'))
        # What the page did with each key: left to the browser or taken.
        driver.execute_script('window.keysSeen = []; window.addEventListener("keydown", function (e) {'
                              ' keysSeen.push([e.key, e.ctrlKey, e.defaultPrevented]); })')
        browser.wait_virtual(1.0)
        chord = ActionChains(driver)
        for key in (Keys.F11, Keys.F3, Keys.F10, Keys.F12):
            chord.send_keys(key)
        for key in ('=', '-', '0', 'f', Keys.TAB):
            chord.key_down(Keys.CONTROL).send_keys(key).key_up(Keys.CONTROL)
        chord.key_down(Keys.CONTROL).key_down(Keys.SHIFT).send_keys('i').key_up(Keys.SHIFT).key_up(Keys.CONTROL)
        chord.key_down(Keys.ALT).send_keys('f').key_up(Keys.ALT)
        chord.perform()
        browser.wait_for(lambda: len(driver.execute_script('return keysSeen')) >= 17, 30, 'the keys')
        seen = driver.execute_script('return keysSeen')
        self.assertEqual(browser.keys_entered(), [])
        for key, ctrl, prevented in seen:
            if key not in ('Control', 'Shift', 'Alt'):
                self.assertFalse(prevented, 'the page kept %r from the browser' % key)
        # A key of the demo's: the page takes it, and the demo gets it.
        browser.press('x')
        browser.wait_playing(lambda: browser.keys_entered(), 'the key', 20)
        self.assertEqual(len(browser.keys_entered()), 1)
        self.assertTrue(driver.execute_script('return keysSeen[keysSeen.length - 1]')[2])
        # Keys that entered nothing (Ctrl or Alt held past their frame) came before the x.
        keys = browser.hook('keys()')
        self.assertEqual([k['entered'] for k in keys], [False] * (len(keys) - 1) + [True])
        self.assertEqual(browser.console_problems(), [])

    def test_moment_link_shows_the_renders_frame_and_plays_on(self):
        """A link to a moment (clock, keys, t) shows the render's frame of that run there and plays
        on; its keys are the run's, and a faulty one is named."""
        folder = tempfile.mkdtemp(prefix='gnarf-web-')
        self.addCleanup(shutil.rmtree, folder, True)
        # The key at 2 s (in the notice) ends the run after the rings' first pass, as rendered.
        subprocess.run([RENDER, '--clock', '12:00:00', '--key', '2', '--native', folder + '/', '--quiet'], check=True)
        for t, first_frame in (('20.5', 1435), ('face', 1658)):
            browser = Browser(self)
            browser.open(page_url('?clock=12:00:00&keys=2000000000:20&t=' + t))
            browser.wait_for(lambda: browser.hook('pictureNs()') > 0, 20, 'the first picture')
            shown = browser.driver.execute_script(
                'return [gnarfelwump.pictureNs(), gnarfelwump.picture()]')
            frame = round(shown[0] * 70 / 1e9)
            self.assertGreaterEqual(frame, first_frame, t)
            width, height, rgb = rgb_of_png(open(os.path.join(folder, 'frame-%06d.png' % (frame + 1)), 'rb').read())
            picture = shown[1]
            self.assertEqual((picture['width'], picture['height']), (width, height))
            palette = picture['palette']
            expand = lambda v: (v << 2) | (v >> 4)
            page_rgb = bytes(expand(palette[3 * p + c]) for p in picture['pixels'] for c in range(3))
            self.assertEqual(page_rgb, rgb, 'frame %d differs from the render' % frame)
            # It plays on: the run ends after the rings' first pass, where the render's does.
            browser.wait_for(lambda: browser.hook('runsEnded()') == 1, 60, 'the end of the run')
            self.assertEqual(browser.timeline()[-1].split()[:1], ['ring'])
            self.assertEqual(browser.console_problems(), [])
        # A faulty key is named whole, in the link's own form; a moment the run never reaches is
        # said to be past its end, instead of "The end." over a black picture.
        browser = Browser(self)
        for query, line in (('?keys=12:zz', "?keys=: key 1 ('12:zz'): expected NANOSECONDS:BYTES, like 5492540116:20"),
                            ('?keys=30:20,12:20', "?keys=: key 2 ('12:20'): the key is earlier than the one before it"),
                            ('?clock=12:00:00&keys=2000000000:20&t=300',
                             '?t=: 300.000 s is past the end of this run, which ends at 27.256 s (without t= it plays from the start)'),
                            ('?clock=12:00:00&keys=2000000000:20&t=figure',
                             '?t=: figure is past the end of this run, which ends at 27.256 s (without t= it plays from the start)')):
            browser.open(page_url(query))
            browser.wait_for(lambda: browser.driver.find_element(By.ID, 'message').text == line, 30,
                             query + ': ' + line)
        self.assertEqual(browser.console_problems(), [])

    def assert_renders_frame(self, folder, ns, picture, what):
        """`picture` (the hook's) is the native frame of moment `ns` in `folder`, pixel for pixel."""
        frame = round(ns * 70 / 1e9)
        width, height, rgb = rgb_of_png(open(os.path.join(folder, 'frame-%06d.png' % (frame + 1)), 'rb').read())
        self.assertEqual((picture['width'], picture['height']), (width, height), what)
        palette = picture['palette']
        expand = lambda v: (v << 2) | (v >> 4)
        page_rgb = bytes(expand(palette[3 * p + c]) for p in picture['pixels'] for c in range(3))
        self.assertEqual(page_rgb, rgb, '%s: frame %d differs from the render' % (what, frame))

    def play_with_a_key(self, browser, until):
        """Clock 12:00:00 with a space typed in the notice's pause, played to virtual `until` s;
        the key's moment in ns (a busy machine that typed it too late tries a new page)."""
        key_ns = browser.key_in_notice(page_url('?clock=12:00:00'), '12:00:00', lambda: browser.press(' '), 'the key')
        browser.wait_virtual(until)
        return key_ns

    def render_frames(self, key_ns):
        folder = tempfile.mkdtemp(prefix='gnarf-web-')
        self.addCleanup(shutil.rmtree, folder, True)
        subprocess.run([RENDER, '--clock', '12:00:00', '--key', '%d.%09d' % (key_ns // 10**9, key_ns % 10**9),
                        '--native', folder + '/', '--quiet'], check=True)
        return folder

    def test_link_to_this_moment_opens_the_same_picture(self):
        """The control under the picture gives a link to the moment shown (clock, the key typed,
        the moment); a fresh page opened with it shows that picture, the render's frame there."""
        browser = Browser(self, 400, 800)
        key_ns = self.play_with_a_key(browser, 8)
        # The control's field and the picture at that instant (the run waits while this runs).
        link, picture, shown_ns = browser.driver.execute_script(
            'document.getElementById("linkmoment").click();'
            'var f = document.getElementById("link");'
            'return [f.hidden ? "" : f.value, gnarfelwump.picture(), gnarfelwump.pictureNs()]')
        self.assertIn('?clock=12:00:00.00&keys=%d:20&t=' % key_ns, link)
        # The moment as the frame's name: frame N begins at ceil(N / 70 s).
        moment = link.split('&t=')[1]
        self.assertTrue(moment.startswith('frame:'), link)
        moment_ns = (int(moment[len('frame:'):]) * 10**9 + 69) // 70
        self.assertGreaterEqual(moment_ns, shown_ns)
        self.assertGreater(moment_ns, 8e9 - 0.5e9)
        self.assertEqual(browser.console_problems(), [])

        fresh = Browser(self)
        fresh.open(link)
        fresh.wait_for(lambda: fresh.hook('pictureNs()') > 0, 30, 'the first picture')
        opened_ns, opened = fresh.driver.execute_script('return [gnarfelwump.pictureNs(), gnarfelwump.picture()]')
        self.assertEqual(opened_ns, moment_ns)
        self.assertEqual(opened, picture, 'the link shows another picture')
        self.assert_renders_frame(self.render_frames(key_ns), moment_ns, opened, 'the opened link')
        # Its own link names the same run and moment until it plays on.
        self.assertIn('keys=%d:20&t=' % key_ns, fresh.hook('momentLink()'))
        self.assertEqual(fresh.console_problems(), [])

    def test_timeline_shows_the_scenes_and_seeks_in_place(self):
        """The timeline under the picture marks the scenes so far (the one playing open-ended);
        a click on it goes back to that moment of the same run, keeping the key typed before it,
        and a drag goes to where it is let go: each time the render's frame there, in place."""
        browser = Browser(self)
        driver = browser.driver
        key_ns = self.play_with_a_key(browser, 23.5)
        names = driver.execute_script(
            'return Array.from(document.querySelectorAll("#timeline .scene")).map(function (e) {'
            '  return [e.textContent, e.classList.contains("open")]; })')
        self.assertEqual(names[:4], [['notice', False], ['loading', False], ['title', False], ['face', len(names) == 4]])
        self.assertEqual([is_open for n, is_open in names], [False] * (len(names) - 1) + [True], names)
        frames = self.render_frames(key_ns)
        # The scenes' starts in the render's timeline of this run.
        starts = {line.split()[0]: round(float(line.split()[1]) * 1e9) for line in render_timeline('12:00:00', [key_ns])}

        def point_at(ns):
            """The x of moment `ns` on the timeline, relative to its middle, and the moment that
            pixel stands for."""
            box, span = driver.execute_script(
                'var t = document.getElementById("timeline"), b = t.getBoundingClientRect();'
                'return [[b.left, b.width], Number(document.getElementById("scenes").dataset.span)]')
            x = round(ns / span * box[1])
            return x - box[1] / 2, x / box[1] * span

        timeline = driver.find_element(By.ID, 'timeline')
        page_load = driver.execute_script('return performance.timeOrigin')
        # A click a little after the title's start: back there, with the key still the run's.
        offset, _ = point_at(starts['title'] + 0.3e9)
        ActionChains(driver).move_to_element_with_offset(timeline, offset, 0).click().perform()
        browser.wait_for(lambda: browser.hook('pictureNs()') < 20e9, 30, 'the seek back')
        shown_ns, picture, keys = driver.execute_script(
            'return [gnarfelwump.pictureNs(), gnarfelwump.picture(), gnarfelwump.momentLink()]')
        self.assertGreaterEqual(shown_ns, starts['title'])
        self.assertLess(shown_ns, starts['title'] + 1e9)
        self.assert_renders_frame(frames, shown_ns, picture, 'after the click')
        self.assertIn('keys=%d:20&' % key_ns, keys)
        # A drag from the notice to the face's start and a little more.
        start, _ = point_at(1e9)
        end, _ = point_at(starts['face'] + 0.5e9)
        ActionChains(driver).move_to_element_with_offset(timeline, start, 0).click_and_hold() \
            .move_by_offset((end - start) / 2, 0).move_by_offset(end - start - (end - start) / 2, 0).release().perform()
        browser.wait_for(lambda: browser.hook('pictureNs()') >= starts['face'], 30, 'the drag forward')
        shown_ns, picture = driver.execute_script('return [gnarfelwump.pictureNs(), gnarfelwump.picture()]')
        self.assertLess(shown_ns, starts['face'] + 1.5e9)
        self.assert_renders_frame(frames, shown_ns, picture, 'after the drag')
        # In place: the same page, never loaded again.
        self.assertEqual(driver.execute_script('return performance.timeOrigin'), page_load)
        self.assertEqual(browser.console_problems(), [])

    def test_time_keys_move_in_the_run(self):
        """Shift+PgUp goes to the previous scene's start and Shift+Right 5 s on, in the same run:
        each time the render's frame of the run the page's link names, which holds the key typed
        in the notice only: the Shift of a time key is the page's own."""
        browser = Browser(self)
        driver = browser.driver
        # In the title (13.7 s to 21.9 s with this key): its previous scene is the loading.
        self.play_with_a_key(browser, 16)
        starts = {s['name']: int(s['startNs']) for s in browser.hook('scenes()')}
        ActionChains(driver).key_down(Keys.SHIFT).send_keys(Keys.PAGE_UP).key_up(Keys.SHIFT).perform()
        browser.wait_for(lambda: browser.hook('pictureNs()') < 10e9, 30, 'the previous scene')
        shown_ns, picture, link = driver.execute_script(
            'return [gnarfelwump.pictureNs(), gnarfelwump.picture(), gnarfelwump.momentLink()]')
        self.assertGreaterEqual(shown_ns, starts['loading'])
        self.assertLess(shown_ns, starts['loading'] + 1e9)
        self.assert_link_is_the_renders(link, shown_ns, picture, 'after Shift+PgUp')
        self.assertEqual(len(link.split('&keys=')[1].split('&')[0].split(',')), 1, link)
        before = browser.hook('pictureNs()')
        pressed_ms = driver.execute_script('return performance.now()')
        ActionChains(driver).key_down(Keys.SHIFT).send_keys(Keys.ARROW_RIGHT).key_up(Keys.SHIFT).perform()
        browser.wait_for(lambda: browser.hook('pictureNs()') >= before + 5e9, 30, '5 s on')
        # The move went on in place, and the benchmark's figure is that move's, not the run's since
        # the move before.
        seek_ms, seen_ms = driver.execute_script('return [gnarfelwump.lastSeekMs(), performance.now()]')
        self.assertGreaterEqual(seek_ms, 0)
        self.assertLessEqual(seek_ms, seen_ms - pressed_ms)
        shown_ns, picture, link = driver.execute_script(
            'return [gnarfelwump.pictureNs(), gnarfelwump.picture(), gnarfelwump.momentLink()]')
        self.assertLess(shown_ns, before + 5e9 + 2e9)
        self.assert_link_is_the_renders(link, shown_ns, picture, 'after Shift+Right')
        self.assertEqual(len(link.split('&keys=')[1].split('&')[0].split(',')), 1, link)
        self.assertEqual(browser.console_problems(), [])

    def test_key_typed_just_before_a_move_ahead_stays_in_the_run(self):
        """In the rings, which look for a key only between passes, a key typed and then Shift+Right
        at once: the move goes on in the same run with the key, which ends it after its pass, as
        the render's run with that key ends."""
        browser = Browser(self)
        browser.open(page_url('?clock=12:00:00&t=ring'))
        ring_s = next(float(line.split()[1]) for line in render_timeline('12:00:00', []) if line.startswith('ring '))
        browser.wait_virtual(ring_s + 0.3)
        # Both in one task, so that the run cannot take the key between them (two real keys within
        # a frame can come so).
        browser.driver.execute_script(
            'for (const [type, key, shiftKey] of [["keydown", "a", false], ["keyup", "a", false],'
            ' ["keydown", "Shift", true], ["keydown", "ArrowRight", true], ["keyup", "ArrowRight", true],'
            ' ["keyup", "Shift", false]]) window.dispatchEvent(new KeyboardEvent(type, {key, shiftKey}));')
        browser.wait_playing(lambda: browser.hook('runsEnded()') == 1, 'the end of the run', ring_s + 30)
        keys = browser.keys_entered()
        self.assertEqual(len(keys), 1, 'the key typed before the move is not in the run')
        self.assertEqual(browser.timeline(), render_timeline('12:00:00', keys))
        self.assertEqual(browser.console_problems(), [])

    def test_a_far_link_works_in_slices_shows_how_far_it_has_come_and_gives_way(self):
        """A link far into the closing scroller (which goes round until a key) plays the run on
        unseen for a long while: the page shows how far it has come, to a screen reader too, its
        thread stays free (a timer keeps ticking), and Shift+Home goes to the start instead;
        opened again, Escape gives the run from its start as well, and so does the button. The
        first time the link is opened over a page still on its way there. A lone Shift every 20 s
        changes nothing the scroller shows, but a run whose keys keep coming is not seen to
        repeat, so the way there is played all along."""
        browser = Browser(self)
        driver = browser.driver
        keys = ','.join('%d000000000:-' % s for s in range(60, 10000, 20))
        url = page_url('?clock=12:00:00&keys=%s&t=10000' % keys)
        browser.open(url)
        browser.wait_for(lambda: driver.execute_script(
            'return !document.getElementById("progress").hidden'), 10, 'the progress')
        # Each: how the move is cancelled.
        for cancel in ('shift+home', 'escape', 'button'):
            driver.get(url)
            browser.wait_for(lambda: driver.execute_script(PLAY_WHEN_ASKED), 60, 'the page to start')
            # The run is under way: from here on, the page's longest stretch without a turn.
            driver.execute_script(
                'window.gwTicks = { last: performance.now(), worst: 0, count: 0 };'
                'setInterval(function () { var t = performance.now();'
                '  gwTicks.worst = Math.max(gwTicks.worst, t - gwTicks.last); gwTicks.last = t; ++gwTicks.count; }, 20);')
            browser.wait_for(lambda: driver.execute_script(
                'return !document.getElementById("progress").hidden'), 10, 'the progress (%s)' % cancel)
            first = driver.execute_script(
                'var bar = document.getElementById("progressbar");'
                'return [document.getElementById("progresswhere").textContent, bar.getAttribute("role"),'
                '  Number(bar.getAttribute("aria-valuenow")), document.title, gnarfelwump.virtualSeconds()]')
            self.assertEqual(first[:2], ['Going to 10000.000000 s', 'progressbar'])
            self.assertTrue(first[3].startswith('Going to 10000.000000 s: '), first[3])
            time.sleep(1.5)
            later, ticks, picture_ns = driver.execute_script(
                'return [gnarfelwump.virtualSeconds(), gwTicks, gnarfelwump.pictureNs()]')
            self.assertGreater(later, first[4], 'the run stood still on its way')
            self.assertLess(later, 10000, 'the run got there before the test looked')
            self.assertEqual(picture_ns, 0, 'a picture of the way was shown')
            self.assertGreater(ticks['count'], 10)
            self.assertLess(ticks['worst'], 500, 'the page had no turn for %d ms' % ticks['worst'])
            if cancel == 'shift+home':
                ActionChains(driver).key_down(Keys.SHIFT).send_keys(Keys.HOME).key_up(Keys.SHIFT).perform()
            elif cancel == 'escape':
                ActionChains(driver).send_keys(Keys.ESCAPE).perform()
            else:
                driver.find_element(By.ID, 'progresscancel').click()
            browser.wait_for(lambda: driver.execute_script(
                'return document.getElementById("progress").hidden && gnarfelwump.pictureNs() > 0'), 10,
                'the start instead (%s)' % cancel)
            self.assertLess(browser.hook('virtualSeconds()'), 60, cancel)
            self.assertFalse(driver.title.startswith('Going to'), driver.title)
        self.assertEqual(browser.console_problems(), [])

    def assert_link_is_the_renders(self, link, shown_ns, picture, what):
        """`picture` at `shown_ns` is the render's frame of the run `link` names."""
        query = dict(item.split('=', 1) for item in link.split('?', 1)[1].split('&'))
        folder = tempfile.mkdtemp(prefix='gnarf-web-')
        self.addCleanup(shutil.rmtree, folder, True)
        run = os.path.join(folder, 'run')
        with open(run, 'w') as f:
            f.write('gnarfelwump-run 1\nclock %s\n' % query['clock'])
            for key in filter(None, query['keys'].split(',')):
                f.write('key %s\n' % key.replace(':', ' '))
            f.write('quit %d\n' % (shown_ns + 10**9))  # the user ended it there
        subprocess.run([RENDER, '--replay', run, '--native', folder + '/', '--quiet'], check=True)
        self.assert_renders_frame(folder, shown_ns, picture, what)

    def test_pause_steps_and_speed_by_key_and_control(self):
        """Shift+Space pauses, and the page's title names the scene and the frame; Shift+> and the
        control under the picture step a frame on and back, paused there, each picture the
        render's frame; Shift+Down and the control change the speed; the control plays on. None of
        these keys reaches the demo."""
        browser = Browser(self)
        driver = browser.driver
        browser.open(page_url('?clock=12:00:00'))
        browser.wait_virtual(2.0)
        ActionChains(driver).key_down(Keys.SHIFT).send_keys(' ').key_up(Keys.SHIFT).perform()
        browser.wait_for(lambda: driver.title.endswith(' (paused) \u00b7 Gnarfelwump'), 20, 'the pause')
        # Where the run stands, in the title as in a link: the scene, the seconds and the frame.
        title = driver.title
        self.assertTrue(title.startswith('notice '), title)
        frame = int(title.split(', frame:')[1].split(' ')[0])
        time.sleep(0.5)
        self.assertEqual(driver.title, title, 'the run moved while paused')
        frame_ns = lambda k: (k * 10**9 + 69) // 70
        control = lambda n: driver.execute_script('document.querySelector(\'#timecontrols [data-control="%d"]\').click()' % n)
        driver.execute_script('for (const type of ["keydown", "keyup"])'
                              ' window.dispatchEvent(new KeyboardEvent(type, {key: ">", shiftKey: true}));')
        browser.wait_for(lambda: int(browser.hook('pictureNs()')) == frame_ns(frame + 1), 30, 'a frame on')
        browser.wait_for(lambda: ', frame:%d (paused by a frame step)' % (frame + 1) in driver.title, 10, 'the title')
        self.assert_frame_is_the_renders(frame + 1, browser.hook('picture()'), 'a frame on')
        control(1)
        browser.wait_for(lambda: int(browser.hook('pictureNs()')) == frame_ns(frame), 30, 'a frame back')
        self.assert_frame_is_the_renders(frame, browser.hook('picture()'), 'a frame back')
        ActionChains(driver).key_down(Keys.SHIFT).send_keys(Keys.ARROW_DOWN).key_up(Keys.SHIFT).perform()
        browser.wait_for(lambda: ', 1/2x (' in driver.title, 10, 'half the speed')
        control(4)
        control(4)
        browser.wait_for(lambda: ', 2x (' in driver.title, 10, 'twice the speed')
        control(0)
        browser.wait_for(lambda: int(browser.hook('pictureNs()')) > frame_ns(frame) + 10**9, 30, 'playing on')
        self.assertNotIn('paused', driver.title)
        # The link's field, which takes the focus, gives it back to the picture for a time key.
        driver.execute_script('document.getElementById("linkmoment").click()')
        self.assertEqual(driver.execute_script('return document.activeElement.id'), 'link')
        before = browser.hook('pictureNs()')
        ActionChains(driver).key_down(Keys.SHIFT).send_keys(Keys.ARROW_RIGHT).key_up(Keys.SHIFT).perform()
        browser.wait_for(lambda: browser.hook('pictureNs()') >= before + 5e9, 30, '5 s on from the link field')
        self.assertEqual(driver.execute_script('return document.activeElement.id'), 'picture')
        self.assertEqual(browser.hook('keys()'), [], 'a key of the page reached the demo')
        self.assertEqual(browser.console_problems(), [])

    def test_backwards_by_key_and_control_and_a_drag_shows_the_frame_under_it(self):
        """Shift+Backspace plays backwards, the title says -1x and the control is pressed; Faster
        makes it -2x; the pause stands still at the frame shown, the render's frame. The control
        plays backwards from there, and again forward. None of these keys reaches the demo. Held
        on the timeline, a drag shows the frame under the pointer, paused, the render's frame of
        the run with every key, also after passing over a moment before them; let go, the run
        plays on from there."""
        browser = Browser(self)
        driver = browser.driver
        # A key that ends the notice's pause early, and only that.
        run = 'file:///run?clock=12:00:00.00&keys=3000000000:-'
        browser.open(page_url('?clock=12:00:00&keys=3000000000:-&t=ring'))
        control = lambda n: driver.execute_script('document.querySelector(\'#timecontrols [data-control="%d"]\').click()' % n)
        pressed = lambda: driver.execute_script('return document.getElementById("backwards").getAttribute("aria-pressed")')
        title_frame = lambda: int(driver.title.split(', frame:')[1].split(' ')[0].split(',')[0])
        browser.wait_for(lambda: driver.title.startswith('ring '), 60, 'the rings')
        ring_frame = title_frame()
        browser.wait_playing(lambda: title_frame() > ring_frame + 140, 'two seconds of the rings')
        before = browser.hook('pictureNs()')
        ActionChains(driver).key_down(Keys.SHIFT).send_keys(Keys.BACKSPACE).key_up(Keys.SHIFT).perform()
        browser.wait_for(lambda: ', -1x \u00b7 ' in driver.title, 20, 'playing backwards')
        browser.wait_for(lambda: pressed() == 'true', 10, 'the control pressed')
        browser.wait_for(lambda: browser.hook('pictureNs()') < before - 0.5e9, 20, 'half a second back')
        # Saved meanwhile, the run is the one playing, left at the frame shown.
        saved = driver.execute_script('return UTF8ToString(Module._gw_run_file())')
        self.assertIn('\nquit ', saved)
        self.assertLessEqual(int(saved.split('\nquit ')[1].split()[0]), before - 0.5e9, saved)
        control(4)
        browser.wait_for(lambda: ', -2x \u00b7 ' in driver.title, 10, 'twice the speed backwards')
        ActionChains(driver).key_down(Keys.SHIFT).send_keys(' ').key_up(Keys.SHIFT).perform()
        browser.wait_for(lambda: driver.title.endswith(' (paused) \u00b7 Gnarfelwump'), 20, 'the pause')
        browser.wait_for(lambda: pressed() == 'false', 10, 'the control let go')
        stood = browser.hook('pictureNs()')
        self.assertLess(stood, before - 0.5e9)
        time.sleep(0.3)
        self.assertEqual(browser.hook('pictureNs()'), stood, 'the run moved while paused')
        self.assertEqual(title_frame(), round(stood * 70 / 1e9))
        self.assert_link_is_the_renders(run, stood, browser.hook('picture()'), 'paused backwards')
        # The control, from the pause: backwards, then forward again.
        control(5)
        browser.wait_for(lambda: browser.hook('pictureNs()') < stood - 0.2e9, 20, 'backwards by the control')
        self.assertIn(', -1x \u00b7 ', driver.title)
        control(5)
        browser.wait_for(lambda: pressed() == 'false' and ', -1x' not in driver.title, 10, 'forward again')
        turned = browser.hook('pictureNs()')
        browser.wait_for(lambda: browser.hook('pictureNs()') > turned + 0.5e9, 20, 'playing forward')
        self.assertEqual(browser.keys_entered(), [], 'a key of the page reached the demo')

        # Held on the timeline, from before the key to the title: the frame under the pointer, the
        # run standing still.
        timeline = driver.find_element(By.ID, 'timeline')
        width, span = driver.execute_script(
            'return [document.getElementById("timeline").getBoundingClientRect().width,'
            ' Number(document.getElementById("scenes").dataset.span)]')
        offset_of = lambda ns: round(ns / span * width - width / 2)
        ActionChains(driver).move_to_element_with_offset(timeline, offset_of(1e9), 0).click_and_hold() \
            .pause(0.5).move_by_offset(offset_of(18e9) - offset_of(1e9), 0).perform()
        pointed_ns = (offset_of(18e9) + width / 2) / width * span
        near = lambda: abs(browser.hook('pictureNs()') - pointed_ns) < span / width + 2e7
        browser.wait_for(near, 20, 'the frame under the pointer')
        time.sleep(0.3)
        shown_ns, picture = driver.execute_script('return [gnarfelwump.pictureNs(), gnarfelwump.picture()]')
        self.assertTrue(near(), 'the run moved on while the pointer held the timeline')
        self.assertIn('(paused)', driver.title)
        self.assert_link_is_the_renders(run, shown_ns, picture, 'under the pointer')
        ActionChains(driver).release().perform()
        browser.wait_for(lambda: browser.hook('pictureNs()') > shown_ns + 1e9, 20, 'playing on from the drop')
        self.assertNotIn('paused', driver.title)
        self.assertIn('keys=3000000000:-&', browser.hook('momentLink()'))
        # With the timeline's focus the time keys need no Shift: Backspace plays backwards.
        driver.execute_script('document.getElementById("timeline").focus()')
        ActionChains(driver).send_keys(Keys.BACKSPACE).perform()
        browser.wait_for(lambda: ', -1x \u00b7 ' in driver.title, 20, 'backwards from the timeline')
        self.assertEqual(browser.keys_entered(), [], 'Backspace on the timeline reached the demo')
        self.assertEqual(browser.console_problems(), [])

    def assert_frame_is_the_renders(self, frame, picture, what):
        """`picture` is frame `frame` of the run of clock 12:00:00 without keys, as rendered."""
        folder = tempfile.mkdtemp(prefix='gnarf-web-')
        self.addCleanup(shutil.rmtree, folder, True)
        subprocess.run([RENDER, '--clock', '12:00:00', '--from', 'frame:%d' % frame, '--to', 'frame:%d' % (frame + 1),
                        '--native', folder + '/', '--quiet'], check=True)
        width, height, rgb = rgb_of_png(open(os.path.join(folder, 'frame-000001.png'), 'rb').read())
        self.assertEqual((picture['width'], picture['height']), (width, height), what)
        palette = picture['palette']
        expand = lambda v: (v << 2) | (v >> 4)
        page_rgb = bytes(expand(palette[3 * p + c]) for p in picture['pixels'] for c in range(3))
        self.assertEqual(page_rgb, rgb, '%s: frame %d differs from the render' % (what, frame))

    def test_bad_clock_is_refused_as_text(self):
        """A clock that is not a time of day is named in the page's message, as text, shortened and
        with what does not show escaped; nothing plays, and the message is in view."""
        browser = Browser(self, 400, 800)
        # A window is at least 500 px wide: the page is made 400 px wide inside it.
        browser.driver.execute_cdp_cmd('Emulation.setDeviceMetricsOverride',
                                       {'width': 400, 'height': 800, 'deviceScaleFactor': 1, 'mobile': False})
        wants = "?clock= wants a time of day HH:MM:SS or HH:MM:SS.cc, from 00:00:00 to 23:59:59.99, not "
        for query, shown in (('%3Cimg%20src%3Dx%3E25:00:00', "'<img src=x>25:00:00'"),
                             ('%00', "'%00'"),
                             ('12:00:00%E2%80%8B', "'12:00:00%E2%80%8B'"),
                             ('1' * 5000, "'" + '1' * 40 + "...'")):
            browser.open(page_url('?clock=' + query))
            line = browser.driver.find_element(By.ID, 'message').text
            self.assertEqual(line, wants + shown)
            self.assertEqual(browser.driver.find_elements(By.TAG_NAME, 'img'), [])
            box = browser.boxes('message')['message']
            self.assertTrue(0 <= box[0] and box[2] <= 400 and 0 <= box[1] and box[3] <= 800,
                            'the message is out of view: %s' % box)
            # The key line and the controls, of no use now, are not shown.
            self.assertFalse(browser.driver.find_element(By.ID, 'keys').is_displayed())
            time.sleep(0.5)
            self.assertEqual(browser.hook('virtualSeconds()'), 0)
            self.assertEqual(browser.console_problems(), [])

    def assert_layout_fits(self, browser, width, height):
        """The picture, then the rows under it, all in view; the button whole on one line; the
        canvas one pixel for each of the display's."""
        boxes = browser.boxes('screen', 'below', 'timeline', 'keyline', 'fullscreen', 'linkmoment')
        screen, below = boxes['screen'], boxes['below']
        where = '%dx%d: %s' % (width, height, boxes)
        for box in boxes.values():
            self.assertTrue(0 <= box[0] <= box[2] <= width and 0 <= box[1] <= box[3] <= height, where)
        self.assertLessEqual(screen[3], below[1], 'the rows overlap the picture: ' + where)
        self.assertGreater(screen[3] - screen[1], height / 4, 'the picture is squeezed: ' + where)
        for name in ('fullscreen', 'linkmoment'):
            lines = browser.driver.execute_script(
                'var r = document.createRange(); r.selectNodeContents(document.getElementById(arguments[0]));'
                'return r.getClientRects().length', name)
            self.assertEqual(lines, 1, '%s is on more than one line: %s' % (name, where))
        self.assertLessEqual(screen[3], boxes['timeline'][1], 'the timeline overlaps the picture: ' + where)
        browser.wait_for(lambda: browser.hook('canvasSize()') == browser.driver.execute_script(
            'var c = document.getElementById("picture"), r = window.devicePixelRatio;'
            'return [Math.round(c.clientWidth * r), Math.round(c.clientHeight * r)]'),
            30, 'the canvas to take its size: ' + where)

    def test_layout_fits_every_width(self):
        """From 320 px wide up, in a window and in full screen, the controls fit under the picture."""
        browser = Browser(self)
        driver = browser.driver
        browser.open(page_url('?clock=12:00:00'))
        for width, height in ((320, 640), (360, 480), (640, 360), (1280, 1024), (3840, 2160)):
            driver.execute_cdp_cmd('Emulation.setDeviceMetricsOverride',
                                   {'width': width, 'height': height, 'deviceScaleFactor': 1, 'mobile': False})
            browser.wait_for(lambda: driver.execute_script('return window.innerWidth') == width, 30, 'the new size')
            self.assertIn('Alt+Enter', driver.find_element(By.ID, 'keyline').text)
            self.assert_layout_fits(browser, width, height)
        driver.execute_cdp_cmd('Emulation.clearDeviceMetricsOverride', {})
        driver.find_element(By.ID, 'fullscreen').click()
        browser.wait_for(lambda: browser.fullscreen_element() == 'page', 30, 'full screen')
        self.assert_layout_fits(browser, *driver.execute_script('return [window.innerWidth, window.innerHeight]'))
        driver.find_element(By.ID, 'fullscreen').click()
        browser.wait_for(lambda: browser.fullscreen_element() is None, 30, 'the window again')
        self.assertEqual(browser.console_problems(), [])

    def test_phone_tap_ends_the_rings_then_play_again(self):
        """On a phone (touch only, 400x800) the key line says a tap is a key; a tap on the picture
        during the notice is the key that ends the run after the rings' first pass, and a tap on
        the button plays again."""
        browser = Browser(self, 400, 800, touch=True)
        def tap_on_the_picture():
            self.assertTrue(browser.driver.find_element(By.ID, 'keyline').text.startswith('A tap on the picture'))
            self.assert_layout_fits(browser, 400, 800)
            browser.tap('picture')

        # The tap comes in the notice's pause.
        notice_end = render_timeline('06:30:00', [])[0].split()[2]
        browser.key_in_notice(page_url('?clock=06:30:00'), '06:30:00', tap_on_the_picture, 'the tap')
        browser.wait_playing(lambda: browser.hook('runsEnded()') == 1, 'the end of the run', 45)

        keys = browser.keys_entered()
        self.assertEqual(len(keys), 1)
        timeline = browser.timeline()
        self.assertEqual([line.split()[0] for line in timeline], ['notice', 'loading', 'title', 'face', 'ring'])
        self.assertEqual(timeline, render_timeline('06:30:00', keys))

        again = browser.driver.find_element(By.ID, 'again')
        browser.wait_for(again.is_displayed, 30, 'the play-again button')
        browser.tap('again')
        browser.wait_for(lambda: browser.hook('picture().mode') == 7, 60, 'the second run')
        self.assertLess(browser.hook('virtualSeconds()'), float(notice_end))
        self.assertEqual(browser.hook('keys()'), [])
        self.assertEqual(browser.console_problems(), [])


if __name__ == '__main__':
    if webdriver is None or not os.path.exists(PAGE):
        print('skipped: no page at GNARF_PAGE=%r, or no python3-selenium' % PAGE)
        sys.exit(SKIP)
    unittest.main()
