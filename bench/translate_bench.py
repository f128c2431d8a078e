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
    args = ap.parse_args()
    d = args.dir
    with open(os.path.join(d, "peer_re.py"), "w") as f:
        f.write(PEER_RE)
    with open(os.path.join(d, "peer_alt.pl"), "w") as f:
        f.write(PEER_PERL)
    have_bbe = subprocess.run(["sh", "-c", "command -v bbe"], capture_output=True).returncode == 0
    c_env = dict(os.environ, LC_ALL="C")

    def ours(table, inp, out, driver_only=False):
        # The largest table cannot be written in a definition file the reader accepts
        # (32766 bytes at most), so it always goes through the driver.
        if args.translator == "program" and not driver_only:
            return dict(argv=[args.program, inp, "/D:" + table + ".DEF", "/O:" + out, "/P"], out=out)
        return dict(argv=[args.driver, table + ".PRS", inp, out], out=out)

    def peer(argv, inp, out, env=None):
        return dict(argv=argv, stdin=inp, stdout=out, out=out, env=env)

    sed_t1 = ["sed", "-e", r"s/\t/ /g", "-e", r"s/\r$/<BR>\r/", "-e", "s/OLD/NEW/g", "-e", r"s/\x1a//g"]
    perl_t1 = ["perl", "-pe", r"BEGIN{binmode STDIN;binmode STDOUT} s/\t/ /g; s/\r\n/<BR>\r\n/g; s/OLD/NEW/g; s/\x1a//g"]
    bbe_t1 = ["bbe", "-e", r"s/\x09/ /", "-e", r"s/\x0d\x0a/<BR>\x0d\x0a/", "-e", "s/OLD/NEW/", "-e", r"s/\x1a//"]

    # Each case: label, input, our table, commands {name: spec}, and which outputs must agree.
    cases = []

    def case(key, label, inp, table, peers, expect=None, driver_only=False):
        cmds = {"trelvix": ours(table, inp, key + "_OURS.OUT", driver_only)}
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

    sparse = os.path.join(d, "SPARSE.DAT")
    with open(sparse, "wb") as f:
        f.truncate(args.sparse_gb << 30)
    null_out = os.path.join(d, "NULL.OUT")
    if not os.path.lexists(null_out):
        os.symlink("/dev/null", null_out)

    nproc = os.cpu_count()
    print(f"translator benchmark: {args.translator} mode, nproc {nproc}, {args.runs} runs, medians")
    print(f"{'case':36} {'command':11} {'MiB':>6} {'median s':>9} {'MiB/s':>8} {'vs ours':>8} {'peak RSS MiB':>12}  output")
    results = {}
    for c in cases:
        size = os.path.getsize(os.path.join(d, c["inp"]))
        run(["cat"], d, stdin=os.path.join(d, c["inp"]), stdout=os.devnull)  # into the page cache
        times = {name: [] for name in c["cmds"]}
        rss = {name: 0 for name in c["cmds"]}
        status = {name: 0 for name in c["cmds"]}
        for _ in range(args.runs):
            for name, spec in c["cmds"].items():
                if times[name] and times[name][0] > 20:
                    continue  # a slow peer is timed once
                out = os.path.join(d, spec["out"])
                if os.path.exists(out):
                    os.remove(out)
                stdin = os.path.join(d, spec["stdin"]) if spec.get("stdin") else None
                stdout = out if spec.get("stdout") else None
                t, m, s = run(spec["argv"], d, stdin=stdin, stdout=stdout, env=spec.get("env"))
                times[name].append(t)
                rss[name] = max(rss[name], m)
                status[name] = status[name] or s
        ours_sha = sha(os.path.join(d, c["cmds"]["trelvix"]["out"]))
        if c["expect"] == "input":
            want = sha(os.path.join(d, c["inp"]))
        elif c["expect"] == "y":
            with open(os.path.join(d, c["inp"]), "rb") as f:
                want = hashlib.sha256(f.read().replace(b"Y", b"y")).hexdigest()
        else:
            want = None
        med = {name: statistics.median(v) for name, v in times.items()}
        results[c["key"]] = dict(size=size, med=med, rss=rss)
        for name, spec in c["cmds"].items():
            s = sha(os.path.join(d, spec["out"]))
            if name == "trelvix":
                verdict = "expected" if want and s == want else ("WRONG" if want else "reference")
            elif name == "cat":
                verdict = "(copy)" if c["key"] != "T0E" and c["key"] != "T0A" and c["key"] != "T0R" else \
                    ("same" if s == ours_sha else "DIFFERS")
            else:
                verdict = "same" if s == ours_sha else "DIFFERS"
            if status[name]:
                verdict += f" (exit {status[name]})"
            ratio = med[name] / med["trelvix"]
            print(f"{c['label'] if name == 'trelvix' else '':36} {name:11} {size / MIB:6.0f} {med[name]:9.3f} "
                  f"{size / MIB / med[name]:8.0f} {ratio:7.2f}x {rss[name] / 1024:12.1f}  {verdict}")
        for name in c["cmds"]:
            os.remove(os.path.join(d, c["cmds"][name]["out"]))

    # The sparse input: memory stays bounded whatever the input size. The first read of a new
    # sparse file fills the page cache slowly, so it is read once untimed.
    run(["cat"], d, stdin=sparse, stdout=os.devnull)
    t, m, s = run(ours("T1", "SPARSE.DAT", "NULL.OUT")["argv"], d)
    print(f"{'sparse input, T1, to /dev/null':36} {'trelvix':11} {(args.sparse_gb << 30) / MIB:6.0f} {t:9.3f} "
          f"{(args.sparse_gb << 30) / MIB / t:8.0f} {'':8} {m / 1024:12.1f}  exit {s}")
    os.remove(sparse)

    r = results

    def thr(key, name="trelvix"):
        return r[key]["size"] / r[key]["med"][name]

    print()
    print("targets (throughput ratios; higher is better unless said):")

    def target(text, value, ok):
        verdict = "info" if ok is None else ("met" if ok else "MISSED")
        print(f"  {text:58} {value:8.2f}  {verdict}")

    for key in ("T0E", "T0A", "T0R"):
        v = r[key]["med"]["cat"] / r[key]["med"]["trelvix"]
        target(f"{key}: ours / cat (>= 0.5)", v, v >= 0.5)
    peers = [n for n in r["T1"]["med"] if n not in ("trelvix", "cat")]
    fastest = min(peers, key=lambda n: r["T1"]["med"][n])
    v = r["T1"]["med"][fastest] / r["T1"]["med"]["trelvix"]
    target(f"T1: ours / fastest peer ({fastest}) (>= 3)", v, v >= 3)
    v = r["T1"]["med"]["cat"] / r["T1"]["med"]["trelvix"]
    target("T1: ours / cat (>= 0.3)", v, v >= 0.3)
    v = r["T3"]["med"]["trelvix"] / r["T1"]["med"]["trelvix"]
    target("T3: time / T1 time (<= 2, lower is better)", v, v <= 2)
    v = thr("A1") / thr("T1")
    target("A1: throughput / T1 throughput (>= 0.25)", v, v >= 0.25)
    v = thr("A2") / thr("T1")
    target("A2: throughput / T1 throughput (no target)", v, None)
    worst = max(max(x["rss"]["trelvix"] for x in r.values()), m) / 1024
    target("peak RSS of ours over every case, MiB (< 16)", worst, worst < 16)
    print(f"  semantics: sed and perl (T1) substitute one pair after another; the result is the same "
          f"here because no replacement contains a from-sequence and no from-sequences overlap.")
    print(f"  perl alt and python3 re try the alternatives in table order, leftmost first: the "
          f"translator's own rule. bbe substitutes one pair after another within its blocks.")


if __name__ == "__main__":
    sys.exit(main())
