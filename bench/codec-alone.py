#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-2.0-or-later
"""The render's video against the codec alone: the same pictures, the same settings, the same machine.

    bench/codec-alone.py [--repeats N] [--outputs mkv,mp4,webm,avi] [--threads KIND=N,...] RENDER CODEC_ALONE

CODEC_ALONE is the CodecAlone program of the same build (build/default/bench/CodecAlone). The
pictures are the frames the render stores in a lossless .mkv of the whole run, made once with
RENDER. CodecAlone reads them, converts them as the render does, a batch at a time and untimed,
and times only the encoder and the muxer with the render's settings: what the codec needs with
its input ready. Each repeat runs the render and the codec alone back to back, the order
alternating, so that both meet the same load. The table gives the medians of the render's
wall-clock time and peak resident size, of the codec's encoding time, and their ratio. (The
render stores every frame of an .avi, a repeat as the packet before it again; the codec alone
encodes each picture once, as the render does.)
"""
import argparse
import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

RUN_ARGS = ["--clock", "12:00:00", "--quiet"]


def tree_rss_kb(root):
    """The summed resident size of `root` and its descendants, in kB."""
    children, rss = {}, {}
    for entry in os.listdir("/proc"):
        if not entry.isdigit():
            continue
        try:
            with open(f"/proc/{entry}/stat") as f:
                fields = f.read().rsplit(")", 1)[1].split()
            children.setdefault(int(fields[1]), []).append(int(entry))
            rss[int(entry)] = int(fields[21]) * os.sysconf("SC_PAGE_SIZE") // 1024
        except (OSError, IndexError, ValueError):
            continue
    total, todo = 0, [root]
    while todo:
        pid = todo.pop()
        total += rss.get(pid, 0)
        todo.extend(children.get(pid, []))
    return total


def render_once(render, name, workdir):
    start = time.monotonic()
    p = subprocess.Popen([render] + RUN_ARGS + [f"run.{name}"], cwd=workdir, stdin=subprocess.DEVNULL)
    peak = 0
    while p.poll() is None:
        peak = max(peak, tree_rss_kb(p.pid))
        time.sleep(0.02)
    if p.returncode != 0:
        sys.exit(f"{render} run.{name}: status {p.returncode}")
    return time.monotonic() - start, peak


def alone_once(program, source, name, threads, workdir):
    args = [program, source, name, os.path.join(workdir, f"alone.{name}")]
    if name in threads:
        args.append(str(threads[name]))
    out = subprocess.run(args, check=True, capture_output=True, text=True).stdout.split()
    return float(out[0]), 0


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("render")
    parser.add_argument("codec_alone")
    parser.add_argument("--repeats", type=int, default=3)
    parser.add_argument("--outputs", default="mkv,mp4,webm,avi")
    parser.add_argument("--threads", default="", help="the codec alone's threads, as mp4=8,webm=6 (default: the render's)")
    options = parser.parse_args()
    render, program = os.path.realpath(options.render), os.path.realpath(options.codec_alone)
    threads = dict((k, int(v)) for k, v in (t.split("=") for t in options.threads.split(",") if t))
    names = options.outputs.split(",")
    scratch = tempfile.mkdtemp(prefix="codec-alone-")
    try:
        subprocess.run([render] + RUN_ARGS + ["source.mkv"], cwd=scratch, check=True)
        source = os.path.join(scratch, "source.mkv")
        results = {}
        for name in names:
            for repeat in range(options.repeats):
                runs = [("render", lambda d: render_once(render, name, d)),
                        ("alone", lambda d: alone_once(program, source, name, threads, d))]
                for who, run in runs if repeat % 2 == 0 else runs[::-1]:
                    workdir = tempfile.mkdtemp(dir=scratch)
                    try:
                        seconds, peak = run(workdir)
                    finally:
                        shutil.rmtree(workdir)
                    results.setdefault((name, who), []).append(seconds)
                    if who == "render":
                        results.setdefault((name, "peak"), []).append(peak)
                    print(f"  {name:5} {who:7} {seconds:6.2f} s  load {os.getloadavg()[0]:.1f}", file=sys.stderr, flush=True)
        print(f"{len(os.sched_getaffinity(0))} cores, load {os.getloadavg()[0]:.1f} at the end")
        print(f"{'output':7}{'render':>10}{'peak':>9}{'codec alone':>13}{'render/alone':>14}")
        for name in names:
            ours = statistics.median(results[(name, "render")])
            alone = statistics.median(results[(name, "alone")])
            peak = statistics.median(results[(name, "peak")]) / 1024
            print(f"{name:7}{ours:8.2f} s{peak:6.0f} MB{alone:11.2f} s{ours / alone:13.2f}x")
    finally:
        shutil.rmtree(scratch)


if __name__ == "__main__":
    main()
