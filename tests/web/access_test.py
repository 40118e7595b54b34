#!/usr/bin/python3
# SPDX-License-Identifier: GPL-2.0-or-later
"""gnarfelwump.html for every visitor, in headless Chromium: an accessibility engine (axe-core,
from tests/web/node_modules) over the page in its states, the keyboard-only path, phones of three
sizes, and the page without WebAssembly or without JavaScript.

Environment: GNARF_PAGE (the page), GNARF_RENDER (the native gnarfelwump-render).
Run one test: access_test.py AccessTest.test_keyboard_only_path
"""

import os
import sys
import time
import unittest

from page_test import PAGE, SKIP, Browser, page_url, render_timeline, wait_for, webdriver

if webdriver is not None:
    from selenium.webdriver.common.action_chains import ActionChains
    from selenium.webdriver.common.by import By
    from selenium.webdriver.common.keys import Keys

AXE = os.path.join(os.path.dirname(os.path.abspath(__file__)), 'node_modules', 'axe-core', 'axe.min.js')


def axe_findings(browser):
    """axe-core's serious and critical findings on the page as it stands: ['rule: target', ...]."""
    driver = browser.driver
    if not driver.execute_script('return typeof axe !== "undefined"'):
        with open(AXE) as f:
            driver.execute_script(f.read())
    driver.set_script_timeout(60)
    result = driver.execute_async_script(
        'var done = arguments[arguments.length - 1];'
        'axe.run(document, { resultTypes: ["violations"] }).then(function (r) {'
        '  done(r.violations.filter(function (v) { return v.impact === "serious" || v.impact === "critical"; })'
        '    .map(function (v) { return v.id + ": " + v.nodes.map(function (n) { return n.target.join(" "); }).join(", "); }));'
        '}, function (e) { done(["axe failed: " + e]); })')
    return result


def focused_id(browser):
    return browser.driver.execute_script('var e = document.activeElement; return e ? e.id : null')


def shown(browser, element_id):
    """Whether the element takes room on the page (not hidden, not display: none)."""
    return browser.driver.execute_script(
        'var e = document.getElementById(arguments[0]); return !!e && e.getClientRects().length > 0', element_id)


