"""Prints the benchmarks' table: medians, and each figure's ratio to its floor
measured in the same run (the median of the ratios of paired runs)."""

import collections
import json
import os
import platform
import statistics
import sys


def median_ratio(values, floors):
    return statistics.median(v / f for v, f in zip(values, floors))


def generator_rows(path):
    with open(path, encoding="utf-8") as stream:
        runs = [b for b in json.load(stream)["benchmarks"] if b.get("run_type") == "iteration"]
    times = collections.defaultdict(list)
    counters = {}
    for run in runs:
        times[run["name"]].append(run["real_time"])
        if "bytes_per_char" in run:
            counters[run["name"]] = (run["bytes_per_char"], run["limit"])
    rows = []
    for length in (7, 16, 299):
        program, floor = times[f"BM_Generator/{length}"], times[f"BM_GeneratorFloor/{length}"]
        goal = "1.5" if length == 299 else ""
        rows.append((f"`Generator({length})`, ns", statistics.median(program),
                     statistics.median(floor), median_ratio(program, floor), goal))
    for name, (spent, limit) in sorted(counters.items()):
        length = name.split("/")[1]
        rows.append((f"random bytes a character, {length} characters", spent, limit,
                     spent / limit, ""))
    small, large = times["BM_ReadCount/1024"], times["BM_ReadCount/1048576"]
    rows.append(("reading a count text of 1 MiB against 1 KiB, ns a character",
                 statistics.median(large) / 1048576, statistics.median(small) / 1024,
                 statistics.median(large) / 1048576 / (statistics.median(small) / 1024), ""))
    return rows


def window_rows(path):
    values = collections.defaultdict(lambda: collections.defaultdict(list))
    with open(path, encoding="utf-8") as stream:
        for line in stream:
            kind, who, value = line.split()
            values[kind][who].append(float(value))
    rows = []
    for kind, label, goal in (("startup_ms", "start-up to window mapped, ms", "1.05"),
                              ("rss_kib", "resident memory when mapped, KiB", "1.10")):
        program, floor = values[kind]["program"], values[kind]["floor"]
        rows.append((label, statistics.median(program), statistics.median(floor),
                     median_ratio(program, floor), goal))
    program, floor = values["generate_ms"]["program"], values["generate_ms"]["floor"]
    rows.append(("click on Generate to password drawn, ms", statistics.median(program),
                 statistics.median(floor), median_ratio(program, floor), ""))
    # With a screen reader (bench/accessibility.py): against the same
    # program in a session without one.
    for kind, label in (("a11y_ms", "with a screen reader: start to usable on its bus, ms"),
                        ("a11y_rss_kib", "with a screen reader: resident memory then, KiB")):
        program, floor = values[kind]["program"], values[kind]["floor"]
        if program:
            rows.append((label, statistics.median(program), statistics.median(floor),
                         median_ratio(program, floor), ""))
    return rows


def number(value):
    return f"{value:.0f}" if value >= 1000 else f"{value:.4g}"


def machine():
    model = "unknown processor"
    with open("/proc/cpuinfo", encoding="utf-8") as cpuinfo:
        for line in cpuinfo:
            if line.startswith("model name"):
                model = line.split(":", 1)[1].strip()
                break
    return f"{model}, {os.cpu_count()} cores, Linux {platform.release()}"


def main():
    generator_json, window_lines = sys.argv[1:3]
    print(f"Measured on {machine()}.\n")
    print("| Figure | Corvalet | Floor | Ratio | Goal |")
    print("|---|---:|---:|---:|---:|")
    for label, value, floor, ratio, goal in generator_rows(generator_json) + window_rows(
            window_lines):
        print(f"| {label} | {number(value)} | {number(floor)} | {ratio:.3f} | {goal} |")


if __name__ == "__main__":
    main()
