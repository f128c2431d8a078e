#!/usr/bin/env python3
"""Runs the translator cases of bench/translate.sh beside their peers and prints the table.
Each command runs with its input and output in the data directory; peak resident memory comes
from wait4's rusage of the command itself."""

import argparse
import hashlib
import os
import statistics
import subprocess
import sys
import time

MIB = 1 << 20

PEER_RE = r'''
import re, sys
pairs = []
for line in open(sys.argv[1]):
    parts = line.rstrip("\n").split(" ")
    if parts[0]:
        pairs.append((bytes.fromhex(parts[0]), bytes.fromhex(parts[1]) if len(parts) > 1 else b""))
# Table order (ascending bytes, a prefix first); the first alternative that matches wins,
# leftmost first: the translator's rule.
pairs.sort(key=lambda p: p[0])
to = {}
for f, t in pairs:
    to.setdefault(f, t)
rx = re.compile(b"|".join(re.escape(f) for f, _ in pairs))
data = sys.stdin.buffer.read()
sys.stdout.buffer.write(rx.sub(lambda m: to[m.group()], data))
'''

PEER_PERL = r'''
use strict; use warnings;
open(my $p, "<", $ARGV[0]) or die; my (@from, %to);
while (my $l = <$p>) { chomp $l; my ($f, $t) = split / /, $l, -1; next unless length $f;
  $f = pack("H*", $f); $t = pack("H*", $t // ""); next if exists $to{$f}; push @from, $f; $to{$f} = $t; }
@from = sort @from;  # byte order, a prefix first: the first alternative wins, leftmost first
my $rx = join "|", map { quotemeta } @from; $rx = qr/($rx)/;
binmode STDIN; binmode STDOUT;
while (my $line = <STDIN>) { $line =~ s/$rx/$to{$1}/g; print $line; }
'''


TIME = "/usr/bin/time" if os.access("/usr/bin/time", os.X_OK) else None


def run(argv, cwd, stdin=None, stdout=None, env=None, cores=None):
    """Runs argv pinned to `cores`; returns (seconds, CPU seconds of every thread, peak RSS in
    KiB, exit status). CPU time is wait4's, user and system, of the command and what it waited
    for; the peak comes from /usr/bin/time when present (a child of this Python process would
    count the interpreter's pages before its exec), else from wait4."""
    stats_file = None
    if TIME:
        stats_file = os.path.join(cwd, ".stats")
        argv = [TIME, "-f", "%M", "-o", stats_file] + argv
    actions = [
        (os.POSIX_SPAWN_OPEN, 0, stdin or os.devnull, os.O_RDONLY, 0),
        (os.POSIX_SPAWN_OPEN, 1, stdout or os.devnull, os.O_WRONLY | os.O_CREAT | os.O_TRUNC, 0o644),
    ]
    old = os.getcwd()
    os.chdir(cwd)
    previous = os.sched_getaffinity(0)
    try:
        if cores:
            os.sched_setaffinity(0, cores)  # the child inherits it
        start = time.perf_counter()
        pid = os.posix_spawnp(argv[0], argv, env or os.environ, file_actions=actions)
        _, status, usage = os.wait4(pid, 0)
        elapsed = time.perf_counter() - start
    finally:
        os.sched_setaffinity(0, previous)
        os.chdir(old)
    peak = usage.ru_maxrss
    cpu = usage.ru_utime + usage.ru_stime
    if stats_file:
        with open(stats_file) as f:
            lines = [l for l in f.read().split("\n") if l.strip()]
        peak = int(lines[-1])
        os.remove(stats_file)
    return elapsed, cpu, peak, os.waitstatus_to_exitcode(status)


def sha(path):
    h = hashlib.sha256()
    with open(path, "rb") as f:
        while True:
            block = f.read(8 * MIB)
            if not block:
                break
            h.update(block)
    return h.hexdigest()


