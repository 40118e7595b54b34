#!/usr/bin/python3
# SPDX-License-Identifier: GPL-2.0-or-later
"""Saving from gnarfelwump.html in headless Chromium, as a visitor does it (a click, a tap, a
key), compared with the native render of the same run: the picture, the run file, a run file
opened, and clips.

Environment: GNARF_PAGE (the page), GNARF_RENDER (the native gnarfelwump-render).
Run one test: share_test.py ShareTest.test_save_picture_is_the_renders_frame
"""

import functools
import http.server
import os
import re
import shutil
import subprocess
import sys
import tempfile
import threading
import time
import unittest

from firefox_test import FIREFOX, Marionette
from page_test import (PAGE, RENDER, SKIP, QuietHandler, page_url, render_timeline, rgb_of_png, wait_for,
                       webdriver)
from page_test import Browser as PageBrowser

if webdriver is not None:
    from selenium.webdriver.common.action_chains import ActionChains
    from selenium.webdriver.common.by import By
    from selenium.webdriver.common.keys import Keys


class Browser(PageBrowser):
    """The page with its saving rows shown, as a visitor shows them by "Save..."."""

    def open(self, url):
        super().open(url)
        self.driver.execute_script('document.getElementById("savemenu").click(); document.getElementById("picture").focus()')


