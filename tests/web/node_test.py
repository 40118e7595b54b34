#!/usr/bin/python3
# SPDX-License-Identifier: GPL-2.0-or-later
"""The web build's core, headless under node, gives the native build's run file for file.

Environment: GNARF_NODE_DUMP (snapshot-dump.js of the web build), GNARF_DUMP (the native
snapshot-dump, whose files the render's own tests hold equal to the render's snapshots and
timeline).
"""

import concurrent.futures
import filecmp
import os
import shutil
import subprocess
import sys
import tempfile
import unittest

NODE_DUMP = os.environ.get('GNARF_NODE_DUMP', '')
DUMP = os.environ.get('GNARF_DUMP', '')
SKIP = 77  # CTest's "skipped": no web build

# Clock readings (midnight and the last hundredth before it among them) and scroller lengths
# from 1 frame to a full pass of its text.
RUNS = [
    ('00:00:00.00', 1), ('23:59:59.99', 2057), ('12:00:00', 2057), ('06:30:00.50', 100),
    ('01:02:03.04', 7), ('18:12:16.00', 1000), ('09:06:08.00', 2000), ('13:37:00.42', 33),
    ('20:20:20.20', 1500), ('03:14:15.92', 250), ('16:45:00.01', 2056), ('11:59:59.99', 64),
]


class NodeTest(unittest.TestCase):

    def test_same_run_as_native(self):
        folder = tempfile.mkdtemp(prefix='gnarf-node-')
        self.addCleanup(shutil.rmtree, folder, True)

        def run(index, clock, frames):
            native, node = os.path.join(folder, '%d-native' % index), os.path.join(folder, '%d-node' % index)
            os.mkdir(native)
            os.mkdir(node)
            args = ['--clock', clock, '--scroller-frames', str(frames)]
            subprocess.run([DUMP] + args + [native], check=True)
            subprocess.run(['node', NODE_DUMP] + args + [node], check=True)
            return native, node

        with concurrent.futures.ThreadPoolExecutor(max_workers=4) as pool:
            results = list(pool.map(lambda r: run(*r), [(i, c, f) for i, (c, f) in enumerate(RUNS)]))
        for (clock, frames), (native, node) in zip(RUNS, results):
            names = sorted(os.listdir(native))
            self.assertEqual(len(names), 9, clock)  # eight scenes and the timeline
            self.assertEqual(sorted(os.listdir(node)), names, clock)
            match, mismatch, errors = filecmp.cmpfiles(native, node, names, shallow=False)
            self.assertEqual((mismatch, errors), ([], []), '%s, %d scroller frames' % (clock, frames))
            with open(os.path.join(native, 'timeline.txt')) as f:
                scroller = f.read().splitlines()[-1].split()
            self.assertEqual(scroller[0], 'scroller', clock)


if __name__ == '__main__':
    if not os.path.exists(NODE_DUMP):
        print('skipped: no node build at GNARF_NODE_DUMP=%r' % NODE_DUMP)
        sys.exit(SKIP)
    unittest.main()
