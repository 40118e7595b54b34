#!/usr/bin/python3
# SPDX-License-Identifier: GPL-2.0-or-later
"""Saving from gnarfelwump.html in headless Chromium, as a visitor does it (a click, a tap, a
key), compared with the native render of the same run: the picture, the run file, a run file
opened, and clips.

Environment: GNARF_PAGE (the page), GNARF_RENDER (the native gnarfelwump-render).
Run one test: share_test.py ShareTest.test_save_picture_is_the_renders_frame
"""

import os
import re
import shutil
import subprocess
import sys
import tempfile
import time
import unittest

from page_test import PAGE, RENDER, SKIP, Browser, page_url, render_timeline, rgb_of_png, wait_for, webdriver

if webdriver is not None:
    from selenium.webdriver.common.action_chains import ActionChains
    from selenium.webdriver.common.by import By
    from selenium.webdriver.common.keys import Keys


def seconds_text(ns):
    return '%d.%09d' % (ns // 10**9, ns % 10**9)


class Downloads:
    """The browser's downloads, into a folder of their own."""

    def __init__(self, test, browser):
        self.folder = tempfile.mkdtemp(prefix='gnarf-share-')
        test.addCleanup(shutil.rmtree, self.folder, True)
        browser.driver.execute_cdp_cmd('Browser.setDownloadBehavior', {'behavior': 'allow', 'downloadPath': self.folder})
        self.seen = set()

    def next(self, what, seconds=30):
        """The next complete file: its name and its bytes."""
        def complete():
            names = [n for n in os.listdir(self.folder) if n not in self.seen and not n.endswith('.crdownload')]
            return sorted(names)[0] if names else None
        name = wait_for(complete, seconds, what)
        self.seen.add(name)
        # Chromium gives the file its name once it is whole.
        with open(os.path.join(self.folder, name), 'rb') as f:
            return name, f.read()


class ShareTest(unittest.TestCase):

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
        # Ctrl+S and its S never reached the demo (they would have ended the rings).
        self.assertEqual(browser.keys_entered(), [])
        self.assertEqual(browser.console_problems(), [])

    def test_save_picture_by_touch(self):
        """On a phone a tap on the button saves the picture, the render's frame."""
        browser = Browser(self, 400, 800, touch=True)
        downloads = Downloads(self, browser)
        browser.open(page_url('?clock=07:15:00&t=title'))
        browser.wait_for(lambda: browser.hook('pictureNs()') > 0, 30, 'the title')
        browser.tap('savepicture')
        self.check_picture(*downloads.next('the picture by a tap'), ['--clock', '07:15:00'])
        self.assertEqual(browser.keys_entered(), [])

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


if __name__ == '__main__':
    if webdriver is None or not os.path.exists(PAGE) or not os.path.exists(RENDER) or not shutil.which('chromedriver'):
        print('skipped: needs python3-selenium, chromium-driver, the page (GNARF_PAGE) and the render (GNARF_RENDER)')
        sys.exit(SKIP)
    unittest.main()