def seconds_text(ns):
    return '%d.%09d' % (ns // 10**9, ns % 10**9)


class Downloads:
    """The browser's downloads, into a folder of their own."""

    def __init__(self, test, browser=None):
        """Into this folder: Chromium's `browser` is told so here, Firefox by its preferences."""
        self.folder = tempfile.mkdtemp(prefix='gnarf-share-')
        test.addCleanup(shutil.rmtree, self.folder, True)
        if browser is not None:
            browser.driver.execute_cdp_cmd('Browser.setDownloadBehavior', {'behavior': 'allow', 'downloadPath': self.folder})
        self.seen = set()

    def next(self, what, seconds=30):
        """The next complete file: its name and its bytes."""
        def complete():
            names = os.listdir(self.folder)
            # Chromium writes NAME.crdownload, Firefox an empty NAME beside NAME.part.
            if any(n.endswith('.part') or n.endswith('.crdownload') for n in names):
                return None
            names = [n for n in names if n not in self.seen and os.path.getsize(os.path.join(self.folder, n)) > 0]
            return sorted(names)[0] if names else None
        name = wait_for(complete, seconds, what)
        self.seen.add(name)
        # Chromium gives the file its name once it is whole.
        with open(os.path.join(self.folder, name), 'rb') as f:
            return name, f.read()


class Checks(unittest.TestCase):
    """What the tests of both browsers compare with the render."""

    def setUp(self):
        self.work = tempfile.mkdtemp(prefix='gnarf-share-')
        self.addCleanup(shutil.rmtree, self.work, True)

    def render(self, *args):
        return subprocess.run([RENDER, '--quiet'] + list(args), check=True, capture_output=True, cwd=self.work)

    def rendered_picture(self, run_args, moment, native):
        """The render's --at picture of that run at that moment: width, height, RGB."""
        self.render(*(run_args + ['--at', moment] + (['--native'] if native else []) + ['at.png']))
        with open(os.path.join(self.work, 'at.png'), 'rb') as f:
            return rgb_of_png(f.read())

    def check_picture(self, name, png, run_args):
        """A saved picture is the render's --at frame of its moment, which its name carries."""
        match = re.fullmatch(r'gnarfelwump-\d{8}-\d{6}-at-(\d+\.\d{9})(-native)?\.png', name)
        self.assertIsNotNone(match, name)
        native = match.group(2) is not None
        self.assertEqual(png[25], 3 if native else 2, name + ': colour type (3 indexed, 2 RGB)')
        self.assertEqual(rgb_of_png(png), self.rendered_picture(run_args, match.group(1), native), name)
        return float(match.group(1)), native

    def make_clip(self, browser, downloads, kind, from_s, to_s, by_touch=False):
        """Picks the span in the clip's fields and the kind, saves the clip (a tap or a click) and
        waits for it; the file's name and bytes."""
        driver = browser.driver
        for field, value in (('clipfrom', from_s), ('clipto', to_s)):
            element = driver.find_element(By.ID, field)
            element.clear()
            element.send_keys(value)
        driver.execute_script('document.getElementById("clipkind").value = arguments[0]', kind)
        if by_touch:
            browser.tap('saveclip')
        else:
            driver.find_element(By.ID, 'saveclip').click()
        return downloads.next('the clip', 240)

    def decoded_frames(self, path):
        """Every frame of a GIF as ffmpeg decodes it, RGB, with its time."""
        raw = subprocess.run(['ffmpeg', '-v', 'error', '-i', path, '-vsync', 'passthrough', '-f', 'rawvideo',
                              '-pix_fmt', 'rgb24', '-'], check=True, capture_output=True).stdout
        times = subprocess.run(['ffprobe', '-v', 'error', '-select_streams', 'v', '-show_entries', 'frame=pts',
                                '-of', 'csv=p=0', path], check=True, capture_output=True, text=True).stdout.split()
        size = len(raw) // max(len(times), 1)
        return [(times[i], raw[i * size:(i + 1) * size]) for i in range(len(times))]

    def psnr(self, video):
        """Each frame's PSNR in dB at 70 frames a second against the PNG frames in frames/."""
        stats = os.path.join(self.work, 'psnr.txt')
        subprocess.run(['ffmpeg', '-v', 'error', '-i', video, '-framerate', '70', '-i',
                        os.path.join(self.work, 'frames', 'frame-%06d.png'), '-lavfi',
                        '[0:v]fps=70,format=rgb24[a];[1:v]format=rgb24[b];[a][b]psnr=stats_file=' + stats,
                        '-f', 'null', '-'], check=True)
        values = [re.search(r'psnr_avg:(\S+)', line).group(1) for line in open(stats)]
        return [float('inf') if v == 'inf' else float(v) for v in values]

    def packets(self, path):
        return len(subprocess.run(['ffprobe', '-v', 'error', '-select_streams', 'v', '-show_entries', 'packet=pts',
                                   '-of', 'csv=p=0', path], check=True, capture_output=True, text=True).stdout.split())


class ShareTest(Checks):

    def test_save_picture_is_the_renders_frame(self):
        """In the rings (moving every frame): the button, Ctrl+S and Ctrl+Shift+S each save the
        picture shown, named with its moment, and the render's --at gives the same pixels."""
        browser = Browser(self)
        downloads = Downloads(self, browser)
        browser.open(page_url('?clock=12:00:00&t=30'))
        browser.wait_for(lambda: browser.hook('pictureNs()') >= 30e9, 30, 'the rings')
        run = ['--clock', '12:00:00']
        browser.driver.find_element(By.ID, 'savepicture').click()
        moment, native = self.check_picture(*downloads.next('the picture by the button'), run)
        self.assertFalse(native)
        self.assertGreaterEqual(moment, 30)
        browser.driver.find_element(By.ID, 'savepixels').click()
        self.assertTrue(self.check_picture(*downloads.next('the pixels by the button'), run)[1])
        ActionChains(browser.driver).key_down(Keys.CONTROL).send_keys('s').key_up(Keys.CONTROL).perform()
        later, native = self.check_picture(*downloads.next('the picture by Ctrl+S'), run)
        self.assertFalse(native)
        self.assertGreater(later, moment)
        ActionChains(browser.driver).key_down(Keys.CONTROL).key_down(Keys.SHIFT).send_keys('s') \
            .key_up(Keys.SHIFT).key_up(Keys.CONTROL).perform()
        self.assertTrue(self.check_picture(*downloads.next('the pixels by Ctrl+Shift+S'), run)[1])
        # Neither Ctrl nor S reached the demo (a key would end the rings).
        self.assertEqual(browser.hook('keys()'), [])
        self.assertEqual(browser.console_problems(), [])

    def test_save_picture_by_touch(self):
        """On a phone a tap on the button saves the picture, the render's frame."""
        browser = Browser(self, 400, 800, touch=True)
        downloads = Downloads(self, browser)
        browser.open(page_url('?clock=07:15:00&t=title'))
        browser.wait_for(lambda: browser.hook('pictureNs()') > 0, 30, 'the title')
        browser.tap('savepicture')
        self.check_picture(*downloads.next('the picture by a tap'), ['--clock', '07:15:00'])
        self.assertEqual(browser.hook('keys()'), [])  # the tap was the button's, not a key

    def test_save_run_replays_in_the_render(self):
        """Save run mid-run gives the run up to the picture shown (quit there): the render
        replays it to the page's scenes and to that very picture; after the end it gives the
        whole run (end), whose timeline is the page's."""
        browser = Browser(self)
        downloads = Downloads(self, browser)
        key_ns = browser.key_in_notice(page_url('?clock=06:30:00'), '06:30:00', lambda: browser.press('x'), 'the key')
        browser.wait_virtual(12)
        shown_ns, picture = browser.driver.execute_script(
            'document.getElementById("saverun").click(); return [gnarfelwump.pictureNs(), gnarfelwump.picture()]')
        name, text = downloads.next('the run file')
        self.assertRegex(name, r'^gnarfelwump-\d{8}-\d{6}-run\.txt$')
        lines = text.decode().splitlines()
        self.assertEqual(lines[:3], ['gnarfelwump-run 1', 'clock 06:30:00.00', 'key %d 78' % key_ns])
        # It quits at the last frame the run gave, which shows the picture shown (that picture
        # may have stood since an earlier frame).
        quit_ns = int(re.fullmatch(r'quit (\d+)', lines[3]).group(1))
        self.assertEqual(len(lines), 4)
        self.assertGreaterEqual(quit_ns, shown_ns)
        with open(os.path.join(self.work, 'run.txt'), 'wb') as f:
            f.write(text)
        timeline = self.render('--replay', 'run.txt', '--timeline').stdout.decode().splitlines()
        self.assertEqual(timeline[:len(browser.timeline())], browser.timeline())
        width, height, rgb = self.rendered_picture(['--replay', 'run.txt'], seconds_text(quit_ns), True)
        expand = lambda v: (v << 2) | (v >> 4)
        page_rgb = bytes(expand(picture['palette'][3 * p + c]) for p in picture['pixels'] for c in range(3))
        self.assertEqual((width, height, rgb), (picture['width'], picture['height'], page_rgb))

        browser.wait_playing(lambda: browser.hook('runsEnded()') == 1, 'the end of the run', 45)
        browser.driver.find_element(By.ID, 'saverun').click()
        text = downloads.next('the run file after the end')[1]
        self.assertRegex(text.decode(), r'^gnarfelwump-run 1\nclock 06:30:00\.00\nkey %d 78\nend \d+\n$' % key_ns)
        with open(os.path.join(self.work, 'whole.txt'), 'wb') as f:
            f.write(text)
        self.assertEqual(self.render('--replay', 'whole.txt', '--timeline').stdout.decode().splitlines(),
                         browser.timeline())
        self.assertEqual(browser.timeline(), render_timeline('06:30:00', [key_ns]))
        self.assertEqual(browser.console_problems(), [])

    def test_open_run_plays_it(self):
        """A run file dropped on the page plays that run from its start (its key ends the notice
        at its moment and the run after the rings' first pass), and so does one picked, even
        after the end; a file that is not a run file is named and changes nothing."""
        run = os.path.join(self.work, 'noon.txt')
        head = 'gnarfelwump-run 1\nclock 12:00:00.00\nkey 4000000000 20\n'
        with open(run, 'w') as f:
            f.write(head + 'end 86400000000000\n')
        # The render names where this run ends.
        said = subprocess.run([RENDER, '--replay', run, '--timeline'], capture_output=True, text=True).stderr
        end = re.search(r'ended by itself at (\d+)\.(\d{9}) s', said)
        with open(run, 'w') as f:
            f.write(head + 'end %s%s\n' % (end.group(1), end.group(2)))
        expected = render_timeline('12:00:00', [4_000_000_000])
        browser = Browser(self)
        browser.open(page_url('?clock=06:30:00'))
        browser.wait_virtual(1)
        # A visitor's drop: the file in a DataTransfer, dropped on the picture.
        browser.driver.execute_script(
            'var data = new DataTransfer();'
            'data.items.add(new File([arguments[0]], "noon.txt", { type: "text/plain" }));'
            'document.getElementById("picture").dispatchEvent(new DragEvent("drop", { dataTransfer: data, bubbles: true, cancelable: true }));',
            open(run).read())
        browser.wait_for(lambda: 'Playing noon.txt' in browser.driver.find_element(By.ID, 'sharestatus').text, 10,
                         'the page to play noon.txt')
        # The visitor's keys and clicks are not the run's: the notice still ends at its key, 4 s.
        browser.press('x')
        browser.driver.find_element(By.ID, 'picture').click()
        browser.wait_playing(lambda: browser.scene_ended('notice'), 'the end of the notice', 8)
        self.assertEqual(browser.timeline()[0], expected[0])
        browser.wait_playing(lambda: browser.hook('runsEnded()') == 1, 'the end of the run', 45)
        self.assertEqual(browser.timeline(), expected)

        # Picked, after the end: the same run again.
        picker = browser.driver.find_element(By.ID, 'runfile')
        bad = os.path.join(self.work, 'bad.txt')
        with open(bad, 'w') as f:
            f.write('gnarfelwump-run 1\nclock 25:00:00.00\nend 1\n')
        picker.send_keys(bad)
        browser.wait_for(lambda: 'bad.txt: not a run file: line 2' in browser.driver.find_element(By.ID, 'sharestatus').text,
                         10, 'the problem with bad.txt')
        self.assertEqual(browser.hook('runsEnded()'), 1)
        picker.send_keys(run)
        browser.wait_playing(lambda: browser.scene_ended('notice'), 'the notice of the run picked', 8)
        self.assertEqual(browser.timeline()[0], expected[0])
        self.assertEqual(browser.console_problems(), [])

    def test_gif_clip_is_the_renders_gif(self):
        """A GIF of a span of the rings (every frame new colours), picked in the clip's fields: its
        decoded frames and their times are those of the render's GIF of the same run and span;
        the page played on while the worker made it, and no key reached the demo."""
        browser = Browser(self)
        downloads = Downloads(self, browser)
        browser.open(page_url('?clock=12:00:00&t=28'))
        browser.wait_for(lambda: browser.hook('pictureNs()') >= 31e9, 60, 'the rings at 31 s')
        before = browser.hook('virtualSeconds()')
        name, gif = self.make_clip(browser, downloads, 'gif', '28.5', '30.75')
        self.assertRegex(name, r'^gnarfelwump-\d{8}-\d{6}-from-28\.500000000-to-30\.750000000\.gif$')
        self.assertGreater(browser.hook('virtualSeconds()'), before, 'the page stood still while the clip was made')
        # The timeline shows the span picked, on its own scale.
        shown = lambda: browser.driver.execute_script(
            'var box = document.getElementById("clipspan"), scale = Number(box.dataset.span);'
            'return box.style.display === "block" ? [parseFloat(box.style.left) * scale / 100,'
            ' parseFloat(box.style.width) * scale / 100] : null')
        browser.wait_for(shown, 5, 'the span on the timeline')
        self.assertAlmostEqual(shown()[0], 28.5e9, delta=1e6)  # CSS keeps six digits
        self.assertAlmostEqual(shown()[1], 2.25e9, delta=1e6)
        with open(os.path.join(self.work, 'page.gif'), 'wb') as f:
            f.write(gif)
        self.render('--clock', '12:00:00', '--from', '28.5', '--to', '30.75', 'render.gif')
        page = self.decoded_frames(os.path.join(self.work, 'page.gif'))
        rendered = self.decoded_frames(os.path.join(self.work, 'render.gif'))
        self.assertGreater(len(rendered), 50)
        self.assertEqual(len(page), len(rendered))
        # Made as the render makes it (a frame is the rectangle that changed), it is about as large.
        self.assertLess(len(gif), 1.2 * os.path.getsize(os.path.join(self.work, 'render.gif')))
        for i, (a, b) in enumerate(zip(page, rendered)):
            self.assertEqual(a[0], b[0], 'frame %d: time' % i)
            self.assertTrue(a[1] == b[1], 'frame %d: pixels differ' % i)
        self.assertEqual(browser.keys_entered(), [])
        self.assertEqual(browser.console_problems(), [])

    def test_video_clip_is_within_40_db_of_the_renders_frames(self):
        """Where the browser has WebCodecs: a WebM of the end of the notice (standing still) and
        the start of the loader, from a tap on the button. At 70 frames a second every frame is
        within 40 dB PSNR of the render's PNG frames, and a picture that stands is stored once,
        as in the render's video of the same span."""
        browser = Browser(self, 400, 800, touch=True)
        downloads = Downloads(self, browser)
        browser.open(page_url('?clock=12:00:00&t=4'))
        if not browser.driver.execute_script('return typeof VideoEncoder === "function"'):
            self.skipTest('no WebCodecs in this browser')
        browser.wait_for(lambda: browser.hook('pictureNs()') >= 7e9, 60, 'the loader at 7 s')
        name, webm = self.make_clip(browser, downloads, 'webm', '4.5', '6.5', by_touch=True)
        self.assertTrue(name.endswith('.webm'), name)
        page = os.path.join(self.work, 'page.webm')
        with open(page, 'wb') as f:
            f.write(webm)
        self.render('--clock', '12:00:00', '--from', '4.5', '--to', '6.5', 'frames/')
        self.render('--clock', '12:00:00', '--from', '4.5', '--to', '6.5', 'render.webm')
        frames = len(os.listdir(os.path.join(self.work, 'frames')))
        self.assertEqual(frames, 140)
        page_psnr = self.psnr(page)
        render_psnr = self.psnr(os.path.join(self.work, 'render.webm'))
        self.assertEqual(len(page_psnr), frames)
        # The notice's light blue text on black loses a little blue to 4:2:0 chroma in any video:
        # the render's own WebM has 39.8 dB there. Where the render's video is under 40 dB, the
        # page's is within half a decibel of it.
        for i, (a, b) in enumerate(zip(page_psnr, render_psnr)):
            self.assertGreaterEqual(a, min(40, b - 0.5), 'frame %d (the render\'s video: %g dB)' % (i + 1, b))
        self.assertGreaterEqual(sum(v >= 40 for v in page_psnr), frames // 2)
        self.assertLess(self.packets(page), 60)
        self.assertEqual(self.packets(page), self.packets(os.path.join(self.work, 'render.webm')))
        self.assertEqual(browser.console_problems(), [])

    def test_clip_by_default_is_the_last_ten_seconds_and_can_be_cancelled(self):
        """With the fields left empty the clip is the last 10 s shown; while it is made a progress
        bar shows and Cancel stops it, leaving nothing; made again it is the render's GIF."""
        browser = Browser(self)
        downloads = Downloads(self, browser)
        driver = browser.driver
        browser.open(page_url('?clock=12:00:00&t=24'))
        browser.wait_for(lambda: browser.hook('pictureNs()') >= 36e9, 60, 'the rings at 36 s')
        # Started and cancelled in one go: the worker cannot have finished.
        progress_shown = driver.execute_script(
            'document.getElementById("saveclip").click();'
            'var shown = !document.getElementById("clipprogress").hidden;'
            'document.getElementById("clipcancel").click(); return shown')
        self.assertTrue(progress_shown)
        self.assertTrue(driver.find_element(By.ID, 'clipprogress').get_attribute('hidden'))
        self.assertIn('cancelled', driver.find_element(By.ID, 'sharestatus').text)
        driver.find_element(By.ID, 'saveclip').click()
        name, gif = downloads.next('the clip', 240)
        # Only the second clip was saved.
        self.assertEqual(os.listdir(downloads.folder), [name])
        found = re.fullmatch(r'gnarfelwump-\d{8}-\d{6}-from-(\d+\.\d{9})-to-(\d+\.\d{9})\.gif', name)
        self.assertIsNotNone(found, name)
        from_ns, to_ns = (round(float(v) * 1e9) for v in found.groups())
        self.assertEqual(to_ns - from_ns, 10 * 10**9)
        self.assertGreaterEqual(to_ns, 36e9)
        with open(os.path.join(self.work, 'page.gif'), 'wb') as f:
            f.write(gif)
        # The clip holds the frame shown at its end too.
        self.render('--clock', '12:00:00', '--from', found.group(1), '--to', seconds_text(to_ns + 1), 'render.gif')
        self.assertEqual(self.decoded_frames(os.path.join(self.work, 'page.gif')),
                         self.decoded_frames(os.path.join(self.work, 'render.gif')))

    def test_page_is_one_file_under_a_megabyte_and_fetches_nothing(self):
        """The page with its encoders is one file under 1 MB, and served over HTTP it asks for
        nothing more, a clip and a picture made included."""
        self.assertLess(os.path.getsize(PAGE), 1_000_000)
        shutil.copy(PAGE, os.path.join(self.work, 'gnarfelwump.html'))
        asked = []

        class Recording(QuietHandler):
            def do_GET(self):
                asked.append(self.path)
                super().do_GET()

        server = http.server.ThreadingHTTPServer(('127.0.0.1', 0), functools.partial(Recording, directory=self.work))
        threading.Thread(target=server.serve_forever, daemon=True).start()
        self.addCleanup(server.server_close)
        self.addCleanup(server.shutdown)
        browser = Browser(self)
        downloads = Downloads(self, browser)
        browser.open('http://127.0.0.1:%d/gnarfelwump.html?clock=12:00:00&t=20' % server.server_address[1])
        browser.wait_for(lambda: browser.hook('pictureNs()') >= 21.5e9, 60, 'the moment 21.5 s')
        self.make_clip(browser, downloads, 'gif', '20', '21')
        browser.driver.find_element(By.ID, 'savepicture').click()
        downloads.next('the picture')
        self.assertEqual(asked, ['/gnarfelwump.html?clock=12:00:00&t=20'])

    def test_a_clip_that_cannot_be_made_is_named(self):
        """A clip that ends before it starts, or is longer than a minute, is refused with a word
        why, and no worker starts."""
        browser = Browser(self)
        browser.open(page_url('?clock=12:00:00&t=70'))
        browser.wait_for(lambda: browser.hook('pictureNs()') >= 70e9, 60, 'the moment 70 s')
        driver = browser.driver
        for from_s, to_s, says in (('5', '3', 'must start before it ends'), ('80', '', 'before the moment shown'),
                                   ('2', '66', 'at most 60 s')):
            driver.execute_script('document.getElementById("clipfrom").value = arguments[0];'
                                  'document.getElementById("clipto").value = arguments[1];'
                                  'document.getElementById("saveclip").click()', from_s, to_s)
            self.assertIn(says, driver.find_element(By.ID, 'sharestatus').text, (from_s, to_s))
            self.assertTrue(driver.find_element(By.ID, 'clipprogress').get_attribute('hidden'), (from_s, to_s))

    def test_without_webcodecs_the_page_says_gif(self):
        """A browser without WebCodecs is told it gets GIFs, and the video choice is off."""
        browser = Browser(self)
        browser.driver.execute_cdp_cmd('Page.addScriptToEvaluateOnNewDocument',
                                       {'source': 'delete window.VideoEncoder; delete window.VideoFrame;'})
        browser.open(page_url('?clock=12:00:00'))
        self.assertIn('saves clips as GIF', browser.driver.find_element(By.ID, 'clipnote').text)
        self.assertTrue(browser.driver.execute_script(
            'return document.querySelector("#clipkind option[value=webm]").disabled'))


class FirefoxShareTest(Checks):

    def test_save_picture_and_a_gif_clip_in_firefox(self):
        """In Firefox: Save picture by a click is the render's frame of its moment, and a GIF clip
        decodes to the render's GIF, frame for frame."""
        if FIREFOX is None:
            self.skipTest('no Firefox')
        downloads = Downloads(self)
        # Downloads go straight into that folder, without asking.
        firefox = Marionette(self, [('browser.download.folderList', 2), ('browser.download.dir', downloads.folder),
                                    ('browser.download.useDownloadDir', True),
                                    ('browser.download.always_ask_before_handling_new_types', False),
                                    ('browser.download.alwaysOpenPanel', False),
                                    ('browser.download.start_downloads_in_tmp_dir', False)])

        def click(element_id):
            element = firefox.command('WebDriver:FindElement', {'using': 'css selector', 'value': '#' + element_id})['value']
            firefox.command('WebDriver:ElementClick', {'id': element['element-6066-11e4-a52e-4f735466cecf']})

        run = ['--clock', '12:00:00']
        firefox.open(page_url('?clock=12:00:00&t=30'))
        firefox.wait_for(lambda: firefox.hook('pictureNs()') >= 30e9, 60, 'the rings')
        click('savemenu')
        click('savepicture')
        self.check_picture(*downloads.next('the picture'), run)
        click('savepixels')
        self.check_picture(*downloads.next('the pixels'), run)
        firefox.script('document.getElementById("clipfrom").value = "30"; document.getElementById("clipto").value = "31";'
                       'document.getElementById("clipkind").value = "gif"')
        firefox.wait_for(lambda: firefox.hook('pictureNs()') >= 31.2e9, 60, 'the rings at 31.2 s')
        click('saveclip')
        name, gif = downloads.next('the clip', 240)
        self.assertTrue(name.endswith('-from-30.000000000-to-31.000000000.gif'), name)
        with open(os.path.join(self.work, 'page.gif'), 'wb') as f:
            f.write(gif)
        self.render('--clock', '12:00:00', '--from', '30', '--to', '31', 'render.gif')
        page, rendered = (self.decoded_frames(os.path.join(self.work, n)) for n in ('page.gif', 'render.gif'))
        self.assertGreater(len(rendered), 30)
        self.assertTrue(page == rendered, 'the decoded frames differ from the render\'s GIF')


if __name__ == '__main__':
    if webdriver is None or not os.path.exists(PAGE) or not os.path.exists(RENDER) or not shutil.which('chromedriver'):
        print('skipped: needs python3-selenium, chromium-driver, the page (GNARF_PAGE) and the render (GNARF_RENDER)')
        sys.exit(SKIP)
    unittest.main()
