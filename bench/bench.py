#!/usr/bin/env python3
# SPDX-FileCopyrightText: 2026 The Tolvo Clock developers
# SPDX-License-Identifier: GPL-3.0-or-later

"""Runs Tolvo Clock, xclock and a bare Qt window side by side on the current X
display, taking turns, and prints one table of what each costs and how exactly
each follows the clock. The figures come from the observer (bench/observe.cpp),
which watches each program's window through the X server and reads /proc.

bench.py BUILD_DIR           the side-by-side run (a few minutes)
bench.py BUILD_DIR --soak    Tolvo Clock alone for ten minutes, a dialog opened
                             and closed every few seconds: resident memory
bench.py BUILD_DIR --ticks   only the instructions and code pages per tick, for
                             each program (under callgrind, about a minute)
"""
import argparse
import datetime
import json
import math
import os
import subprocess
import sys
import tempfile
import time

ROUNDS = 5          # idle rounds per program, MEASURE seconds each: one odd round decides no median
TOGETHER = 3        # rounds with the clock and xclock measured at the same time, side by side
MEASURE = 30
WARMUP = 60         # seconds each program runs before it is measured: caches warm up
COVER = 4           # seconds covered in the first round
MINIMIZE = 4        # seconds minimized in the first round, after the cover
STARTUPS = 5        # extra launches per program for the start-up time
EARLY = 5.5         # seconds each of those runs: the redraw lag of the first five
LOADED = 15         # seconds of the loaded run per program
TICK_WARMUP = 60    # ticks under callgrind before counting: start-up, shaping, pictures
TICKS = 20          # ticks counted


def quantile(values, q):
    """Nearest-rank quantile: the median is q=0.5, p90 q=0.9."""
    if not values:
        return float("nan")
    s = sorted(values)
    return s[max(0, math.ceil(q * len(s)) - 1)]


def server_pid():
    """The X server started beside us by scripts/with-display.sh."""
    parent = os.getppid()
    for entry in os.listdir("/proc"):
        if not entry.isdigit():
            continue
        try:
            with open(f"/proc/{entry}/stat") as f:
                fields = f.read().rsplit(")", 1)[1].split()
            with open(f"/proc/{entry}/comm") as f:
                comm = f.read().strip()
        except OSError:
            continue
        if comm == "Xvfb" and int(fields[1]) == parent:
            return int(entry)
    return 0


def observe(observer, command, warmup, measure, cover=0, env=None, minimize=0):
    args = [observer, "--warmup", str(warmup), "--measure", str(measure)]
    if cover:
        args += ["--cover", str(cover)]
    if minimize:
        args += ["--minimize", str(minimize)]
    pid = server_pid()
    if pid:
        args += ["--server-pid", str(pid)]
    out = subprocess.run(args + ["--"] + command, env=env, stdout=subprocess.PIPE,
                         stderr=subprocess.DEVNULL, text=True, check=True).stdout
    return json.loads(out)


def code_pages(path):
    """The distinct 4 KiB code pages one callgrind dump ran through, as
    {object: set of page numbers}.

    Read from callgrind's output format as written with --dump-instr=yes
    --compress-pos=no: "ob=" names the object of the functions that follow (with
    --compress-strings=yes as "(id) name" the first time and "(id)" after), "fn="
    starts a function's records, and each cost line that follows is
    "ADDRESS LINE COST" ("positions: instr line"): an instruction address (hex,
    0x...) in that object, its source line and the instructions run there. A line after "calls=" is the cost
    of that call, at the call instruction's address: a caller's page too. "cob=",
    "cfn=" and "calls=" name the callee, whose own records come under its own
    "fn=". A page is the address >> 12, counted once per object."""
    names = {}
    pages = {}
    current = None
    cost = 2  # the field of the first cost, after "positions: instr line"

    def name(value):
        value = value.strip()
        if value.startswith("("):
            ident, _, rest = value.partition(")")
            rest = rest.strip()
            if rest:
                names[ident] = rest
            return names.get(ident, value)
        return value

    with open(path) as f:
        for line in f:
            if line.startswith("positions:"):
                cost = len(line.split()) - 1
            elif line.startswith("ob="):
                current = name(line[3:])
            elif line.startswith(("cob=", "cfi=", "cfl=", "cfn=", "fn=", "fl=", "fi=", "fe=")):
                # Only "(id) name" defines a name; cob= shares the ids of ob=.
                key, _, value = line.partition("=")
                if key == "cob":
                    name(value)
            elif line.startswith("0x"):
                fields = line.split()
                if len(fields) > cost and int(fields[cost]) > 0:
                    pages.setdefault(current, set()).add(int(fields[0], 16) >> 12)
            elif line[:1] in "+-*" and line.strip():
                sys.exit(f"bench: {path} has compressed positions; run callgrind with "
                         "--compress-pos=no")
    return pages


