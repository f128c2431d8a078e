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


def run(argv, cwd, stdin=None, stdout=None, env=None):
    """Runs argv; returns (seconds, peak RSS in KiB, exit status). The peak comes from
    /usr/bin/time when present (a child of this Python process would count the interpreter's
    pages before its exec), else from wait4."""
    rss_file = None
    if TIME:
        rss_file = os.path.join(cwd, ".rss")
        argv = [TIME, "-f", "%M", "-o", rss_file] + argv
    actions = [
        (os.POSIX_SPAWN_OPEN, 0, stdin or os.devnull, os.O_RDONLY, 0),
        (os.POSIX_SPAWN_OPEN, 1, stdout or os.devnull, os.O_WRONLY | os.O_CREAT | os.O_TRUNC, 0o644),
    ]
    old = os.getcwd()
    os.chdir(cwd)
    try:
        start = time.perf_counter()
        pid = os.posix_spawnp(argv[0], argv, env or os.environ, file_actions=actions)
        _, status, usage = os.wait4(pid, 0)
        elapsed = time.perf_counter() - start
    finally:
        os.chdir(old)
    peak = usage.ru_maxrss
    if rss_file:
        with open(rss_file) as f:
            lines = [l for l in f.read().split("\n") if l.strip()]
        peak = int(lines[-1])
        os.remove(rss_file)
    return elapsed, peak, os.waitstatus_to_exitcode(status)