class AccessTest(unittest.TestCase):

    def test_accessibility_engine_finds_nothing_serious_in_any_state(self):
        """Before playing, playing, in the notice's pause, with the link shown, ended (play again
        offered) and with an error shown: no serious or critical finding."""
        browser = Browser(self)
        driver = browser.driver
        driver.get(page_url('?clock=12:00:00'))
        wait_for(lambda: shown(browser, 'play'), 30, 'the page to ask before playing')
        self.assertEqual(axe_findings(browser), [], 'before playing')
        driver.find_element(By.ID, 'play').click()
        browser.wait_for(lambda: browser.hook('ready()'), 60, 'the run to start')
        browser.wait_virtual(1.0)
        self.assertEqual(axe_findings(browser), [], 'playing')
        browser.wait_virtual(3.6)  # the notice's pause
        self.assertEqual(axe_findings(browser), [], 'in a pause')
        driver.find_element(By.ID, 'linkmoment').click()
        wait_for(lambda: shown(browser, 'link'), 30, 'the link')
        self.assertEqual(axe_findings(browser), [], 'with the link shown')
        # The end: a key in the closing scroller.
        browser.open(page_url('?clock=12:00:00&t=scroller'))
        browser.wait_for(lambda: browser.hook('pictureNs()') > 0, 30, 'the scroller')
        browser.press(' ')
        browser.wait_playing(lambda: browser.hook('runsEnded()') == 1, 'the end of the run')
        wait_for(lambda: shown(browser, 'again'), 30, 'the play-again button')
        self.assertEqual(axe_findings(browser), [], 'ended')
        browser.open(page_url('?clock=25:00:00'))
        wait_for(lambda: shown(browser, 'message'), 30, 'the error')
        self.assertEqual(axe_findings(browser), [], 'with an error shown')

    def test_keyboard_only_path(self):
        """Only keys: Enter on the focused Play, Tab to the picture (its outline shown), the
        timeline, full screen and the link; the timeline moves by its keys, full screen is entered
        and left, a link is taken, and the demo is ended by keys and played again by Enter."""
        browser = Browser(self)
        driver = browser.driver
        driver.get(page_url('?clock=12:00:00&t=starfield'))
        wait_for(lambda: focused_id(browser) == 'play', 30, 'Play to have the focus')
        browser.press(Keys.ENTER)
        browser.wait_for(lambda: browser.hook('ready()') and browser.hook('pictureNs()') > 0, 60, 'the run')

        # The picture has the focus after Play; Tab goes on to every control and out of the
        # page, Shift+Tab back.
        order = [focused_id(browser)]
        for _ in range(9):
            browser.press(Keys.TAB)
            order.append(focused_id(browser))
        self.assertEqual(order, ['picture', 'timeline', 'pause', 'stepback', 'stepon', 'slower', 'faster',
                                 'backwards', 'fullscreen', 'linkmoment'])
        for _ in range(9):
            ActionChains(driver).key_down(Keys.SHIFT).send_keys(Keys.TAB).key_up(Keys.SHIFT).perform()
        self.assertEqual(browser.keys_entered(), [], 'Tab reached the demo')

        # The picture: a name, and an outline while it has the focus from the keyboard.
        self.assertEqual(focused_id(browser), 'picture')
        outline = driver.execute_script(
            'var s = getComputedStyle(document.getElementById("picture")); return [s.outlineStyle, s.outlineWidth]')
        self.assertNotEqual(outline[0], 'none')
        self.assertGreaterEqual(float(outline[1].rstrip('px')), 2)
        self.assertIn('starfield', driver.find_element(By.ID, 'picture').get_attribute('aria-label'))
        # The title names the scene and the moment, the page's name last.
        self.assertTrue(driver.title.startswith('starfield ') and driver.title.endswith(' \u00b7 Gnarfelwump'),
                        driver.title)

        # The timeline: Home goes to the start, Right 5 s on, as a slider.
        browser.press(Keys.TAB)
        self.assertEqual(focused_id(browser), 'timeline')
        timeline = driver.find_element(By.ID, 'timeline')
        self.assertEqual(timeline.get_attribute('role'), 'slider')
        browser.press(Keys.HOME)
        browser.wait_for(lambda: browser.hook('pictureNs()') < 1e9, 30, 'the start')
        browser.press(Keys.ARROW_RIGHT)
        browser.wait_for(lambda: browser.hook('pictureNs()') >= 5e9, 30, '5 s on')
        self.assertLess(browser.hook('pictureNs()'), 7e9)
        self.assertEqual(focused_id(browser), 'timeline')

        # The time controls, then full screen by its button, and out again; the button says how
        # to leave.
        for control in ('pause', 'stepback', 'stepon', 'slower', 'faster', 'backwards', 'fullscreen'):
            browser.press(Keys.TAB)
            self.assertEqual(focused_id(browser), control)
        browser.press(Keys.ENTER)
        browser.wait_for(lambda: browser.fullscreen_element() == 'page', 30, 'full screen')
        # The label follows the browser's fullscreenchange event, which comes a frame after the
        # state it reports.
        browser.wait_for(lambda: 'Esc' in driver.find_element(By.ID, 'fullscreen').text, 10, 'how to leave')
        browser.press(Keys.ENTER)
        browser.wait_for(lambda: browser.fullscreen_element() is None, 30, 'the window again')
        browser.wait_for(lambda: driver.find_element(By.ID, 'fullscreen').text == 'Full screen', 10, 'the label')

        # The link to this moment: its field takes the focus with the link selected.
        browser.press(Keys.TAB)
        self.assertEqual(focused_id(browser), 'linkmoment')
        browser.press(Keys.SPACE)
        wait_for(lambda: focused_id(browser) == 'link', 30, 'the link field')
        self.assertIn('?clock=12:00:00.00&keys=', driver.find_element(By.ID, 'link').get_attribute('value'))
        self.assertEqual(browser.keys_entered(), [], 'a control\'s key reached the demo')

        # Tab leaves the last control, the link's field, for the browser (no element of the page
        # has the focus then).
        browser.press(Keys.TAB)
        self.assertIn(focused_id(browser), ('', None))
        # Back to "Save...": Enter shows the saving rows, and Tab goes through them and out.
        for _ in range(2):
            ActionChains(driver).key_down(Keys.SHIFT).send_keys(Keys.TAB).key_up(Keys.SHIFT).perform()
        self.assertEqual(focused_id(browser), 'savemenu')
        browser.press(Keys.ENTER)
        browser.wait_for(lambda: shown(browser, 'share') and shown(browser, 'clip'), 10, 'the saving rows')
        self.assertEqual(driver.find_element(By.ID, 'savemenu').get_attribute('aria-expanded'), 'true')
        browser.press(Keys.TAB)
        self.assertEqual(focused_id(browser), 'link')
        browser.press(Keys.TAB)
        self.assertEqual(focused_id(browser), 'savepicture')
        seen = []
        for _ in range(20):
            browser.press(Keys.TAB)
            if focused_id(browser) in ('', None):
                break
            seen.append(focused_id(browser))
        self.assertIn(focused_id(browser), ('', None))
        self.assertEqual(seen[:3], ['savepixels', 'saverun', 'openrun'])
        self.assertIn('saveclip', seen)

        # To the scroller by the time keys, a key ends the demo there, Enter plays again.
        driver.execute_script('document.activeElement.blur()')
        for _ in range(7):
            ActionChains(driver).key_down(Keys.SHIFT).send_keys(Keys.PAGE_DOWN).key_up(Keys.SHIFT).perform()
            time.sleep(0.3)
        browser.wait_for(lambda: browser.hook('picture().mode') == 13 and browser.scene_ended('starfield'),
                         60, 'the closing scroller')
        browser.press('x')
        browser.wait_playing(lambda: browser.hook('runsEnded()') == 1, 'the end of the run')
        self.assertTrue(driver.find_element(By.ID, 'endline').is_displayed())
        browser.press(Keys.ENTER)
        browser.wait_for(lambda: browser.hook('scenes()') == [] and browser.hook('picture().mode') == 7, 60,
                         'the second run')
        self.assertEqual(browser.console_problems(), [])

    def test_phone_sizes(self):
        """On phones of 320x640, 400x800 and 800x400 (touch): buttons and the timeline 44 px tall
        or more, every timeline name whole or left out, and the picture keeps its place when the
        run ends and the key line gives way to the closing line."""
        for width, height in ((320, 640), (400, 800), (800, 400)):
            where = '%dx%d' % (width, height)
            browser = Browser(self, width, height, touch=True)
            driver = browser.driver
            driver.get(page_url('?clock=12:00:00&t=scroller'))
            wait_for(lambda: shown(browser, 'play'), 30, 'the page to ask before playing')
            self.assertGreaterEqual(browser.boxes('play')['play'][3] - browser.boxes('play')['play'][1], 44, where)
            browser.tap('play')
            browser.wait_for(lambda: browser.hook('ready()') and browser.hook('pictureNs()') > 0, 60, 'the run ' + where)
            boxes = browser.boxes('screen', 'timeline', 'backwards', 'fullscreen', 'linkmoment')
            for name in ('timeline', 'backwards', 'fullscreen', 'linkmoment'):
                box = boxes[name]
                self.assertGreaterEqual(box[3] - box[1], 44, '%s %s: %s' % (where, name, box))
                self.assertTrue(0 <= box[0] and box[2] <= width and 0 <= box[1] and box[3] <= height,
                                '%s %s out of view: %s' % (where, name, box))
            self.assertGreater(boxes['screen'][3] - boxes['screen'][1], height / 4, where)
            # Every scene's name on the timeline shows whole, or not at all.
            browser.wait_for(lambda: len(driver.find_elements(By.CSS_SELECTOR, '#timeline .scene')) >= 8, 30,
                             'the timeline ' + where)
            cut = driver.execute_script(
                'return Array.from(document.querySelectorAll("#timeline .scene")).filter(function (e) {'
                '  return !e.classList.contains("narrow") && e.scrollWidth > e.clientWidth; })'
                '  .map(function (e) { return e.textContent; })')
            self.assertEqual(cut, [], where)
            shown_names = driver.execute_script(
                'return Array.from(document.querySelectorAll("#timeline .scene:not(.narrow)")).map(function (e) {'
                '  return e.textContent; })')
            self.assertIn('scroller', shown_names, where)
            # A tap ends the run in the scroller; nothing above the key line moves.
            before = browser.boxes('screen', 'keys')
            browser.tap('picture')
            browser.wait_playing(lambda: browser.hook('runsEnded()') == 1, 'the end of the run ' + where)
            wait_for(lambda: shown(browser, 'again'), 30, 'the play-again button')
            self.assertEqual(browser.boxes('screen', 'keys'), before, where + ': the page moved at the end')
            self.assertGreaterEqual(browser.boxes('again')['again'][3] - browser.boxes('again')['again'][1], 44, where)
            self.assertEqual(browser.console_problems(), [], where)
            browser.close()

    def test_asks_before_playing(self):
        """The page says that the rings flash, and to a visitor who asks for reduced motion that
        the demo moves throughout; nothing plays, whatever key comes, until the Play button."""
        for reduce in (True, False):
            browser = Browser(self)
            driver = browser.driver
            if reduce:
                driver.execute_cdp_cmd('Emulation.setEmulatedMedia', {
                    'features': [{'name': 'prefers-reduced-motion', 'value': 'reduce'}]})
            driver.get(page_url('?clock=12:00:00'))
            wait_for(lambda: shown(browser, 'play'), 30, 'the page to ask before playing')
            warning = driver.find_element(By.ID, 'warning').text
            self.assertIn('the rings flash', warning)
            self.assertIn('four times a second', warning)
            self.assertEqual('reduced motion' in warning, reduce, warning)
            self.assertEqual(focused_id(browser), 'play')
            driver.execute_script('document.activeElement.blur()')
            browser.press('x')
            time.sleep(1.5)
            self.assertFalse(driver.execute_script('return gnarfelwump.ready()'), 'it played unasked')
            self.assertEqual(driver.execute_script('return gnarfelwump.counts().pictures'), 0)
            for element_id in ('keys', 'timeline'):
                self.assertFalse(shown(browser, element_id), element_id + ' shows before playing')
            driver.find_element(By.ID, 'play').click()
            browser.wait_for(lambda: browser.hook('ready()'), 60, 'the run to start')
            browser.wait_virtual(0.5)
            self.assertFalse(shown(browser, 'start'))
            self.assertEqual(browser.hook('keys()'), [], 'a key from before Play reached the demo')
            self.assertEqual(browser.console_problems(), [])
            browser.close()

    def test_without_webassembly(self):
        """A browser without WebAssembly: the page says so in words, and shows no control and no
        key line that could not work."""
        browser = Browser(self)
        driver = browser.driver
        driver.execute_cdp_cmd('Page.addScriptToEvaluateOnNewDocument', {'source': 'delete window.WebAssembly;'})
        driver.get(page_url('?clock=12:00:00'))
        wait_for(lambda: shown(browser, 'message'), 30, 'the message')
        self.assertIn('WebAssembly', driver.find_element(By.ID, 'message').text)
        for element_id in ('start', 'keys', 'controls', 'timecontrols', 'share', 'clip', 'timeline', 'again'):
            self.assertFalse(shown(browser, element_id), element_id + ' shows')
        self.assertEqual(driver.execute_script('return typeof WebAssembly'), 'undefined')

    def test_without_javascript(self):
        """JavaScript off: the page says that it needs it, and shows no control, no timeline and
        no key line."""
        browser = Browser(self)
        driver = browser.driver
        driver.execute_cdp_cmd('Emulation.setScriptExecutionDisabled', {'value': True})
        driver.get(page_url(''))
        text = driver.find_element(By.TAG_NAME, 'body').text
        self.assertIn('allow JavaScript', text)
        self.assertNotIn('Any key', text)
        for element_id in ('start', 'keys', 'controls', 'timecontrols', 'share', 'clip', 'timeline', 'fullscreen', 'linkmoment', 'again'):
            self.assertFalse(driver.find_element(By.ID, element_id).is_displayed(), element_id + ' shows')
        # The program's icon, in the page.
        icon = driver.find_element(By.CSS_SELECTOR, 'link[rel=icon]').get_attribute('href')
        self.assertTrue(icon.startswith('data:image/png,%89%50%4e%47'), icon[:40])  # %89 P N G


if __name__ == '__main__':
    if webdriver is None or not os.path.exists(PAGE) or not os.path.exists(AXE):
        print('skipped: no page at GNARF_PAGE=%r, no python3-selenium, or no %s (scripts/install-deps.sh test)'
              % (PAGE, AXE))
        sys.exit(SKIP)
    unittest.main()
