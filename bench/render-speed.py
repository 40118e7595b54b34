#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-2.0-or-later
"""Speed and peak memory of gnarfelwump-render for each kind of output, over the whole run.

    bench/render-speed.py [--repeats N] [--outputs LIST] [--args "..."] RENDER [OTHER_RENDER]

With two renders each repeat runs them back to back (the order alternating), so that both meet
the same load. Each run is timed by the wall clock; its memory is the peak of the resident sizes
of the render and every process it started, summed, sampled every 20 ms. The table gives the
medians, and the speed as virtual seconds per real second.
"""
import argparse
import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

OUTPUTS = {
    "mkv": ["run.mkv"],
    "mp4": ["run.mp4"],
    "webm": ["run.webm"],
    "avi": ["run.avi"],
    "gif": ["run.gif"],
    "frames": ["frames/"],
    "native": ["--native", "frames/"],
    "snapshots": ["--snapshots", "shots"],
}
RUN_SECONDS = 120.5  # virtual length of the run with --clock 12:00:00 and no keys


def tree_rss_kb(root):
    """The summed resident size of `root` and its descendants, in kB."""
    children = {}
    rss = {}
    for entry in os.listdir("/proc"):
        if not entry.isdigit():
            continue
        try:
            with open(f"/proc/{entry}/stat") as f:
                fields = f.read().rsplit(")", 1)[1].split()
            pid = int(entry)
            children.setdefault(int(fields[1]), []).append(pid)
            rss[pid] = int(fields[21]) * os.sysconf("SC_PAGE_SIZE") // 1024
        except (OSError, IndexError, ValueError):
            continue
    total, todo = 0, [root]
    while todo:
        pid = todo.pop()
        total += rss.get(pid, 0)
        todo.extend(children.get(pid, []))
    return total


def run_once(render, args, workdir):
    start = time.monotonic()
    process = subprocess.Popen([render] + args, cwd=workdir, stdin=subprocess.DEVNULL,
                               stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
    peak = 0
    while process.poll() is None:
        peak = max(peak, tree_rss_kb(process.pid))
        time.sleep(0.02)
    seconds = time.monotonic() - start
    err = process.stderr.read().decode(errors="replace")
    if process.returncode != 0:
        sys.exit(f"{render} {' '.join(args)}: status {process.returncode}: {err}")
    return seconds, peak


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("renders", nargs="+")
    parser.add_argument("--repeats", type=int, default=3)
    parser.add_argument("--outputs", default=",".join(OUTPUTS))
    parser.add_argument("--args", default="--clock 12:00:00 --quiet", help="arguments before OUTPUT")
    options = parser.parse_args()
    renders = [os.path.realpath(r) for r in options.renders]
    results = {}
    for name in options.outputs.split(","):
        for repeat in range(options.repeats):
            order = renders if repeat % 2 == 0 else renders[::-1]
            for render in order:
                workdir = tempfile.mkdtemp(prefix="render-speed-")
                try:
                    seconds, peak = run_once(render, options.args.split() + OUTPUTS[name], workdir)
                finally:
                    shutil.rmtree(workdir)
                results.setdefault((name, render), []).append((seconds, peak))
                print(f"  {name:9} {render}: {seconds:6.1f} s, {peak / 1024:6.0f} MB", file=sys.stderr, flush=True)
    print(f"{'output':10}" + "".join(f"{'build ' + str(i + 1):>30}" for i in range(len(renders))))
    for name in options.outputs.split(","):
        row = f"{name:10}"
        for render in renders:
            runs = results[(name, render)]
            seconds = statistics.median(s for s, _ in runs)
            peak = statistics.median(p for _, p in runs) / 1024
            row += f"{seconds:9.1f} s {RUN_SECONDS / seconds:6.1f}x {peak:6.0f} MB"
        print(row)
    for i, render in enumerate(renders):
        print(f"build {i + 1}: {render}")


if __name__ == "__main__":
    main()
