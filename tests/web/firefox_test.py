#!/usr/bin/python3
# SPDX-License-Identifier: GPL-2.0-or-later
"""gnarfelwump.html in Firefox, headless, driven through its own remote protocol (Marionette)
by the small client below: Debian has no geckodriver, and selenium speaks only WebDriver.

Each test starts its own Firefox with a profile of its own, which listens on a port the system
picks, and compares what the page did with the native render of the same run.

Environment: GNARF_PAGE (the page), GNARF_RENDER (the native gnarfelwump-render).
Run one test: firefox_test.py FirefoxTest.test_notice_picture
"""

import base64
import json
import os
import shutil
import socket
import subprocess
import sys
import tempfile
import time
import unittest

from page_test import PAGE, PLAY_WHEN_ASKED, SKIP, assert_notice_picture, page_url, render_timeline, virtual_seconds_text, wait_for

FIREFOX = shutil.which('firefox-esr') or shutil.which('firefox')


class Marionette:
    """One headless Firefox and a session in it: commands as [0, id, name, parameters], answers
    as [1, id, error, result], each message as its length, a colon and JSON."""

    def __init__(self, test, prefs=()):
        """`prefs`: more (name, value) preferences for the profile."""
        self.folder = tempfile.mkdtemp(prefix='gnarf-firefox-')
        test.addCleanup(shutil.rmtree, self.folder, True)
        with open(os.path.join(self.folder, 'user.js'), 'w') as f:
            f.write('user_pref("marionette.port", 0);\n')  # Firefox writes the port it took
            for name, value in prefs:
                f.write('user_pref(%s, %s);\n' % (json.dumps(name), json.dumps(value)))
        self.process = subprocess.Popen([FIREFOX, '--headless', '--marionette', '--no-remote',
                                         '--profile', self.folder],
                                        stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        test.addCleanup(self.close)
        port_file = os.path.join(self.folder, 'MarionetteActivePort')
        deadline = time.monotonic() + 120
        while not self.read(port_file):
            if time.monotonic() > deadline or self.process.poll() is not None:
                raise AssertionError('Firefox did not start its remote protocol')
            time.sleep(0.1)
        self.socket = socket.create_connection(('127.0.0.1', int(self.read(port_file))), timeout=120)
        self.buffer = b''
        self.last_id = 0
        self.receive()  # the greeting: application and protocol
        self.command('WebDriver:NewSession', {'capabilities': {}})

    @staticmethod
    def read(path):
        try:
            with open(path) as f:
                return f.read().strip()
        except OSError:
            return ''

    def set_page_size(self, width, height):
        """Sizes the window so that the page inside it is width x height."""
        outer = self.script('return [window.outerWidth - window.innerWidth, window.outerHeight - window.innerHeight]')
        self.command('WebDriver:SetWindowRect', {'width': width + outer[0], 'height': height + outer[1]})
        self.wait_for(lambda: self.script('return [window.innerWidth, window.innerHeight]') == [width, height],
                      30, 'the page to take the size %dx%d' % (width, height))

    def close(self):
        try:
            self.command('WebDriver:DeleteSession', {})
            self.socket.close()
        except (OSError, AssertionError):
            pass
        self.process.terminate()
        try:
            self.process.wait(30)
        except subprocess.TimeoutExpired:
            self.process.kill()
            self.process.wait()

    def receive(self):
        while b':' not in self.buffer:
            self.buffer += self.socket.recv(1 << 16)
        length, rest = self.buffer.split(b':', 1)
        while len(rest) < int(length):
            rest += self.socket.recv(1 << 16)
        self.buffer = rest[int(length):]
        return json.loads(rest[:int(length)])

    def command(self, name, parameters):
        self.last_id += 1
        data = json.dumps([0, self.last_id, name, parameters]).encode()
        self.socket.sendall(b'%d:%s' % (len(data), data))
        kind, answer_id, error, result = self.receive()
        if error:
            raise AssertionError('%s: %s' % (name, error))
        return result

    def script(self, text, *args):
        return self.command('WebDriver:ExecuteScript', {'script': text, 'args': list(args)})['value']

    def hook(self, call):
        return self.script('return gnarfelwump.' + call)

    def open(self, url):
        self.command('WebDriver:Navigate', {'url': url})
        self.wait_for(lambda: self.script(PLAY_WHEN_ASKED), 60, 'the page to start')

    def press(self, key):
        self.command('WebDriver:PerformActions', {'actions': [{
            'type': 'key', 'id': 'keyboard',
            'actions': [{'type': 'keyDown', 'value': key}, {'type': 'keyUp', 'value': key}]}]})

    def wait_for(self, condition, seconds, what):
        return wait_for(condition, seconds, what)

    def wait_virtual(self, seconds):
        # However slowly the machine plays: fails only when the run stands still for 30 s.
        last, moved = None, time.monotonic()
        while True:
            virtual = self.hook('virtualSeconds()')
            if virtual >= seconds:
                return
            if virtual != last:
                last, moved = virtual, time.monotonic()
            elif time.monotonic() - moved > 30:
                raise AssertionError('virtual time stood still at %g s' % virtual)
            time.sleep(0.05)


class FirefoxTest(unittest.TestCase):

    def test_notice_picture(self):
        """The notice pixel for pixel as rendered, in the 1600x1200 picture of a 1800x1200 area."""
        firefox = Marionette(self)
        for attempt in range(3):
            firefox.open(page_url('?clock=12:00:00'))
            bar = firefox.script('return document.getElementById("below").offsetHeight')
            firefox.set_page_size(1800, 1200 + bar)
            firefox.wait_for(lambda: firefox.hook('canvasSize()') == [1800, 1200], 30, 'the canvas to take its size')
            firefox.wait_virtual(3.6)
            shot = base64.b64decode(firefox.command('WebDriver:TakeScreenshot', {'full': False})['value'])
            if firefox.hook('virtualSeconds()') < 5.45:
                break
        self.assertLess(firefox.hook('virtualSeconds()'), 5.45, 'the screenshot came too late, three times')
        assert_notice_picture(self, shot)

    def test_key_in_notice_ends_after_first_ring_pass(self):
        """A key during the notice ends the run after the rings' first pass, as in the render."""
        firefox = Marionette(self)
        notice_end = render_timeline('06:30:00', [])[0].split()[2]
        keys_entered = lambda: [int(k['atNs']) for k in firefox.hook('keys()') if k['entered']]
        for attempt in range(3):
            firefox.open(page_url('?clock=06:30:00'))
            firefox.wait_virtual(3.6)
            firefox.press('x')
            firefox.wait_for(keys_entered, 30, 'the key')
            if keys_entered()[0] < float(notice_end) * 1e9:
                break
        firefox.wait_for(lambda: firefox.hook('runsEnded()') == 1, 120, 'the end of the run')
        keys = keys_entered()
        self.assertEqual(len(keys), 1)
        self.assertLess(keys[0], float(notice_end) * 1e9, 'the key came after the notice, three times')
        timeline = ['%s %s %s' % (s['name'], virtual_seconds_text(int(s['startNs'])),
                                  virtual_seconds_text(int(s['endNs']))) for s in firefox.hook('scenes()')]
        self.assertEqual([line.split()[0] for line in timeline], ['notice', 'loading', 'title', 'face', 'ring'])
        self.assertEqual(timeline, render_timeline('06:30:00', keys))
        self.assertEqual(firefox.hook('picture().mode'), 3)


if __name__ == '__main__':
    if FIREFOX is None or not os.path.exists(PAGE):
        print('skipped: no page at GNARF_PAGE=%r, or no Firefox' % PAGE)
        sys.exit(SKIP)
    unittest.main()