def sha(path):
    h = hashlib.sha256()
    with open(path, "rb") as f:
        while True:
            block = f.read(8 * MIB)
            if not block:
                break
            h.update(block)
    return h.hexdigest()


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
    args = ap.parse_args()
    d = args.dir
    with open(os.path.join(d, "peer_re.py"), "w") as f:
        f.write(PEER_RE)
    with open(os.path.join(d, "peer_alt.pl"), "w") as f:
        f.write(PEER_PERL)
    have_bbe = subprocess.run(["sh", "-c", "command -v bbe"], capture_output=True).returncode == 0
    c_env = dict(os.environ, LC_ALL="C")

    def ours(table, inp, out, driver_only=False, program=None, driver=None):
        # The largest table cannot be written in a definition file the reader accepts
        # (32766 bytes at most), so it always goes through the driver.
        if args.translator == "program" and not driver_only:
            return dict(argv=[program or args.program, inp, "/D:" + table + ".DEF", "/O:" + out, "/P"], out=out)
        return dict(argv=[driver or args.driver, table + ".PRS", inp, out], out=out)

    def peer(argv, inp, out, env=None):
        return dict(argv=argv, stdin=inp, stdout=out, out=out, env=env)

    sed_t1 = ["sed", "-e", r"s/\t/ /g", "-e", r"s/\r$/<BR>\r/", "-e", "s/OLD/NEW/g", "-e", r"s/\x1a//g"]
    perl_t1 = ["perl", "-pe", r"BEGIN{binmode STDIN;binmode STDOUT} s/\t/ /g; s/\r\n/<BR>\r\n/g; s/OLD/NEW/g; s/\x1a//g"]
    bbe_t1 = ["bbe", "-e", r"s/\x09/ /", "-e", r"s/\x0d\x0a/<BR>\x0d\x0a/", "-e", "s/OLD/NEW/", "-e", r"s/\x1a//"]

    # Each case: label, input, our table, commands {name: spec}, and which outputs must agree.
    cases = []

    def case(key, label, inp, table, peers, expect=None, driver_only=False):
        cmds = {"trelvix": ours(table, inp, key + "_OURS.OUT", driver_only)}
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
                ("sed", peer(sed_t1, "TEXT.DAT", "T1_SED.OUT", c_env)),
                ("perl", peer(perl_t1, "TEXT.DAT", "T1_PERL.OUT", c_env)),
                ("python3 re", peer(["python3", "peer_re.py", "T1.PRS"], "TEXT.DAT", "T1_PY.OUT"))]
    if have_bbe:
        t1_peers.append(("bbe", peer(bbe_t1, "TEXT.DAT", "T1_BBE.OUT")))
    case("T1", "T1 four pairs, text", "TEXT.DAT", "T1", t1_peers)
    case("T1R", "T1 four pairs, random", "RAND.DAT", "T1",
         [("sed", peer(sed_t1, "RAND.DAT", "T1R_SED.OUT", c_env)),
          ("python3 re", peer(["python3", "peer_re.py", "T1.PRS"], "RAND.DAT", "T1R_PY.OUT"))])
    case("T3", "T3 512 words, text", "TEXT.DAT", "T3",
         [("perl alt", peer(["perl", "peer_alt.pl", "T3.PRS"], "TEXT.DAT", "T3_PERL.OUT", c_env)),
          ("python3 re", peer(["python3", "peer_re.py", "T3.PRS"], "TEXT.DAT", "T3_PY.OUT"))])
    case("T4", "T4 512 x 256 random bytes, random", "RAND.DAT", "T4", [], expect="input", driver_only=True)
    case("A1", "A1 41x255 42 and 43, on 41s", "AAAA.DAT", "A1", [], expect="input")
    case("A2", "A2 (XY)^127 Z and Y, on (XY)^n", "XY.DAT", "A2", [], expect="y")

    case("D1", "D1 one frequent start byte, text", "TEXT.DAT", "D1", [], expect="input")
    case("D4", "D4 four frequent start bytes, text", "TEXT.DAT", "D4", [], expect="input")
    case("D16", "D16 sixteen frequent start bytes, text", "TEXT.DAT", "D16", [], expect="input")

    sparse = os.path.join(d, "SPARSE.DAT")
    with open(sparse, "wb") as f:
        f.truncate(args.sparse_gb << 30)
    null_out = os.path.join(d, "NULL.OUT")
    if not os.path.lexists(null_out):
        os.symlink("/dev/null", null_out)

    # Pinned to a few cores: CORES (a list such as 2,3), else the last four this process may use:
    # the translator takes up to four (one reads, copies and writes, three decide blocks), its
    # peers one each.
    allowed = sorted(os.sched_getaffinity(0))
    cores = [int(c) for c in os.environ["CORES"].split(",")] if os.environ.get("CORES") else allowed[-4:]
    os.sched_setaffinity(0, cores)
    print(f"translator benchmark: {args.translator} mode, nproc {os.cpu_count()}, pinned to cores "
          f"{','.join(map(str, cores))}, {args.runs} interleaved rounds (every command of every case "
          f"once a round), medians with min-max")

    # One interleaved run: each round runs every command of every case once, so that a slow
    # moment of the machine touches all figures alike. A slow peer is timed in the first round only.
    for c in cases:
        run(["cat"], d, stdin=os.path.join(d, c["inp"]), stdout=os.devnull)  # into the page cache
    times = {(c["key"], n): [] for c in cases for n in c["cmds"]}
    rss = {k: 0 for k in times}
    status = {k: 0 for k in times}
    digests = {}
    for round_no in range(args.runs):
        for c in cases:
            for name, spec in c["cmds"].items():
                k = (c["key"], name)
                if times[k] and times[k][0] > 20:
                    continue
                out = os.path.join(d, spec["out"])
                if os.path.exists(out):
                    os.remove(out)
                stdin = os.path.join(d, spec["stdin"]) if spec.get("stdin") else None
                stdout = out if spec.get("stdout") else None
                t, m, s = run(spec["argv"], d, stdin=stdin, stdout=stdout, env=spec.get("env"))
                times[k].append(t)
                rss[k] = max(rss[k], m)
                status[k] = status[k] or s
                if round_no == 0:
                    digests[k] = sha(out)
                os.remove(out)

    def med(key, name="trelvix"):
        return statistics.median(times[(key, name)])

    print(f"{'case':40} {'command':11} {'MiB':>6} {'median s':>9} {'min-max s':>15} {'MiB/s':>7} "
          f"{'vs ours':>8} {'RSS MiB':>8}  output")
    results = {}
    for c in cases:
        key = c["key"]
        size = os.path.getsize(os.path.join(d, c["inp"]))
        ours_sha = digests[(key, "trelvix")]
        if c["expect"] == "input":
            want = sha(os.path.join(d, c["inp"]))
        elif c["expect"] == "y":
            with open(os.path.join(d, c["inp"]), "rb") as f:
                want = hashlib.sha256(f.read().replace(b"Y", b"y")).hexdigest()
        else:
            want = None
        results[key] = dict(size=size, rss=rss[(key, "trelvix")])
        for name in c["cmds"]:
            k = (key, name)
            s = digests[k]
            if name == "trelvix":
                verdict = "expected" if want and s == want else ("WRONG" if want else "reference")
            elif name == "baseline":
                verdict = "same" if s == ours_sha else "DIFFERS"
            elif name == "cat":
                verdict = "(copy)" if key not in ("T0E", "T0A", "T0R") else ("same" if s == ours_sha else "DIFFERS")
            else:
                verdict = "same" if s == ours_sha else "DIFFERS"
            if status[k]:
                verdict += f" (exit {status[k]})"
            t = times[k]
            print(f"{c['label'] if name == 'trelvix' else '':40} {name:11} {size / MIB:6.0f} {med(key, name):9.3f} "
                  f"{min(t):7.3f}-{max(t):7.3f} {size / MIB / med(key, name):7.0f} {med(key, name) / med(key):7.2f}x "
                  f"{rss[k] / 1024:8.1f}  {verdict}")

    # The sparse input: memory stays bounded whatever the input size. The first read of a new
    # sparse file fills the page cache slowly, so it is read once untimed.
    run(["cat"], d, stdin=sparse, stdout=os.devnull)
    t, m, s = run(ours("T1", "SPARSE.DAT", "NULL.OUT")["argv"], d)
    print(f"{'sparse input, T1, to /dev/null':40} {'trelvix':11} {(args.sparse_gb << 30) / MIB:6.0f} {t:9.3f} "
          f"{'':15} {(args.sparse_gb << 30) / MIB / t:7.0f} {'':8} {m / 1024:8.1f}  exit {s}")
    os.remove(sparse)

    print()
    print("targets: ratios of medians, with the min-max of the same ratio taken round by round"
          + (" (and the baseline's):" if args.baseline_program else ":"))

    def ratio(num, den, text, ok):
        """num and den are (case, command): the ratio of their times, per round and of the medians;
        with a baseline, the same ratio for it after the verdict."""
        def figures(n, m):
            a, b = times[n], times[m]
            per_round = [x / y for x, y in zip(a, b)]
            spread = f"{min(per_round):.2f}-{max(per_round):.2f}" if len(per_round) > 1 else ""
            return statistics.median(a) / statistics.median(b), spread
        v, spread = figures(num, den)
        verdict = "info" if ok is None else ("met" if ok(v) else "MISSED")
        line = f"  {text:60} {v:6.2f}  {spread:>11}  {verdict:6}"
        if args.baseline_program:
            swap = lambda k: (k[0], "baseline") if k[1] == "trelvix" else k
            bv, bspread = figures(swap(num), swap(den))
            line += f"  baseline {bv:6.2f}  {bspread:>11}"
        print(line)

    for key in ("T0E", "T0A", "T0R"):
        ratio((key, "cat"), (key, "trelvix"), f"{key}: ours / cat throughput (>= 0.5)", lambda v: v >= 0.5)
    peers = [n for n in cases_by_key(cases, "T1")["cmds"] if n not in ("trelvix", "baseline", "cat")]
    fastest = min(peers, key=lambda n: med("T1", n))
    ratio(("T1", fastest), ("T1", "trelvix"), f"T1: ours / fastest peer ({fastest}) throughput (>= 3)",
          lambda v: v >= 3)
    ratio(("T1", "cat"), ("T1", "trelvix"), "T1: ours / cat throughput (>= 0.5, aim 0.6)", lambda v: v >= 0.5)
    ratio(("T3", "trelvix"), ("T1", "trelvix"), "T3: time / T1 time (<= 1.3, lower is better)", lambda v: v <= 1.3)
    ratio(("D4", "trelvix"), ("D16", "trelvix"), "D4: time / D16 time (<= 1, lower is better)", lambda v: v <= 1)
    ratio(("D4", "trelvix"), ("D1", "trelvix"), "D4: time / D1 time (no target)", None)
    ratio(("D16", "trelvix"), ("D1", "trelvix"), "D16: time / D1 time (no target)", None)
    a1 = (results["A1"]["size"] / med("A1")) / (results["T1"]["size"] / med("T1"))
    print(f"  {'A1: throughput / T1 throughput (>= 0.25)':60} {a1:6.2f}  {'':>11}  {'met' if a1 >= 0.25 else 'MISSED'}")
    a2 = (results["A2"]["size"] / med("A2")) / (results["T1"]["size"] / med("T1"))
    print(f"  {'A2: throughput / T1 throughput (no target)':60} {a2:6.2f}  {'':>11}  info")
    worst = max(max(x["rss"] for x in results.values()), m) / 1024
    print(f"  {'peak RSS of ours over every case, MiB (< 16)':60} {worst:6.1f}  {'':>11}  "
          f"{'met' if worst < 16 else 'MISSED'}")
    print(f"  semantics: sed and perl (T1) substitute one pair after another; the result is the same "
          f"here because no replacement contains a from-sequence and no from-sequences overlap.")
    print(f"  perl alt and python3 re try the alternatives in table order, leftmost first: the "
          f"translator's own rule. bbe substitutes one pair after another within its blocks.")


def cases_by_key(cases, key):
    return next(c for c in cases if c["key"] == key)


if __name__ == "__main__":
    sys.exit(main())
