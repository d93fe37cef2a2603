#!/usr/bin/env python3
"""Compares the benchmarks two builds share, run in turn on one pinned core.

Each round runs every benchmark program found in both OLD and NEW (the bench/ folders of two
build trees), old then new, with repetitions; the table gives each benchmark's median over all
its repetitions of all rounds, the ratio new/old (below 1 is faster) and the spread of each side
(largest minus smallest repetition over the median), and the ratio of the two fastest runs, which a
loaded machine disturbs least. Alternating the two builds on one core
keeps the load of the rest of the machine from favouring either side.
"""
import argparse
import json
import os
import re
import statistics
import subprocess
import sys
import tempfile


def listed(program):
    out = subprocess.run([program, "--benchmark_list_tests"], check=True, capture_output=True,
                         text=True).stdout
    return [line.strip() for line in out.splitlines() if line.strip()]


def run(program, names, core, repetitions, min_time, extra):
    pattern = "^(" + "|".join(re.escape(n) for n in names) + ")$"
    with tempfile.NamedTemporaryFile(suffix=".json", delete=False) as f:
        out = f.name
    try:
        cmd = ["taskset", "-c", str(core), program, "--benchmark_filter=" + pattern,
               "--benchmark_repetitions=%d" % repetitions,
               "--benchmark_report_aggregates_only=false", "--benchmark_out_format=json",
               "--benchmark_out=" + out, "--benchmark_format=console"]
        if min_time:
            cmd.append("--benchmark_min_time=" + min_time)
        subprocess.run(cmd + extra, check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        with open(out) as f:
            data = json.load(f)
    finally:
        os.unlink(out)
    times = {}
    for b in data["benchmarks"]:
        if b.get("run_type") != "iteration":
            continue
        # Benchmarks timed by the wall clock (threads, workers) are compared by it.
        wall = "manual_time" in b["run_name"] or "real_time" in b["run_name"]
        times.setdefault(b["run_name"], []).append(b["real_time"] if wall else b["cpu_time"])
    return times, {b["run_name"]: b["time_unit"] for b in data["benchmarks"]}


def main():
    p = argparse.ArgumentParser(description=__doc__,
                                formatter_class=argparse.RawDescriptionHelpFormatter)
    p.add_argument("old", help="bench folder of the older build (e.g. OLD/build/bench/bench)")
    p.add_argument("new", help="bench folder of the newer build")
    p.add_argument("--core", type=int, default=0, help="core to pin both builds to (default 0)")
    p.add_argument("--rounds", type=int, default=2, help="old/new rounds (default 2)")
    p.add_argument("--repetitions", type=int, default=5, help="repetitions a run (default 5)")
    p.add_argument("--min-time", default="", help="--benchmark_min_time for each run")
    p.add_argument("--programs", default="", help="comma-separated program names to compare "
                   "(default: every *_bench in both folders)")
    p.add_argument("--filter", default="", help="only benchmarks whose name contains this")
    p.add_argument("--markdown", action="store_true", help="print the table as Markdown")
    args = p.parse_args()

    programs = sorted(set(os.listdir(args.old)) & set(os.listdir(args.new)))
    programs = [x for x in programs if x.endswith("_bench")]
    if args.programs:
        wanted = args.programs.split(",")
        programs = [x for x in programs if x in wanted]
    rows = []
    for prog in programs:
        po, pn = os.path.join(args.old, prog), os.path.join(args.new, prog)
        names = sorted(set(listed(po)) & set(listed(pn)))
        names = [n for n in names if args.filter in n]
        if not names:
            continue
        old, new, units = {}, {}, {}
        for r in range(args.rounds):
            print("%s: round %d of %d" % (prog, r + 1, args.rounds), file=sys.stderr)
            for side, path in ((old, po), (new, pn)):
                times, u = run(path, names, args.core, args.repetitions, args.min_time, [])
                units.update(u)
                for k, v in times.items():
                    side.setdefault(k, []).extend(v)
        for n in names:
            if n not in old or n not in new:
                continue
            mo, mn = statistics.median(old[n]), statistics.median(new[n])
            so = (max(old[n]) - min(old[n])) / mo
            sn = (max(new[n]) - min(new[n])) / mn
            best = min(new[n]) / min(old[n])
            rows.append((prog, n, mo, mn, mn / mo, so, sn, best, units.get(n, "")))
    if args.markdown:
        print("| benchmark | old | new | new/old | spread old | spread new | fastest new/old |")
        print("|---|---:|---:|---:|---:|---:|---:|")
        for prog, n, mo, mn, r, so, sn, best, u in rows:
            print("| `%s` %s | %.4g %s | %.4g %s | %.3f | %.1f %% | %.1f %% | %.3f |" %
                  (prog, n, mo, u, mn, u, r, 100 * so, 100 * sn, best))
    else:
        for prog, n, mo, mn, r, so, sn, best, u in rows:
            print("%-20s %-45s %12.4g %12.4g %-2s %6.3f %6.1f%% %6.1f%% %6.3f" %
                  (prog, n, mo, mn, u, r, 100 * so, 100 * sn, best))


if __name__ == "__main__":
    main()
