#!/usr/bin/env python3
"""Times append-serial and set on the network file system bed
(tests/netfs/bed.sh): from one machine alone, then from two machines at once
against the same databank, and the same writes on a machine's own disk.

Each machine runs one `talvdb --batch` of N commands, so the figures are the
store's and the file system's, without a process start per write. A set
writes keys of its machine's own in turn, each value as long as the one
before, so every set after a key's first is written in place.

    netfs_bench.py [-n N] [--repeats R] [--fs sshfs|smb] [--talvdb PATH] [--bed DIR]

Prints one markdown table: per row the time per write from one machine, per
write of each machine when two write at once, the writes per second of both
together, and the same writes on the local disk; each the median of R runs
(on fresh databanks), as a shared machine's figures vary from run to run.
Needs root and /dev/fuse.
"""

import argparse
import json
import os
import statistics
import subprocess
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))
BED = os.path.join(HERE, "..", "tests", "netfs", "bed.sh")


def commands(kind, machine, n, databank):
    if kind == "append-serial":
        return [["append-serial", databank, "Item", f"m{machine}n{i:06d}"] for i in range(n)]
    return [["set", databank, f"M{machine}K{i % 8}", f"m{machine}v{i:06d}"] for i in range(n)]


class Bench:
    def __init__(self, args):
        self.args = args
        self.env = dict(os.environ, NETBED=args.bed, NETBED_KIND=args.fs)
        self.share = os.path.join(args.bed, "share")
        self.local = os.path.join(args.bed, "local")

    def bed(self, *argv):
        return subprocess.run(["bash", BED, *argv], env=self.env, check=True,
                              stdout=subprocess.DEVNULL)

    def start_batch(self, machine, lines):
        argv = ["bash", BED, "run", str(machine), "env", "-u", "TALV",
                f"TALV_ROOT={self.share}/root", f"TALV_PROGRAM_DIR={self.local}/prog",
                f"HOME={self.local}/home", f"TEMP={self.local}/tmp", f"TMP={self.local}/tmp",
                self.args.talvdb, "--batch"]
        process = subprocess.Popen(argv, env=self.env, stdin=subprocess.PIPE,
                                   stdout=subprocess.PIPE, text=True)
        return process, "".join(json.dumps(c) + "\n" for c in lines)

    def timed(self, batches):
        """Runs the batches at once; seconds from the first start to the
        last end, and how many commands failed."""
        started = [self.start_batch(m, lines) for m, lines in batches]
        begin = time.monotonic()
        failed = 0
        outputs = []
        for process, text in started:
            process.stdin.write(text)
            process.stdin.close()
        for process, _ in started:
            outputs.append(process.stdout.read())
            process.wait()
        seconds = time.monotonic() - begin
        for out in outputs:
            failed += sum(1 for line in out.splitlines() if "error" in json.loads(line))
        return seconds, failed

    def row(self, kind, where, run):
        n = self.args.n
        folder = f"{self.share}/db" if where == "share" else f"{self.local}/db"
        zfolder = "Z:" + folder.replace("/", "\\")
        name = f"{zfolder}\\{kind}-{run}"
        alone, failed1 = self.timed([(1, commands(kind, 1, n, f"{name}-1.cfg"))])
        if where != "share":
            return alone / n, failed1
        both, failed2 = self.timed([(m, commands(kind, m, n, f"{name}-2.cfg")) for m in (1, 2)])
        return alone / n, both / n, 2 * n / both, failed1 + failed2

    def run(self):
        rows = []
        for kind in ["append-serial", "set"]:
            runs = []
            for run in range(self.args.repeats):
                local, local_failed = self.row(kind, "local", run)
                alone, each, rate, failed = self.row(kind, "share", run)
                runs.append((alone, each, rate, local, failed + local_failed))
            medians = [statistics.median(r[i] for r in runs) for i in range(4)]
            rows.append((kind, *medians, sum(r[4] for r in runs)))
        return rows


def ms(seconds):
    return f"{seconds * 1000:.2f} ms"


def main():
    parser = argparse.ArgumentParser(description=__doc__,
                                     formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("-n", type=int, default=300, help="writes per machine and row")
    parser.add_argument("--repeats", type=int, default=5, help="runs of each row")
    parser.add_argument("--fs", choices=["sshfs", "smb"], default="sshfs")
    parser.add_argument("--talvdb", default=os.path.join(HERE, "../build/bin/talvdb"))
    parser.add_argument("--bed", default="/tmp/pickstep-netbench-bed")
    args = parser.parse_args()
    if os.geteuid() != 0 or not os.path.exists("/dev/fuse"):
        print("netfs_bench: needs root and /dev/fuse")
        return 77
    args.talvdb = os.path.abspath(args.talvdb)
    bench = Bench(args)
    bench.bed("start", "2")
    try:
        os.makedirs(os.path.join(args.bed, "export", "db"))
        os.makedirs(os.path.join(args.bed, "export", "root", "c"))
        for m in (1, 2):
            for f in ["prog", "home", "tmp", "db"]:
                os.makedirs(os.path.join(args.bed, "machines", str(m), "own", f))
        rows = bench.run()
    finally:
        bench.bed("stop")
    print(f"\n{args.fs}, {args.n} writes per machine and row, `talvdb --batch`, "
          f"medians of {args.repeats} runs:\n")
    print("| row | one machine | two machines at once, each | both, writes/s | local disk "
          "| ×local | failed |")
    print("|---|--:|--:|--:|--:|--:|--:|")
    for kind, alone, each, rate, local, failed in rows:
        print(f"| {kind} | {ms(alone)} | {ms(each)} | {rate:.0f} | {ms(local)} "
              f"| {alone / local:.0f}× | {failed} |")
    return 0


if __name__ == "__main__":
    sys.exit(main())