def instructions_per_tick(command, trigger, env):
    """The instructions a program runs from the start of one tick to the start of
    the next, all threads, counted by callgrind: it writes its counts out each time
    the tick's function (trigger) is entered, so each file holds one whole tick.
    With each instruction's address in the files, also the code pages the tick ran
    through (code_pages). Returns TICKS counts and TICKS {object: pages} after
    TICK_WARMUP ticks."""
    folder = tempfile.mkdtemp(prefix="tolvo-callgrind-")
    out = os.path.join(folder, "cg")
    program = subprocess.Popen(["valgrind", "--tool=callgrind", f"--callgrind-out-file={out}",
                                "--dump-instr=yes", "--compress-pos=no",
                                f"--dump-before={trigger}"] + command, env=env,
                               stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    # File 1 runs from the start to the first tick; file n + 1 holds tick n.
    files = [f"{out}.{n + 1}" for n in range(TICK_WARMUP + 1, TICK_WARMUP + TICKS + 1)]

    def written(path):
        try:
            with open(path) as f:
                return any(line.startswith("totals:") for line in f)
        except OSError:
            return False

    try:
        deadline = time.monotonic() + 120 + TICK_WARMUP + TICKS
        while not written(files[-1]):
            if time.monotonic() > deadline or program.poll() is not None:
                sys.exit(f"bench: {command[0]} did not tick {TICK_WARMUP + TICKS} times "
                         "under callgrind")
            time.sleep(0.5)
    finally:
        program.terminate()
        program.wait()
    counts = []
    pages = []
    for path in files:
        with open(path) as f:
            counts += [int(line.split()[1]) for line in f if line.startswith("summary:")]
        pages.append({obj: len(p) for obj, p in code_pages(path).items()})
    return counts, pages


def page_count(pages):
    return sum(pages.values())


def pages_by_object(pages):
    """Each object's median pages per tick, most first, as "name n"."""
    objects = {obj for tick in pages for obj in tick}
    medians = {obj: quantile([tick.get(obj, 0) for tick in pages], 0.5) for obj in objects}
    return ", ".join(f"{os.path.basename(obj)} {n}" for obj, n in
                     sorted(medians.items(), key=lambda item: (-item[1], item[0])) if n)


def tick_programs(build):
    """Each program's command and the function it enters once a tick."""
    programs = peers(build)
    return {
        "tolvo": (programs["tolvo"], "TfrmMain::Timer1Timer()"),
        "xclock": (programs["xclock"], "XftDrawString*"),
        "bare Qt": (programs["bare Qt"], "QLabel::setText(QString const&)"),
    }


def peers(build):
    return {
        "tolvo": [os.path.join(build, "tolvo")],
        "xclock": ["xclock", "-digital", "-update", "1", "-strftime", "%l:%M:%S %P",
                   "-face", "Times New Roman-20", "-bg", "blue", "-fg", "white",
                   "-geometry", "321x81+1+1"],
        "bare Qt": [os.path.join(build, "bench", "tolvo_bare")],
    }


def ticks_only(build):
    config = tempfile.mkdtemp(prefix="tolvo-bench-")
    env = dict(os.environ, XDG_CONFIG_HOME=config, LANG="C.UTF-8", TZ="UTC")
    for n, (command, trigger) in tick_programs(build).items():
        counts, pages = instructions_per_tick(command, trigger, env)
        totals = [page_count(p) for p in pages]
        print(f"{n}: instructions per tick median {quantile(counts, 0.5)}, "
              f"p90 {quantile(counts, 0.9)}, each: {' '.join(map(str, counts))}")
        print(f"{n}: code pages per tick median {quantile(totals, 0.5)}, "
              f"p90 {quantile(totals, 0.9)}, each: {' '.join(map(str, totals))}")
        print(f"{n}: code pages per tick by object: {pages_by_object(pages)}")


def loadavg():
    with open("/proc/loadavg") as f:
        return f.read().split()[0]


def busy_load(before, after):
    """A round taken above a load of one per core measures the machine's other work
    as much as the program: xclock's own cost roughly doubles there."""
    return max(float(before), float(after)) > (os.cpu_count() or 1)


def observe_round(observer, command, warmup, measure, cover, env, minimize):
    """One observed round with the load average at its start and end."""
    before = loadavg()
    result = observe(observer, command, warmup, measure, cover, env, minimize)
    after = loadavg()
    result["load"] = [float(before), float(after)]
    result["busy"] = busy_load(before, after)
    return result


def observe_together(observer, programs, env, together_env):
    """xclock and the clock measured over the same seconds, side by side on the
    display (the clock to the right of xclock, so neither covers the other): what
    the machine does meanwhile weighs on both alike. The observers start one after
    the other, so each takes the other's window for a stranger's; their measured
    spans overlap by all but the second between the two starts."""
    before = loadavg()
    args = [observer, "--warmup", str(WARMUP), "--measure", str(MEASURE)]

    def launch(command, environment):
        return subprocess.Popen(args + ["--"] + command, env=environment,
                                stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)

    xclock = launch(programs["xclock"], env)
    pid = xclock.pid
    wait_for("no xclock window beside the clock",
             lambda: any(child_windows(pid)), timeout=30)
    clock = launch(programs["tolvo"], together_env)
    results = {"xclock": json.loads(xclock.communicate()[0]),
               "tolvo": json.loads(clock.communicate()[0])}
    after = loadavg()
    for r in results.values():
        r["load"] = [float(before), float(after)]
        r["busy"] = busy_load(before, after)
    return results


def child_windows(observer_pid):
    """The windows of the observer's program (its one child)."""
    try:
        with open(f"/proc/{observer_pid}/task/{observer_pid}/children") as f:
            children = f.read().split()
    except OSError:
        return []
    return [w for c in children for w in windows_of(int(c)).values()]


def fmt(v, digits):
    if v is None or (isinstance(v, float) and math.isnan(v)):
        return "—"
    return f"{v:.{digits}f}"


def ratio(a, b):
    if a is None or b is None or b == 0 or math.isnan(a) or math.isnan(b):
        return "—"
    return f"{a / b:.2f}×"


def side_by_side(build):
    observer = os.path.join(build, "bench", "tolvo_observe")
    config = tempfile.mkdtemp(prefix="tolvo-bench-")
    env = dict(os.environ, XDG_CONFIG_HOME=config, LANG="C.UTF-8", TZ="UTC")
    programs = peers(build)
    names = list(programs)
    runs = {n: [] for n in names}
    startups = {n: [] for n in names}
    loaded = {n: [] for n in names}
    early = {n: [] for n in names}
    load_before = loadavg()
    began = time.monotonic()

    for r in range(ROUNDS):
        for n in names:
            result = observe_round(observer, programs[n], WARMUP, MEASURE,
                                   COVER if r == 0 else 0, env, MINIMIZE if r == 0 else 0)
            runs[n].append(result)
            startups[n].append(result["startup_ms"])
            print(f"  round {r + 1} {n}: lag median {quantile(result['lags_ms'], 0.5):.2f} ms, "
                  f"cpu {result['cpu_pct']:.4f} %, load {result['load'][0]:.2f} -> "
                  f"{result['load'][1]:.2f}{' BUSY' if result['busy'] else ''}", file=sys.stderr)
    together_config = tempfile.mkdtemp(prefix="tolvo-bench-")
    with open(os.path.join(together_config, "Tolvo.ini"), "w") as f:
        f.write("[Properties]\nLeft=400\nTop=1\n")
    together_env = dict(env, XDG_CONFIG_HOME=together_config)
    together = []
    for r in range(TOGETHER):
        pair = observe_together(observer, programs, env, together_env)
        together.append(pair)
        print(f"  together {r + 1}: cpu tolvo {pair['tolvo']['cpu_pct']:.4f} %, xclock "
              f"{pair['xclock']['cpu_pct']:.4f} %, load {pair['tolvo']['load'][0]:.2f} -> "
              f"{pair['tolvo']['load'][1]:.2f}{' BUSY' if pair['tolvo']['busy'] else ''}",
              file=sys.stderr)
    for _ in range(STARTUPS):
        for n in names:
            result = observe(observer, programs[n], EARLY, 0.5, 0, env)
            startups[n].append(result["startup_ms"])
            early[n].append(result)

    load_idle = loadavg()
    # One busy process per core beside the clock.
    busy = [subprocess.Popen([sys.executable, "-c", "while True: pass"])
            for _ in range(os.cpu_count() or 1)]
    try:
        time.sleep(1)
        for n in names:
            loaded[n].append(observe(observer, programs[n], WARMUP, LOADED, 0, env))
    finally:
        for p in busy:
            p.kill()
        for p in busy:
            p.wait()

    # Last, as callgrind keeps a core busy.
    ticks = {}
    pages = {}
    for n, (command, trigger) in tick_programs(build).items():
        ticks[n], pages[n] = instructions_per_tick(command, trigger, env)

    memory_line, memory_ok, memory = dialog_memory(build)

    settings = json.loads(subprocess.run([os.path.join(build, "bench", "tolvo_settings_bench"),
                                          config],
                                         stdout=subprocess.PIPE, check=True, text=True).stdout)
    load_after = loadavg()
    elapsed = time.monotonic() - began

    def collect(n, key, source=None):
        return [x[key] for x in (source or runs)[n] if key in x]

    rows = []

    def row(label, digits, values, lower_better=True):
        med = {n: quantile(values[n], 0.5) if values[n] else None for n in names}
        p90 = {n: quantile(values[n], 0.9) if values[n] else None for n in names}
        cells = [label]
        for n in names:
            cells += [fmt(med[n], digits), fmt(p90[n], digits)]
        cells += [ratio(med["tolvo"], med["xclock"]), ratio(med["tolvo"], med["bare Qt"])]
        rows.append(cells)

    lags = {n: sum((x["lags_ms"] for x in runs[n]), []) for n in names}
    loaded_lags = {n: sum((x["lags_ms"] for x in loaded[n]), []) for n in names}
    row("redraw lag after the second, ms", 2, lags)
    early_lags = {n: sum((x.get("early_lags_ms", []) for x in runs[n] + early[n]), [])
                  for n in names}
    row("redraw lag in the first 5 s after start, ms", 2, early_lags)
    row("redraw lag, one busy process per core, ms", 2, loaded_lags)
    row("seconds unchanged or changed twice, per 20 s", 0,
        {n: [x["seconds_unchanged"] + x["seconds_changed_twice"] for x in runs[n]] for n in names})
    row("wake-ups per second", 2, {n: collect(n, "wakeups_per_s") for n in names})
    row("CPU, % of a core", 4, {n: collect(n, "cpu_pct") for n in names})
    row("X server CPU on its behalf, %", 4, {n: collect(n, "server_cpu_pct") for n in names})
    both = {n: [x["cpu_pct"] + x["server_cpu_pct"] for x in runs[n] if "server_cpu_pct" in x]
            for n in names}
    row("client + X server CPU, %", 4, both)
    row("CPU while covered, %", 4, {n: collect(n, "covered_cpu_pct") for n in names})
    row("wake-ups per second while covered", 2,
        {n: collect(n, "covered_wakeups_per_s") for n in names})
    row("uncovered to a current picture, ms", 2,
        {n: collect(n, "uncover_to_current_ms") for n in names})
    row("CPU while minimized, %", 4, {n: collect(n, "minimized_cpu_pct") for n in names})
    row("wake-ups per second while minimized", 2,
        {n: collect(n, "minimized_wakeups_per_s") for n in names})
    row("restored to a current picture, ms", 2,
        {n: collect(n, "restore_to_current_ms") for n in names})
    row("start-up to first paint, ms", 1, startups)
    row("resident memory, MiB", 1, {n: [x["rss_kib"] / 1024 for x in runs[n]] for n in names})
    row(f"instructions per tick, thousands ({TICKS} ticks, callgrind)", 1,
        {n: [c / 1000 for c in ticks[n]] for n in names})
    row(f"code pages per tick, 4 KiB ({TICKS} ticks, callgrind)", 0,
        {n: [page_count(p) for p in pages[n]] for n in names})

    cpu60 = {n: sum(collect(n, "cpu_pct")) / len(runs[n]) for n in names}
    seconds = {n: sum(x["seconds"] for x in runs[n]) for n in names}
    faults = {n: sum(x["seconds_unchanged"] + x["seconds_changed_twice"] for x in runs[n])
              for n in names}

    header = ["figure"]
    for n in names:
        header += [f"{n} median", f"{n} p90"]
    header += ["tolvo / xclock", "tolvo / bare Qt"]
    lines = [
        f"Measured {datetime.datetime.now(datetime.timezone.utc):%Y-%m-%d %H:%M} UTC on "
        f"{os.cpu_count()} cores, load average {load_before} at the start, {load_idle} after "
        f"the idle rounds and {load_after} after the loaded run, "
        f"{elapsed:.0f} s in all.",
        "",
        "| " + " | ".join(header) + " |",
        "|" + "---|" * len(header),
    ]
    lines += ["| " + " | ".join(r) + " |" for r in rows]
    lines += [
        "",
        "Over the whole idle run (%s s each): CPU %s; seconds unchanged or changed twice %s." % (
            "/".join(str(seconds[n]) for n in names),
            ", ".join(f"{n} {cpu60[n]:.4f} %" for n in names),
            ", ".join(f"{n} {faults[n]}" for n in names)),
        f"SaveSettings of the default settings: median {settings['save_us'][0]:.0f} µs, "
        f"p90 {settings['save_us'][1]:.0f} µs; LoadSettings: median "
        f"{settings['load_us'][0]:.0f} µs, p90 {settings['load_us'][1]:.0f} µs "
        f"(200 runs each, folder on {filesystem(config)}). "
        f"A {settings['large_mb']:.0f} MB file of {settings['large_lines']:,} comment lines: "
        f"SaveSettings median {settings['large_save_ms']:.0f} ms, LoadSettings "
        f"{settings['large_load_ms']:.0f} ms, against {settings['large_once_ms']:.0f} ms for "
        f"reading, splitting and replacing it once (5 runs each).",
        "",
        "Code pages per tick by object, median:",
    ]
    lines += [f"- {n}: {pages_by_object(pages[n])}" for n in names]
    t_lag = quantile(lags["tolvo"], 0.5)
    t_p90 = quantile(lags["tolvo"], 0.9)
    t_loaded = quantile(loaded_lags["tolvo"], 0.9)
    start = quantile(startups["tolvo"], 0.5) / quantile(startups["bare Qt"], 0.5)
    rss = quantile([x["rss_kib"] for x in runs["tolvo"]], 0.5) / quantile(
        [x["rss_kib"] for x in runs["bare Qt"]], 0.5)
    wake = quantile(collect("tolvo", "wakeups_per_s"), 0.5)
    x_lag = quantile(lags["xclock"], 0.5)
    x_p90 = quantile(lags["xclock"], 0.9)
    # Ratios against xclock from quiet rounds only: on a busy machine xclock's own
    # cost grows and the ratio flatters the clock. Without a quiet round, the busy
    # ones, said so.
    quiet = [i for i in range(ROUNDS)
             if not runs["tolvo"][i]["busy"] and not runs["xclock"][i]["busy"]]
    rounds_used = quiet or list(range(ROUNDS))
    rounds_said = (f"{len(quiet)} quiet rounds of {ROUNDS}" if quiet else
                   f"busy rounds: none of the {ROUNDS} was quiet (load at most {os.cpu_count()})")

    def pick(n, key):
        return [runs[n][i][key] for i in rounds_used if key in runs[n][i]]

    cpu = quantile(pick("tolvo", "cpu_pct"), 0.5) / quantile(pick("xclock", "cpu_pct"), 0.5)
    # The rounds alternate between the programs: each round's ratio, then their median.
    both_ratio = quantile([(runs["tolvo"][i]["cpu_pct"] + runs["tolvo"][i]["server_cpu_pct"]) /
                           (runs["xclock"][i]["cpu_pct"] + runs["xclock"][i]["server_cpu_pct"])
                           for i in rounds_used if "server_cpu_pct" in runs["tolvo"][i] and
                           "server_cpu_pct" in runs["xclock"][i]], 0.5)
    quiet_together = [p for p in together if not p["tolvo"]["busy"]]
    pairs_used = quiet_together or together
    together_ratios = [p["tolvo"]["cpu_pct"] / p["xclock"]["cpu_pct"] for p in pairs_used
                       if p["xclock"]["cpu_pct"] > 0]
    together_said = (f"{len(quiet_together)} quiet of {TOGETHER}" if quiet_together else
                     f"none of {TOGETHER} quiet")
    pages_tick = quantile([page_count(p) for p in pages["tolvo"]], 0.5)
    asleep = [collect("tolvo", k) for k in ("covered_wakeups_per_s", "minimized_wakeups_per_s")]
    e_lag = quantile(early_lags["tolvo"], 0.5)
    e_p90 = quantile(early_lags["tolvo"], 0.9)
    e_late = sum(1 for v in early_lags["tolvo"] if v > 100)
    e_missed = sum(x.get("early_seconds_unchanged", 0) for x in runs["tolvo"] + early["tolvo"])
    checks = [
        ("lag median <= 5 ms", t_lag <= 5, f"{t_lag:.2f}"),
        ("lag p90 <= 10 ms", t_p90 <= 10, f"{t_p90:.2f}"),
        ("lag median and p90 <= xclock's", t_lag <= x_lag and t_p90 <= x_p90,
         f"{t_lag:.2f} and {t_p90:.2f} against {x_lag:.2f} and {x_p90:.2f}"),
        ("loaded lag p90 <= 20 ms", t_loaded <= 20, f"{t_loaded:.2f}"),
        ("no second skipped or doubled", faults["tolvo"] == 0, str(faults["tolvo"])),
        ("CPU <= 0.05 % over 60 s", cpu60["tolvo"] <= 0.05, f"{cpu60['tolvo']:.4f}"),
        ("CPU median <= xclock's" + ("" if quiet else " (no quiet round)"), cpu <= 1.0,
         f"{cpu:.2f}x"),
        ("client + X server <= 0.8x xclock's, median of the rounds", both_ratio <= 0.8,
         f"{both_ratio:.2f}x"),
        ("code pages per tick <= 85", pages_tick <= 85, f"{pages_tick}"),
        ("no wake-up while covered or minimized", all(v and max(v) == 0 for v in asleep),
         "covered " + "/".join(f"{v:.2f}" for v in asleep[0]) + ", minimized " +
         "/".join(f"{v:.2f}" for v in asleep[1])),
        ("first 5 s lag median and p90 <= xclock's",
         e_lag <= quantile(early_lags["xclock"], 0.5) and
         e_p90 <= quantile(early_lags["xclock"], 0.9),
         f"{e_lag:.2f} and {e_p90:.2f}, {e_late} of {len(early_lags['tolvo'])} over 100 ms, "
         f"{e_missed} seconds unchanged"),
        ("1 wake-up a second", round(wake, 2) == 1.0, f"{wake:.2f}"),
        ("start-up <= 1.1x bare Qt", start <= 1.1, f"{start:.2f}"),
        ("resident memory <= 1.05x bare Qt", rss <= 1.05, f"{rss:.2f}"),
    ]
    lines += [
        "",
        "Load average at the start and end of each idle round (busy: above "
        f"{os.cpu_count()}, one per core): " + "; ".join(
            f"round {i + 1} " + ", ".join(
                f"{n} {runs[n][i]['load'][0]:.2f}-{runs[n][i]['load'][1]:.2f}"
                f"{' busy' if runs[n][i]['busy'] else ''}" for n in names)
            for i in range(ROUNDS)) + ".",
        f"CPU ratios against xclock from {rounds_said}: client {cpu:.2f}x, client + X server "
        f"{both_ratio:.2f}x (medians of the rounds).",
        f"The clock and xclock measured at the same time, side by side ({together_said}): "
        "client CPU " + ", ".join(f"{p['tolvo']['cpu_pct']:.4f} % against "
                                  f"{p['xclock']['cpu_pct']:.4f} %"
                                  f"{' (busy)' if p['tolvo']['busy'] else ''}"
                                  for p in together) +
        f"; ratio median {quantile(together_ratios, 0.5):.2f}x"
        + (f" ({min(together_ratios):.2f}-{max(together_ratios):.2f})" if together_ratios else "")
        + ". The X server's work for each cannot be told apart there.",
        memory_line,
    ]
    checks.append(("owned memory after the dialogs <= 2 MiB above start", memory_ok,
                   f"{(memory['after_kib'] - memory['start_kib']) / 1024:+.2f} MiB"))
    lines += ["", "Targets: " + "; ".join(
        f"{name}: {'met' if ok else 'MISSED'} ({value})" for name, ok, value in checks) + "."]
    with open(os.path.join(build, "bench-results.json"), "w") as f:
        json.dump({"runs": runs, "startups": startups, "loaded": loaded, "early": early,
                   "together": together, "memory": memory,
                   "ticks": ticks,
                   "pages": pages, "settings": settings}, f)
    print("\n".join(lines))


def filesystem(path):
    out = subprocess.run(["df", "--output=fstype", path], stdout=subprocess.PIPE, text=True)
    return out.stdout.split()[-1] if out.returncode == 0 else "?"


def rss_kib(pid):
    with open(f"/proc/{pid}/status") as f:
        for line in f:
            if line.startswith("VmRSS:"):
                return int(line.split()[1])
    return 0


def owned_kib(pid):
    """What the process owns alone: its private dirty pages (heap, images, stacks),
    from smaps_rollup. Resident memory counts the shared libraries' text too."""
    with open(f"/proc/{pid}/smaps_rollup") as f:
        for line in f:
            if line.startswith("Private_Dirty:"):
                return int(line.split()[1])
    return 0


def windows_of(pid):
    """The window manager's windows of a process, as {title: id}."""
    out = subprocess.run(["wmctrl", "-l", "-p"], stdout=subprocess.PIPE, text=True).stdout
    found = {}
    for line in out.splitlines():
        fields = line.split(None, 4)
        if len(fields) > 2 and fields[2] == str(pid):
            found.setdefault(fields[4] if len(fields) > 4 else "", fields[0])
    return found


def wait_for(what, condition, timeout=15.0):
    if not came(condition, timeout):
        sys.exit(f"bench: {what} within {timeout:.0f} s")


def came(condition, timeout):
    deadline = time.monotonic() + timeout
    while not condition():
        if time.monotonic() > deadline:
            return False
        time.sleep(0.05)
    return True


def start_program(command, env, title):
    program = subprocess.Popen(command, env=env, stdout=subprocess.DEVNULL,
                               stderr=subprocess.DEVNULL)
    wait_for(f"no {title} window", lambda: title in windows_of(program.pid))
    return program


def stop_program(program):
    program.terminate()
    program.wait()


DIALOG_ROUNDS = 3   # Options, its font chooser and About, opened and closed through the menu
DIALOG_SETTLE = 40  # seconds after the last dialog closed
OWNED_START = 5     # seconds after the window appears, for the figure at start
OWNED_GROWTH_MIB = 2.0


def open_dialogs(pid, main, rounds):
    """Opens and closes Options, its font chooser and About through the menu, as a
    user does with the keyboard, rounds times."""
    number = str(int(main, 16))

    def menu_item(downs, title):
        # A loaded machine may open the menu after the keys were sent: again, then.
        for _ in range(3):
            subprocess.run(["xdotool", "windowactivate", "--sync", number],
                           stderr=subprocess.DEVNULL)
            subprocess.run(["xdotool", "mousemove", "--window", number, "100", "30", "click",
                            "3"], stderr=subprocess.DEVNULL)
            time.sleep(1)
            subprocess.run(["xdotool", "key"] + ["Down"] * downs + ["Return"],
                           stderr=subprocess.DEVNULL)
            if came(lambda: title in windows_of(pid), 10):
                time.sleep(0.5)
                return
            subprocess.run(["xdotool", "key", "Escape"], stderr=subprocess.DEVNULL)
        sys.exit(f"bench: no {title} dialog from the menu in three tries")

    def shown(title):
        wait_for(f"no {title} dialog", lambda: title in windows_of(pid))
        time.sleep(0.5)

    def closed(title):
        subprocess.run(["xdotool", "key", "Escape"], stderr=subprocess.DEVNULL)
        wait_for(f"the {title} dialog did not close", lambda: title not in windows_of(pid))

    for _ in range(rounds):
        menu_item(1, "Options")
        subprocess.run(["xdotool", "key", "shift+Tab", "space"], stderr=subprocess.DEVNULL)
        shown("Font")
        closed("Font")
        closed("Options")
        menu_item(2, "About")
        closed("About")


def dialog_memory(build, rounds=DIALOG_ROUNDS, settle=DIALOG_SETTLE):
    """The clock's owned memory at start and settle seconds after its dialogs were
    opened and closed, beside the bare Qt window's at start. Returns the lines to
    print and whether the growth stayed within OWNED_GROWTH_MIB."""
    config = tempfile.mkdtemp(prefix="tolvo-memory-")
    env = dict(os.environ, XDG_CONFIG_HOME=config, LANG="C.UTF-8", TZ="UTC")
    programs = peers(build)
    bare = start_program(programs["bare Qt"], env, "Bare Qt clock")
    try:
        time.sleep(OWNED_START)
        bare_start = owned_kib(bare.pid)
    finally:
        stop_program(bare)
    clock = start_program(programs["tolvo"], env, "Tolvo Clock")
    try:
        time.sleep(OWNED_START)
        start = owned_kib(clock.pid)
        open_dialogs(clock.pid, windows_of(clock.pid)["Tolvo Clock"], rounds)
        time.sleep(settle)
        after = owned_kib(clock.pid)
    finally:
        stop_program(clock)
    growth = (after - start) / 1024
    ok = growth <= OWNED_GROWTH_MIB
    line = (f"Owned memory (Private_Dirty): Tolvo Clock {start / 1024:.2f} MiB at start, "
            f"{after / 1024:.2f} MiB {settle} s after Options, its font chooser and About "
            f"were opened and closed {rounds} times ({growth:+.2f} MiB); bare Qt "
            f"{bare_start / 1024:.2f} MiB at start. Target: at most {OWNED_GROWTH_MIB:.0f} MiB "
            f"above the clock's start: {'met' if ok else 'MISSED'}.")
    return line, ok, {"start_kib": start, "after_kib": after, "bare_kib": bare_start}


def soak(build, minutes=10.0, every=3.0):
    config = tempfile.mkdtemp(prefix="tolvo-soak-")
    env = dict(os.environ, XDG_CONFIG_HOME=config, LANG="C.UTF-8", TZ="UTC")
    clock = subprocess.Popen([os.path.join(build, "tolvo")], env=env,
                             stderr=subprocess.DEVNULL)

    def windows():
        out = subprocess.run(["wmctrl", "-l", "-p"], stdout=subprocess.PIPE, text=True).stdout
        return [l.split()[0] for l in out.splitlines()
                if len(l.split()) > 2 and l.split()[2] == str(clock.pid)]

    try:
        window = None
        for _ in range(100):
            if windows():
                window = windows()[0]
                break
            time.sleep(0.1)
        if not window:
            sys.exit("soak: the clock's window did not appear")
        began = time.monotonic()
        samples = []
        opened = 0
        seen = 0
        items = ["Down", "Down Down"]  # "Options...", "About..."
        while time.monotonic() - began < minutes * 60:
            # Right-click the clock, pick a dialog, let it stand, close it.
            subprocess.run(["xdotool", "windowactivate", "--sync", str(int(window, 16))],
                           stderr=subprocess.DEVNULL)
            subprocess.run(["xdotool", "mousemove", "--window", str(int(window, 16)), "100", "30",
                            "click", "3"], stderr=subprocess.DEVNULL)
            time.sleep(0.3)
            subprocess.run(["xdotool", "key"] + items[opened % 2].split() + ["Return"],
                           stderr=subprocess.DEVNULL)
            time.sleep(every / 2)
            seen += len(windows()) > 1
            subprocess.run(["xdotool", "key", "Escape"], stderr=subprocess.DEVNULL)
            opened += 1
            time.sleep(every / 2)
            samples.append((time.monotonic() - began, rss_kib(clock.pid)))
        first = min(samples, key=lambda s: abs(s[0] - 60))
        last = samples[-1]
        print(f"Soak {datetime.datetime.now(datetime.timezone.utc):%Y-%m-%d %H:%M} UTC, "
              f"{os.cpu_count()} cores: {opened} dialogs opened and closed ({seen} seen open) in "
              f"{last[0] / 60:.1f} min; resident memory {first[1] / 1024:.2f} MiB after "
              f"{first[0]:.0f} s, {last[1] / 1024:.2f} MiB at the end: "
              f"{(last[1] - first[1]) / 1024:+.2f} MiB (target: within 1 MiB); "
              f"highest {max(s[1] for s in samples) / 1024:.2f} MiB.")
    finally:
        clock.terminate()
        clock.wait()


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("build")
    parser.add_argument("--soak", action="store_true")
    parser.add_argument("--ticks", action="store_true")
    parser.add_argument("--memory", action="store_true")
    parser.add_argument("--minutes", type=float, default=10.0)
    args = parser.parse_args()
    if args.soak:
        soak(args.build, args.minutes)
    elif args.ticks:
        ticks_only(args.build)
    elif args.memory:
        line, ok, _ = dialog_memory(args.build)
        print(line)
        sys.exit(0 if ok else 1)
    else:
        side_by_side(args.build)


if __name__ == "__main__":
    main()
