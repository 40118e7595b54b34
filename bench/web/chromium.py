# SPDX-License-Identifier: GPL-2.0-or-later
"""Headless Chromium for the page's benchmarks, on a fresh profile in a folder of its own."""

import os
import tempfile

from selenium import webdriver
from selenium.webdriver.chrome.service import Service


def start(name):
    """Debian's Chromium, headless at 1280x1024, its profile in a new folder gnarf-NAME-...:
    returns the driver and that folder."""
    folder = tempfile.mkdtemp(prefix='gnarf-%s-' % name)
    options = webdriver.ChromeOptions()
    options.binary_location = '/usr/bin/chromium'
    for argument in ('--headless=new', '--no-sandbox', '--disable-dev-shm-usage', '--window-size=1280,1024',
                     '--user-data-dir=' + os.path.join(folder, 'profile')):
        options.add_argument(argument)
    return webdriver.Chrome(service=Service('/usr/bin/chromedriver'), options=options), folder