def parse_cores(text):
    """'2-5' or '2,3' as a list of processors."""
    out = []
    for part in text.split(","):
        if "-" in part:
            a, b = part.split("-")
            out.extend(range(int(a), int(b) + 1))
        elif part:
            out.append(int(part))
    return out


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--dir", required=True)
    ap.add_argument("--runs", type=int, default=3)
    ap.add_argument("--sparse-gb", type=int, default=8)
    ap.add_argument("--translator", choices=["program", "driver"], required=True)
    ap.add_argument("--program", required=True)
    ap.add_argument("--driver", required=True)
    ap.add_argument("--baseline-program")
    ap.add_argument("--baseline-driver")
    ap.add_argument("--core-sets", default="2 2,3 2-5",
                    help="the core sets, blank-separated, each a taskset list: one, two and four cores")
    ap.add_argument("--cases", default="",
                    help="only these cases (blank-separated keys, e.g. 'T1 T3 A2'); the figures of the others are left out")
    ap.add_argument("--no-slow-peers", action="store_true", help="leave out sed, perl, python3 and bbe")
    args = ap.parse_args()
    d = args.dir
    with open(os.path.join(d, "peer_re.py"), "w") as f:
        f.write(PEER_RE)
    with open(os.path.join(d, "peer_alt.pl"), "w") as f:
        f.write(PEER_PERL)
    have_bbe = subprocess.run(["sh", "-c", "command -v bbe"], capture_output=True).returncode == 0
    have_iconv = subprocess.run(["sh", "-c", "printf A | iconv -f CP037 -t LATIN1"],
                                capture_output=True).returncode == 0
    c_env = dict(os.environ, LC_ALL="C")
    one_thread_env = dict(os.environ, TRELVIX_THREADS="1")
    core_sets = [parse_cores(c) for c in args.core_sets.split()]
    set_names = [str(len(c)) for c in core_sets]

    def ours(table, inp, out, driver_only=False, program=None, driver=None, env=None):
        # The largest table cannot be written in a definition file the reader accepts
        # (32766 bytes at most), so it always goes through the driver.
        if args.translator == "program" and not driver_only:
            return dict(argv=[program or args.program, inp, "/D:" + table + ".DEF", "/O:" + out, "/P"], out=out,
                        env=env)
        return dict(argv=[driver or args.driver, table + ".PRS", inp, out], out=out, env=env)

    def peer(argv, inp, out, env=None, slow=False):
        # A slow peer runs on the first core set only: it uses one core whatever it may use.
        return dict(argv=argv, stdin=inp, stdout=out, out=out, env=env, slow=slow)

    sed_t1 = ["sed", "-e", r"s/\t/ /g", "-e", r"s/\r$/<BR>\r/", "-e", "s/OLD/NEW/g", "-e", r"s/\x1a//g"]
    perl_t1 = ["perl", "-pe", r"BEGIN{binmode STDIN;binmode STDOUT} s/\t/ /g; s/\r\n/<BR>\r\n/g; s/OLD/NEW/g; s/\x1a//g"]
    bbe_t1 = ["bbe", "-e", r"s/\x09/ /", "-e", r"s/\x0d\x0a/<BR>\x0d\x0a/", "-e", "s/OLD/NEW/", "-e", r"s/\x1a//"]
    cp037 = bytes(range(256)).decode("cp037").encode("latin-1")
    tr_cp037 = ["tr", "\\000-\\377", "".join("\\%03o" % b for b in cp037)]
    sed_b1 = ["sed", "-e", r"s/\t/    /g", "-e", r"s/\r//g", "-e", r"s/\x1a//g", "-e", "s/e/ee/g", "-e", "s/t/T/g"]
    perl_b1 = ["perl", "-pe", r"BEGIN{binmode STDIN;binmode STDOUT} s/\t/    /g; s/\r//g; s/\x1a//g; s/e/ee/g; s/t/T/g"]

    # Each case: label, input, our table, commands {name: spec}, and which outputs must agree.
    # Ours runs as the program chooses its threads ("trelvix") and on one thread ("1 thread"),
    # beside the baseline, on every core set.
    cases = []

    wanted = set(args.cases.split())

    def case(key, label, inp, table, peers, expect=None, driver_only=False):
        if wanted and key not in wanted:
            return
        if args.no_slow_peers:
            peers = [(name, spec) for name, spec in peers if not spec.get("slow")]
        cmds = {"trelvix": ours(table, inp, key + "_OURS.OUT", driver_only)}
        cmds["1 thread"] = ours(table, inp, key + "_ONE.OUT", driver_only, env=one_thread_env)
        if args.baseline_program:
            cmds["baseline"] = ours(table, inp, key + "_BASE.OUT", driver_only, args.baseline_program,
                                    args.baseline_driver)
        if driver_only and args.translator == "program":
            label += " (driver)"
        for name, spec in peers:
            cmds[name] = spec
        cases.append(dict(key=key, label=label, inp=inp, cmds=cmds, expect=expect))

    case("T0E", "T0 empty table, text", "TEXT.DAT", "T0EMPTY",
         [("cat", peer(["cat"], "TEXT.DAT", "T0E_CAT.OUT"))], expect="input")
    case("T0A", "T0 start bytes absent, text", "TEXT.DAT", "T0ABSENT",
         [("cat", peer(["cat"], "TEXT.DAT", "T0A_CAT.OUT"))], expect="input")
    case("T0R", "T0 empty table, random", "RAND.DAT", "T0EMPTY",
         [("cat", peer(["cat"], "RAND.DAT", "T0R_CAT.OUT"))], expect="input")
    t1_peers = [("cat", peer(["cat"], "TEXT.DAT", "T1_CAT.OUT")),
                ("dd", dict(argv=["dd", "if=TEXT.DAT", "of=T1_DD.OUT", "bs=1M", "status=none"], out="T1_DD.OUT")),
                ("sed", peer(sed_t1, "TEXT.DAT", "T1_SED.OUT", c_env, slow=True)),
                ("perl", peer(perl_t1, "TEXT.DAT", "T1_PERL.OUT", c_env, slow=True)),
                ("python3 re", peer(["python3", "peer_re.py", "T1.PRS"], "TEXT.DAT", "T1_PY.OUT", slow=True))]
    if have_bbe:
        t1_peers.append(("bbe", peer(bbe_t1, "TEXT.DAT", "T1_BBE.OUT", slow=True)))
    case("T1", "T1 four pairs, text", "TEXT.DAT", "T1", t1_peers)
    case("T1R", "T1 four pairs, random", "RAND.DAT", "T1",
         [("sed", peer(sed_t1, "RAND.DAT", "T1R_SED.OUT", c_env, slow=True))])
    case("T3", "T3 512 words, text", "TEXT.DAT", "T3",
         [("perl alt", peer(["perl", "peer_alt.pl", "T3.PRS"], "TEXT.DAT", "T3_PERL.OUT", c_env, slow=True))])
    cp_peers = [("tr", peer(tr_cp037, "EBCDIC.DAT", "CP_TR.OUT", c_env))]
    if have_iconv:
        cp_peers.append(("iconv", peer(["iconv", "-f", "CP037", "-t", "LATIN1"], "EBCDIC.DAT", "CP_ICONV.OUT")))
    case("CP", "CP037 code page to Latin-1, EBCDIC text", "EBCDIC.DAT", "CP037", cp_peers)
    case("B1", "B1 one-byte pairs, widened and deleted", "TEXT.DAT", "B1",
         [("sed", peer(sed_b1, "TEXT.DAT", "B1_SED.OUT", c_env, slow=True)),
          ("perl", peer(perl_b1, "TEXT.DAT", "B1_PERL.OUT", c_env, slow=True))])
    case("T4", "T4 512 x 256 random bytes, random", "RAND.DAT", "T4", [], expect="input", driver_only=True)
    case("A1", "A1 41x255 42 and 43, on 41s", "AAAA.DAT", "A1", [], expect="input")
    case("A2", "A2 (XY)^127 Z and Y, on (XY)^n", "XY.DAT", "A2", [], expect="y")
    case("D1", "D1 one frequent start byte, text", "TEXT.DAT", "D1", [], expect="input")
    case("D4", "D4 four frequent start bytes, text", "TEXT.DAT", "D4", [], expect="input")
    case("D16", "D16 sixteen frequent start bytes, text", "TEXT.DAT", "D16", [], expect="input")
    case("W4", "W4 128 words behind four letters, text", "TEXT.DAT", "W4", [])
    case("W16", "W16 128 words behind sixteen letters", "TEXT.DAT", "W16", [])

    sparse = os.path.join(d, "SPARSE.DAT")
    with open(sparse, "wb") as f:
        f.truncate(args.sparse_gb << 30)
    null_out = os.path.join(d, "NULL.OUT")
    if not os.path.lexists(null_out):
        os.symlink("/dev/null", null_out)

    print(f"translator benchmark: {args.translator} mode, nproc {os.cpu_count()}, core sets "
          f"{' / '.join(args.core_sets.split())} ({' / '.join(set_names)} cores), {args.runs} interleaved rounds "
          f"(every command of every case on every core set once a round), medians with min-max; CPU is user + "
          f"system of every thread")

    # One interleaved run: each round runs every command of every case on every core set once,
    # so that a slow moment of the machine touches all figures alike. The slow peers (their
    # figures are for comparison only), and any command that took more than 20 s, are timed in
    # the first round only.
    for c in cases:
        run(["cat"], d, stdin=os.path.join(d, c["inp"]), stdout=os.devnull)  # into the page cache
    keys = [(c["key"], n, s) for c in cases for n, spec in c["cmds"].items() for s in set_names
            if not (spec.get("slow") and s != set_names[0])]
    times = {k: [] for k in keys}
    cpus = {k: [] for k in keys}
    rss = {k: 0 for k in keys}
    status = {k: 0 for k in keys}
    digests = {}
    for round_no in range(args.runs):
        for c in cases:
            # Each round starts a case's commands at another one: the first command after another
            # case's outputs were removed is often slower (the page cache's bookkeeping), and it
            # should not always be the same.
            names = list(c["cmds"].items())
            shift = round_no % len(names)
            names = names[shift:] + names[:shift]
            for cores, set_name in zip(core_sets, set_names):
                for name, spec in names:
                    k = (c["key"], name, set_name)
                    if k not in times or (times[k] and (spec.get("slow") or times[k][0] > 20)):
                        continue
                    out = os.path.join(d, spec["out"])
                    if os.path.exists(out):
                        os.remove(out)
                    stdin = os.path.join(d, spec["stdin"]) if spec.get("stdin") else None
                    stdout = out if spec.get("stdout") else None
                    t, cpu, m, st = run(spec["argv"], d, stdin=stdin, stdout=stdout, env=spec.get("env"),
                                        cores=cores)
                    times[k].append(t)
                    cpus[k].append(cpu)
                    rss[k] = max(rss[k], m)
                    status[k] = status[k] or st
                    if round_no == 0:
                        digests[k] = sha(out)
                    os.remove(out)

    def med(key, name="trelvix", cores=None):
        return statistics.median(times[(key, name, cores or set_names[0])])

    def med_cpu(key, name="trelvix", cores=None):
        return statistics.median(cpus[(key, name, cores or set_names[0])])

    print(f"{'case':40} {'command':11} {'cores':>5} {'MiB':>5} {'median s':>9} {'min-max s':>15} {'CPU s':>7} "
          f"{'MiB/s':>7} {'vs ours':>8} {'RSS MiB':>8}  output")
    results = {}
    for c in cases:
        key = c["key"]
        size = os.path.getsize(os.path.join(d, c["inp"]))
        ours_sha = digests[(key, "trelvix", set_names[0])]
        if c["expect"] == "input":
            want = sha(os.path.join(d, c["inp"]))
        elif c["expect"] == "y":
            with open(os.path.join(d, c["inp"]), "rb") as f:
                want = hashlib.sha256(f.read().replace(b"Y", b"y")).hexdigest()
        else:
            want = None
        results[key] = dict(size=size)
        first_line = True
        for name in c["cmds"]:
            for set_name in set_names:
                k = (key, name, set_name)
                if k not in times:
                    continue
                s = digests[k]
                if name == "trelvix" and set_name == set_names[0]:
                    verdict = "expected" if want and s == want else ("WRONG" if want else "reference")
                elif name in ("cat", "dd") and key not in ("T0E", "T0A", "T0R"):
                    verdict = "(copy)"
                else:
                    verdict = "same" if s == ours_sha else "DIFFERS"
                if status[k]:
                    verdict += f" (exit {status[k]})"
                t = times[k]
                label = c["label"] if first_line else ""
                first_line = False
                ours_med = med(key, "trelvix", set_name)
                print(f"{label:40} {name:11} {set_name:>5} {size / MIB:5.0f} {statistics.median(t):9.3f} "
                      f"{min(t):7.3f}-{max(t):7.3f} {statistics.median(cpus[k]):7.3f} "
                      f"{size / MIB / statistics.median(t):7.0f} {statistics.median(t) / ours_med:7.2f}x "
                      f"{rss[k] / 1024:8.1f}  {verdict}")
                if verdict.startswith(("WRONG", "DIFFERS")) or status[k]:
                    results.setdefault("wrong", []).append(f"{key} {name} {set_name}")

    # The sparse input: memory stays bounded whatever the input size. The first read of a new
    # sparse file fills the page cache slowly, so it is read once untimed.
    run(["cat"], d, stdin=sparse, stdout=os.devnull)
    t, cpu, m, st = run(ours("T1", "SPARSE.DAT", "NULL.OUT")["argv"], d, cores=core_sets[-1])
    print(f"{'sparse input, T1, to /dev/null':40} {'trelvix':11} {set_names[-1]:>5} "
          f"{(args.sparse_gb << 30) / MIB:5.0f} {t:9.3f} {'':15} {cpu:7.3f} {(args.sparse_gb << 30) / MIB / t:7.0f} "
          f"{'':8} {m / 1024:8.1f}  exit {st}")
    os.remove(sparse)

    print()
    print("targets: ratios of medians, with the min-max of the same ratio taken round by round"
          + (" (and the baseline's):" if args.baseline_program else ":"))
    missed = []

    def ratio(num, den, text, ok, invert=False):
        """num and den are (case, command, cores): the ratio of their times (throughputs when the
        sizes differ are the caller's), per round and of the medians; with a baseline, the same
        ratio for it after the verdict."""
        if num not in times or den not in times:
            return  # a case left out
        def figures(n, m):
            a, b = times[n], times[m]
            per_round = [x / y for x, y in zip(a, b)]
            spread = f"{min(per_round):.2f}-{max(per_round):.2f}" if len(per_round) > 1 else ""
            return statistics.median(a) / statistics.median(b), spread
        v, spread = figures(num, den)
        verdict = "info" if ok is None else ("met" if ok(v) else "MISSED")
        if verdict == "MISSED":
            missed.append(text)
        line = f"  {text:66} {v:6.2f}  {spread:>11}  {verdict:6}"
        swap = lambda k: (k[0], "baseline", k[2]) if k[1] in ("trelvix", "1 thread") else k
        if args.baseline_program and swap(num) in times and swap(den) in times and swap(num) != swap(den):
            bv, bspread = figures(swap(num), swap(den))
            line += f"  baseline {bv:6.2f}  {bspread:>11}"
        print(line)

    def throughput_ratio(a, b, text, ok):
        """Throughput of (case, command, cores) a over that of b."""
        if a not in times or b not in times:
            return  # a case left out
        v = (results[a[0]]["size"] / statistics.median(times[a])) / (results[b[0]]["size"] / statistics.median(times[b]))
        verdict = "info" if ok is None else ("met" if ok(v) else "MISSED")
        if verdict == "MISSED":
            missed.append(text)
        line = f"  {text:66} {v:6.2f}  {'':>11}  {verdict:6}"
        if args.baseline_program:
            bv = (results[a[0]]["size"] / statistics.median(times[(a[0], "baseline", a[2])])) / \
                 (results[b[0]]["size"] / statistics.median(times[(b[0], "baseline", b[2])]))
            line += f"  baseline {bv:6.2f}"
        print(line)

    one = set_names[0]
    print(" 1. one-byte tables through the byte map")
    for s in set_names:
        ratio(("CP", "tr", s), ("CP", "trelvix", s), f"CP037, {s} cores: ours / tr throughput (>= 1, aim 2)",
              lambda v: v >= 1)
    if have_iconv:
        for s in set_names:
            ratio(("CP", "iconv", s), ("CP", "trelvix", s), f"CP037, {s} cores: ours / iconv throughput", None)
    print(" 2. one core")
    ratio(("T1", "dd", one), ("T1", "trelvix", one), "T1: ours / dd bs=1M throughput (>= 0.6, aim 0.75)",
          lambda v: v >= 0.6)
    ratio(("T1", "cat", one), ("T1", "trelvix", one), "T1: ours / cat throughput", None)
    t1_peers_run = [n for c in cases if c["key"] == "T1" for n in c["cmds"]
                    if n not in ("trelvix", "1 thread", "baseline", "cat", "dd")]
    for n in t1_peers_run:
        ratio(("T1", n, one), ("T1", "trelvix", one), f"T1: ours / {n} throughput", None)
    ratio(("T3", "trelvix", one), ("T1", "trelvix", one), "T3: time / T1 time (<= 1.5, aim 1.3)", lambda v: v <= 1.5)
    throughput_ratio(("A2", "trelvix", one), ("T1", "trelvix", one), "A2: throughput / T1 throughput (>= 0.25)",
                     lambda v: v >= 0.25)
    throughput_ratio(("A1", "trelvix", one), ("T1", "trelvix", one), "A1: throughput / T1 throughput (>= 0.25)",
                     lambda v: v >= 0.25)
    ratio(("D4", "trelvix", one), ("D16", "trelvix", one), "D4: time / D16 time (<= 1: no step up)",
          lambda v: v <= 1.05)
    ratio(("W4", "trelvix", one), ("W16", "trelvix", one), "W4: time / W16 time (<= 1: no step up)",
          lambda v: v <= 1.05)
    if args.baseline_program:
        for key in ("D4", "D16", "W4", "W16"):
            ratio((key, "trelvix", one), (key, "baseline", one), f"{key}: time / baseline time (<= 1: no step up)",
                  lambda v: v <= 1.05)
    print(" 3. threads only where they pay (ours beside ours on one thread, same cores). Where ours took no")
    print("    threads (CPU no more than 1.1 times wall time) the two runs are the same code, and their")
    print("    difference is the machine's noise: shown, not judged")
    present = {c["key"] for c in cases}
    cheap = [k for k in ("T0E", "T0A", "T0R", "T1", "T1R", "CP", "B1") if k in present]

    def threaded(key, s):
        return med_cpu(key, "trelvix", s) > 1.1 * med(key, "trelvix", s)

    for s in set_names[1:]:
        taken = [c["key"] for c in cases if threaded(c["key"], s)]
        print(f"  {s} cores: threads taken on {', '.join(taken) if taken else 'no case'}")
        for judged, label in ((True, "threads taken"), (False, "no threads")):
            keys = [c["key"] for c in cases if threaded(c["key"], s) == judged]
            if not keys:
                continue
            worst = max((med(k, "trelvix", s) / med(k, "1 thread", s), k) for k in keys)
            best = min((med(k, "trelvix", s) / med(k, "1 thread", s), k) for k in keys)
            text = f"{s} cores, {label}: wall / one thread's wall, worst ({worst[1]})" + (" (<= 1)" if judged else "")
            verdict = ("met" if worst[0] <= 1.05 else "MISSED") if judged else "info"
            if verdict == "MISSED":
                missed.append(text)
            print(f"  {text:66} {worst[0]:6.2f}  {'':>11}  {verdict}")
            print(f"  {f'{s} cores, {label}: wall / one thread, best ({best[1]})':66} {best[0]:6.2f}  {'':>11}  info")
        cheap_taken = [k for k in cheap if threaded(k, s)]
        worst_cpu = max(((med_cpu(k, "trelvix", s) / max(med_cpu(k, "1 thread", s), 1e-3), k) for k in cheap),
                        default=(0.0, "none"))
        text = f"{s} cores: cheap tables on threads (CPU <= 1.15 x one thread's)"
        verdict = "MISSED" if any(med_cpu(k, "trelvix", s) > 1.15 * med_cpu(k, "1 thread", s) for k in cheap_taken) \
            else "met"
        if verdict == "MISSED":
            missed.append(text)
        print(f"  {text:66} {len(cheap_taken):6d}  {'':>11}  {verdict}   (CPU ratio, worst: {worst_cpu[1]} "
              f"{worst_cpu[0]:.2f})")
        if args.baseline_program:
            for key in ("T1", "T3", "A2", "T4"):
                if key not in present:
                    continue
                ratio((key, "trelvix", s), (key, "baseline", s), f"{key}, {s} cores: time / baseline time", None)
                cpu_ratio = med_cpu(key, "trelvix", s) / med_cpu(key, "baseline", s)
                print(f"  {f'{key}, {s} cores: CPU / baseline CPU':66} {cpu_ratio:6.2f}  {'':>11}  info")
    peak = max(max(rss[k] for k in rss if k[1] in ("trelvix", "1 thread")), m) / 1024
    worst_key = max((rss[k], k) for k in rss if k[1] in ("trelvix", "1 thread"))[1]
    text = f"peak RSS of ours, every case and core set ({worst_key[0]}, {worst_key[2]} cores), MiB (< 16)"
    print(f"  {text:66} {peak:6.1f}  {'':>11}  {'met' if peak < 16 else 'MISSED'}")
    if peak >= 16:
        missed.append(text)
    if args.baseline_program:
        base_peak = max(rss[k] for k in rss if k[1] == "baseline") / 1024
        print(f"  {'peak RSS of the baseline, MiB':66} {base_peak:6.1f}  {'':>11}  info")
    for key in ("T0E", "T0A", "T0R"):
        ratio((key, "cat", one), (key, "trelvix", one), f"{key}: ours / cat throughput (>= 0.5)", lambda v: v >= 0.5)
    print(f"  semantics: sed and perl (T1, B1) substitute one pair after another; the result is the same "
          f"here because no replacement contains a from-sequence and no from-sequences overlap.")
    print(f"  perl alt and python3 re try the alternatives in table order, leftmost first: the "
          f"translator's own rule. bbe substitutes one pair after another within its blocks.")
    if results.get("wrong"):
        print("WRONG OUTPUT: " + ", ".join(results["wrong"]))
        return 1
    if missed:
        print(f"{len(missed)} target(s) missed")
        return 1
    print("every target met")
    return 0


def cases_by_key(cases, key):
    return next(c for c in cases if c["key"] == key)


if __name__ == "__main__":
    sys.exit(main())
