#!/usr/bin/python3
# SPDX-License-Identifier: GPL-2.0-or-later
"""How the page answers during a long move, in headless Chromium: a link to t=10000 (deep in the
closing scroller, which goes round until a key) is played unseen up to there. The link's run has
a lone Shift every 20 s, which the scroller ignores but which keeps the run from being seen to
repeat, so the whole way is played. Prints how soon its
progress shows after the visitor's word to play, the long tasks (over 50 ms) and the longest gap
of a 10 ms timer while it works, how fast it goes, and how soon Escape and a click on the timeline
far ahead are answered. Figures only: nothing here passes or fails.

    bench/web/catch-up.py build/web/gnarfelwump.html
"""

import os
import sys
import time

from selenium.webdriver.common.action_chains import ActionChains
from selenium.webdriver.common.by import By
from selenium.webdriver.common.keys import Keys

import chromium  # beside this script

# Before the word to play: the long tasks from then on, a timer's gaps, and when the progress
# shows and goes.
WATCH = '''
window.gwWatch = { longTasks: [], ticks: 0, worstGap: 0, last: performance.now(), shown: [], gone: [] };
new PerformanceObserver(function (list) {
  list.getEntries().forEach(function (e) { gwWatch.longTasks.push(e.duration); });
}).observe({ type: 'longtask' });
setInterval(function () {
  var t = performance.now();
  gwWatch.worstGap = Math.max(gwWatch.worstGap, t - gwWatch.last); gwWatch.last = t; ++gwWatch.ticks;
}, 10);
window.addEventListener('keydown', function () { gwWatch.keyMs = performance.now(); }, true);
window.addEventListener('pointerup', function () { gwWatch.clickMs = performance.now(); }, true);
var box = document.getElementById('progress');
new MutationObserver(function () {
  (box.hidden ? gwWatch.gone : gwWatch.shown).push(performance.now());
}).observe(box, { attributes: true, attributeFilter: ['hidden'] });
'''

PLAY = ('window.gwWatch.playMs = performance.now();'
        'document.getElementById("play").dispatchEvent(new MouseEvent("click", { bubbles: true, detail: 1 }));')


def wait(driver, script, seconds):
    deadline = time.monotonic() + seconds
    while time.monotonic() < deadline:
        if driver.execute_script('return ' + script):
            return True
        time.sleep(0.01)
    raise SystemExit('waited %g s for %s' % (seconds, script))


def main():
    page = os.path.abspath(sys.argv[1])
    driver, _ = chromium.start('catch-up')
    try:
        keys = ','.join('%d000000000:-' % s for s in range(60, 10000, 20))
        driver.get('file://%s?clock=12:00:00&keys=%s&t=10000' % (page, keys))
        wait(driver, '!document.getElementById("start").hidden', 60)
        driver.execute_script(WATCH + PLAY)
        wait(driver, 'gwWatch.shown.length > 0', 30)
        virtual0, real0 = driver.execute_script('return [gnarfelwump.virtualSeconds(), performance.now()]')
        time.sleep(4)
        virtual1, real1, watch = driver.execute_script(
            'return [gnarfelwump.virtualSeconds(), performance.now(), gwWatch]')
        print('progress shown %.0f ms after the word to play' % (watch['shown'][0] - watch['playMs']))
        print('while it works: %d long tasks (longest %.0f ms), a 10 ms timer ticked %d times, longest gap %.0f ms'
              % (len(watch['longTasks']), max(watch['longTasks'] or [0]), watch['ticks'], watch['worstGap']))
        print('pace: %.0f s of the run a second' % ((virtual1 - virtual0) / (real1 - real0) * 1000))
        ActionChains(driver).send_keys(Keys.ESCAPE).perform()
        wait(driver, 'gwWatch.gone.length > 0 && gnarfelwump.pictureNs() > 0', 30)
        print('Escape: progress gone %.0f ms after the key came' % driver.execute_script(
            'return gwWatch.gone[0] - gwWatch.keyMs'))
        time.sleep(1)
        # The timeline's far end: the run has been played unseen up to there, from a checkpoint.
        timeline = driver.find_element(By.ID, 'timeline')
        width, span = driver.execute_script(
            'var b = document.getElementById("timeline").getBoundingClientRect();'
            'return [b.width, Number(document.getElementById("scenes").dataset.span)]')
        ActionChains(driver).move_to_element_with_offset(timeline, width * 0.48, 0).click().perform()
        wait(driver, 'gnarfelwump.pictureNs() > %f' % (0.9 * span), 60)
        shown, gone, click_ms, seek_ms = driver.execute_script(
            'return [gwWatch.shown, gwWatch.gone, gwWatch.clickMs, gnarfelwump.lastSeekMs()]')
        print('timeline click to %.0f s: the move took %.0f ms; progress shown %s, gone %s ms after the click' % (
            0.98 * span / 1e9, seek_ms, ['%.0f' % (t - click_ms) for t in shown if t > click_ms],
            ['%.0f' % (t - click_ms) for t in gone if t > click_ms]))
    finally:
        driver.quit()


if __name__ == '__main__':
    main()
