#!/usr/bin/env python3
"""Soak of the store on the network file system bed (bed.sh).

Four machines share the databanks, the location databank and the interface
files over sshfs (or SMB, with --fs smb). At once, every machine appends N
members to one series and writes N values to keys of its own by every method
of Set (append, skip, in place, rebuild, removal), while machines 2 and up
write entries into one interface file that machine 1 reads and deletes; the
last machine's writers are killed now and then and started again. Each
writer keeps a journal of what it started and what finished. Then a reader
on machine 2 is asked, at its next open, for a value machine 1 has just
rewritten.

Checks: no finished write lost, none doubled, no torn value, no swap file of
a live writer removed, and the other machine's reader sees the finished
write. Prints a table and "N passed, M failed"; exits 1 on any failure.

    soak.py [-n N] [--machines M] [--talvdb PATH] [--temp shared|local]
            [--fs sshfs|smb] [--results DIR] [--one-machine]

With --fs smb the share is mounted with smbnetfs, which cannot replace a file
(bed.sh): the set writers use the methods that need no rebuild (append, skip,
in place, each value of one length), there is no interface-file workload (its
reader's deletions are rebuilds), and a rebuild is checked to fail whole.

With --one-machine every workload runs on machine 1, where the store's locks
hold: the same checks then show what the soak counts when nothing is wrong.

Needs root and /dev/fuse (see bed.sh). The results folder keeps the
journals and every machine's logs.
"""

import argparse
import json
import os
import random
import re
import signal
import subprocess
import sys
import threading
import time

HERE = os.path.dirname(os.path.abspath(__file__))
BED = os.path.join(HERE, "bed.sh")
SET_KEYS = 6


def zpath(host_path):
    return "Z:" + host_path.replace("/", "\\")


# ---- inside a machine: the writers and the reader -------------------------


class Journal:
    """Lines of what a writer started and finished, one write each, so that
    a kill leaves at most a cut last line."""

    def __init__(self, path):
        self.path = path
        self.fd = os.open(path, os.O_WRONLY | os.O_APPEND | os.O_CREAT, 0o644)

    def note(self, *fields):
        os.write(self.fd, ("\t".join(fields) + "\n").encode())

    def started(self):
        return sum(1 for f in read_journal(self.path) if f[0] == "start")


def read_journal(path):
    if not os.path.exists(path):
        return []
    with open(path, encoding="utf-8", errors="replace") as f:
        text = f.read()
    return [line.split("\t") for line in text.split("\n")[:-1]]


def talvdb(args, *command):
    return subprocess.run([args.talvdb, "--log", *command], capture_output=True, text=True)


def journaled(args, journal, key, value, *command):
    journal.note("start", key, value)
    done = talvdb(args, *command)
    if done.returncode == 0:
        journal.note("done", key, value)
    else:
        journal.note("fail", key, value, done.stderr.strip().replace("\n", " | "))
    return done


def set_step(machine, step, fs="sshfs"):
    """Key and value of a set writer's step: each key in turn goes through
    a new key (append), the same value (skip), a shorter one (in place), a
    longer one (rebuild) and removal. On smb only the first three, each
    value as long as the others, so each write after the first is in place."""
    key = f"M{machine}K{step % SET_KEYS}"
    cycle, phase = divmod(step // SET_KEYS, 3 if fs == "smb" else 5)
    tag = f"m{machine}k{step % SET_KEYS}c{cycle}"
    if fs == "smb":
        return key, [tag + "A".ljust(16 - len(tag), "a"), tag + "A".ljust(16 - len(tag), "a"),
                     tag + "B".ljust(16 - len(tag), "b")][phase]
    value = [tag + "A".ljust(16 - len(tag), "a"), tag + "A".ljust(16 - len(tag), "a"), tag + "B",
             tag + "C" + "c" * 40, ""][phase]
    return key, value


def examples(values):
    shown = ", ".join(repr(v[:32]) for v in values[:3])
    return f" ({shown})" if values else ""


def method_of(logged):
    for words, method in [("already recorded", "skip"), ("Removing", "removal"),
                          ("Appending", "append"), ("Inscribing", "in place"),
                          ("standard method", "rebuild")]:
        if words in logged:
            return method
    return logged.strip()


def entry_text(tag):
    return f"E {tag} {tag * 4}"


def writer(args):
    journal = Journal(args.journal)
    for step in range(journal.started(), args.count):
        if args.kind == "serial":
            value = f"m{args.machine}n{step}" + "x" * (step * 7 % 30)
            journaled(args, journal, "Item", value, "append-serial", args.target, "Item", value)
        elif args.kind == "set":
            key, value = set_step(args.machine, step, args.fs)
            journaled(args, journal, key, value, "set", args.target, key, value)
        else:
            tag = f"m{args.machine}n{step}"
            journaled(args, journal, tag, tag, "write-entry", args.target, entry_text(tag))


def reader(args):
    """Reads and deletes the first entry until the writers are done and the
    file has stayed empty for a while."""
    journal = Journal(args.journal)
    empty = 0
    while empty < 5:
        got = talvdb(args, "read-entry", args.target)
        if got.returncode != 0:
            journal.note("fail", "read", got.stderr.strip())
            time.sleep(0.1)
            continue
        lines = [line for line in got.stdout.replace("\r", "").split("\n") if line]
        if not lines:
            empty = empty + 1 if os.path.exists(args.done_flag) else 0
            time.sleep(0.1)
            continue
        empty = 0
        texts = [line for line in lines if not line.startswith("---")]
        journal.note("read", *(texts or ["<no text>"]))
        gone = talvdb(args, "delete-top-entry", args.target)
        if gone.returncode != 0:
            journal.note("fail", "delete", gone.stderr.strip())


# ---- outside: the driver ---------------------------------------------------


class Bed:
    """The bed's machines; with one_machine, every workload runs on the
    first, as a check of the soak itself."""

    def __init__(self, folder, machines, one_machine, fs):
        self.env = dict(os.environ, NETBED=folder, NETBED_KIND=fs)
        self.folder = folder
        self.machines = machines
        self.one_machine = one_machine
        self.share = os.path.join(folder, "share")
        self.local = os.path.join(folder, "local")

    def command(self, *args, **kw):
        return subprocess.run(["bash", BED, *args], env=self.env, **kw)

    def machine_env(self, temp):
        tmp = f"{self.share}/tmp" if temp == "shared" else f"{self.local}/tmp"
        return ["env", "-u", "TALV", f"TALV_ROOT={self.share}/root",
                f"TALV_PROGRAM_DIR={self.local}/prog", f"HOME={self.local}/home", f"TEMP={tmp}",
                f"TMP={tmp}"]

    def place(self, machine):
        return "1" if self.one_machine else str(machine)

    def start_on(self, machine, temp, argv, **kw):
        return subprocess.Popen(["bash", BED, "run", self.place(machine), *self.machine_env(temp), *argv],
                                env=self.env, start_new_session=True, **kw)

    def run_on(self, machine, temp, argv):
        return subprocess.run(["bash", BED, "run", self.place(machine), *self.machine_env(temp), *argv],
                              env=self.env, capture_output=True, text=True)

    def own_folder(self, machine):
        return os.path.join(self.folder, "machines", str(machine), "own")


class Writer:
    """One writer process on a machine, started again after each kill."""

    def __init__(self, soak, kind, machine, count, target):
        self.soak, self.kind, self.machine = soak, kind, machine
        self.count, self.target = count, target
        self.journal = os.path.join(soak.results, f"{kind}-m{machine}.journal")
        self.process = None
        self.start()

    def start(self):
        s = self.soak
        argv = ["python3", __file__, "writer", self.kind, str(self.machine), str(self.count),
                self.journal, self.target, "--talvdb", s.args.talvdb, "--fs", s.args.fs]
        self.process = s.bed.start_on(self.machine, s.args.temp, argv)

    def running(self):
        return self.process.poll() is None

    def kill(self):
        os.killpg(self.process.pid, signal.SIGKILL)
        self.process.wait()


class Soak:
    def __init__(self, args):
        self.args = args
        self.results = args.results
        self.bed = Bed(args.bed, args.machines, args.one_machine, args.fs)
        share = self.bed.share
        self.serial_db = zpath(f"{share}/db/serial.cfg")
        self.set_db = zpath(f"{share}/db/set.cfg")
        self.seen_db = zpath(f"{share}/db/seen.cfg")
        self.queue = zpath(f"{share}/iface/queue.txt")
        self.kills = []
        self.rows = []

    def prepare(self):
        folders = ["db", "iface", "tmp", "root/c"]
        for f in folders:
            os.makedirs(os.path.join(self.bed.folder, "export", f), exist_ok=True)
        for m in range(1, self.args.machines + 1):
            for f in ["prog", "home", "tmp"]:
                os.makedirs(os.path.join(self.bed.own_folder(m), f), exist_ok=True)

    def concurrent_phase(self):
        a, last = self.args, self.args.machines
        entries = max(20, a.n // 2)
        writers = []
        for m in range(1, last + 1):
            writers.append(Writer(self, "serial", m, a.n, self.serial_db))
            writers.append(Writer(self, "set", m, a.n, self.set_db))
            if m > 1 and a.fs != "smb":
                writers.append(Writer(self, "entry", m, entries, self.queue))
        done_flag = os.path.join(self.results, "writers-done")
        reader_journal = os.path.join(self.results, "reader-m1.journal")
        reader_process = None if a.fs == "smb" else self.bed.start_on(1, a.temp, [
            "python3", __file__, "reader", "1", "0", reader_journal, self.queue, "--done-flag",
            done_flag, "--talvdb", a.talvdb])
        chance = random.Random(a.seed)
        next_kill = time.monotonic() + chance.uniform(1, 4)
        while any(w.running() for w in writers):
            time.sleep(0.05)
            for w in writers:
                if not w.running() and w.process.returncode != 0 and w.machine != last:
                    raise SystemExit(f"soak: {w.kind} writer on machine {w.machine} failed")
            victims = [w for w in writers if w.machine == last and w.running()]
            if victims and time.monotonic() >= next_kill:
                victim = chance.choice(victims)
                victim.kill()
                self.kills.append((time.time(), victim.kind))
                victim.start()
                next_kill = time.monotonic() + chance.uniform(1, 4)
        open(done_flag, "w").close()
        if reader_process:
            reader_process.wait(timeout=600)
        self.writers = writers

    # -- what the store holds now, through a fresh process on machine 1

    def batch(self, machine, commands):
        lines = "".join(json.dumps(c) + "\n" for c in commands)
        proc = subprocess.run(["bash", BED, "run", self.bed.place(machine),
                               *self.bed.machine_env(self.args.temp),
                               self.args.talvdb, "--batch"], env=self.bed.env, input=lines,
                              capture_output=True, text=True)
        return [json.loads(line) for line in proc.stdout.splitlines()]

    def check_serial(self):
        started, done, errors = set(), set(), 0
        for m in range(1, self.args.machines + 1):
            for f in read_journal(os.path.join(self.results, f"serial-m{m}.journal")):
                if f[0] == "start":
                    started.add(f[2])
                elif f[0] == "done":
                    done.add(f[2])
                elif f[0] == "fail":
                    errors += 1
        count = self.batch(1, [["count-series", self.serial_db, "Item"]])[0].get("ok", 1)
        answers = self.batch(1, [["query", self.serial_db, f"Item{n}"] for n in range(1, count)])
        members = [a.get("ok", "") for a in answers]
        times = {}
        for v in members:
            times[v] = times.get(v, 0) + 1
        lost = len(done - set(members))
        doubled = sum(t - 1 for t in times.values() if t > 1)
        unknown = [v for v in times if v not in started]
        torn = len(unknown)
        keys, on_disk = self.serial_on_disk("db/serial.cfg")
        note = (f"{len(done)} finished, {len(members)} members in the series, "
                f"{len(done & on_disk)} of them on the disk at all, {errors} errors reported")
        self.row("append-serial: finished members lost", lost, f"{lost} lost; {note}")
        self.row("append-serial: members doubled", doubled,
                 f"{doubled} doubled; {keys} keys on more than one line")
        self.row("append-serial: torn or unknown members", torn, f"{torn}" + examples(unknown))

    def serial_on_disk(self, name):
        """Keys found on more than one line, and every value on the disk,
        members behind a gap in the numbers included."""
        seen, values, twice = set(), set(), 0
        with open(os.path.join(self.bed.folder, "export", name), "rb") as f:
            for line in f.read().split(b"\r\n"):
                if b"=" not in line:
                    continue
                key, value = line.split(b"=", 1)
                key = key.strip().upper()
                twice += key in seen
                seen.add(key)
                values.add(value.strip().decode("cp1252"))
        return twice, values

    def check_set(self):
        allowed, ever, errors = {}, {}, 0
        for m in range(1, self.args.machines + 1):
            for f in read_journal(os.path.join(self.results, f"set-m{m}.journal")):
                if len(f) < 3:
                    continue
                key, value = f[1], f[2]
                ever.setdefault(key, {""}).add(value)
                if f[0] == "done":
                    allowed[key] = {value}
                else:
                    allowed.setdefault(key, {""}).add(value)
                    errors += f[0] == "fail"
        keys = sorted(allowed)
        answers = self.batch(1, [["query", self.set_db, k] for k in keys])
        wrong = removed = 0
        torn = []
        for key, answer in zip(keys, answers):
            got = answer.get("ok", answer.get("error"))
            if got in allowed[key]:
                continue
            if got not in ever[key]:
                torn.append(f"{key}={got}")
            elif allowed[key] == {""}:
                removed += 1
            else:
                wrong += 1
        note = f"{len(keys)} keys, {errors} errors reported"
        self.row("set: a finished value lost (older one read)", wrong, f"{wrong}; {note}")
        self.row("set: torn values", len(torn), f"{len(torn)}" + examples(torn))
        self.row("set: removed key still present", removed, f"{removed}")

    def check_entries(self):
        done, started = set(), set()
        for m in range(2, self.args.machines + 1):
            for f in read_journal(os.path.join(self.results, f"entry-m{m}.journal")):
                (done if f[0] == "done" else started).add(f[1])
        read, torn = {}, []
        for f in read_journal(os.path.join(self.results, "reader-m1.journal")):
            if f[0] != "read":
                continue
            for text in f[1:]:
                tag = text.split(" ")[1] if text.startswith("E ") and " " in text[2:] else ""
                if text != entry_text(tag) or tag not in done | started:
                    torn.append(text)
                else:
                    read[tag] = read.get(tag, 0) + 1
        lost = len(done - set(read))
        twice = sum(t - 1 for t in read.values() if t > 1)
        self.row("interface: finished entries lost", lost,
                 f"{lost} of {len(done)}; {sum(read.values())} read")
        self.row("interface: entries read twice", twice, f"{twice}")
        self.row("interface: torn entries", len(torn), f"{len(torn)}" + examples(torn))

    def check_refused_rebuild(self):
        """smbnetfs cannot replace a file: a rebuild fails, and the databank
        stays as it was, read alike on another machine."""
        a = self.args
        before = self.batch(2, [["query", self.set_db, "M1K0"]])[0].get("ok")
        tried = self.bed.run_on(1, a.temp, [a.talvdb, "set", self.set_db, "M1K0", "r" * 80])
        after = self.batch(2, [["query", self.set_db, "M1K0"]])[0].get("ok")
        failed = 1 if tried.returncode == 0 or after != before or before is None else 0
        reason = tried.stderr.strip().split(": ")[-1] if tried.returncode else "written"
        self.row("rebuild refused, databank whole", failed, f"{reason}; value kept: {after == before}")

    def check_removals(self):
        pattern = "Left by a writer that has ended. File removed."
        lines = 0
        for m in range(1, self.args.machines + 1):
            log = os.path.join(self.results, f"m{m}-Database_IO.log")
            if os.path.exists(log):
                with open(log, encoding="cp1252", errors="replace") as f:
                    lines += sum(1 for line in f if "Swap conflict" in line and pattern in line)
        # A killed writer leaves at most one swap file, and its removal is
        # right; every removal beyond the kills took a live writer's file.
        live = max(0, lines - len(self.kills))
        self.row("live writer's swap file removed", live,
                 f"at least {live}: {lines} 'File removed.' lines, {len(self.kills)} kills")

    def seen_at_next_open(self, rounds=10):
        """Machine 1 rewrites a value of the same length in place; a reader
        on machine 2 asks for it at once: a long-lived one that has read it
        before, and a new process."""
        a = self.args
        key = "Probe"
        self.bed.run_on(1, a.temp, [a.talvdb, "set", self.seen_db, key, "v0000"])
        live = self.bed.start_on(2, a.temp, [a.talvdb, "--batch"], stdin=subprocess.PIPE,
                                 stdout=subprocess.PIPE, text=True)

        def ask():
            live.stdin.write(json.dumps(["query", self.seen_db, key]) + "\n")
            live.stdin.flush()
            return json.loads(live.stdout.readline()).get("ok")

        ask()
        stale_live = stale_new = 0
        for r in range(1, rounds + 1):
            value = f"v{r:04d}"
            self.bed.run_on(1, a.temp, [a.talvdb, "set", self.seen_db, key, value])
            stale_live += ask() != value
            got = self.bed.run_on(2, a.temp, [a.talvdb, "query", self.seen_db, key]).stdout.strip()
            stale_new += got != value
        live.stdin.close()
        live.wait()
        reader = "machine 1 (the writer's own)" if self.args.one_machine else "machine 2"
        self.row(f"{reader} reads machine 1's write: running reader", stale_live,
                 f"stale {stale_live} of {rounds}")
        self.row(f"{reader} reads machine 1's write: new process", stale_new,
                 f"stale {stale_new} of {rounds}")
        if a.fs != "smb":
            self.read_during_rebuilds(reader)

    def read_during_rebuilds(self, reader, rounds=20):
        """Machine 1 rebuilds the databank again and again (a longer value
        each time, so each is a rename over the file, which sshfs makes in
        two steps); a reader on machine 2 asks all the while and must never
        find it absent, nor an older value after a rebuild has finished."""
        a = self.args
        key = "Grows"
        self.bed.run_on(1, a.temp, [a.talvdb, "set", self.seen_db, key, "g"])
        live = self.bed.start_on(2, a.temp, [a.talvdb, "--batch"], stdin=subprocess.PIPE,
                                 stdout=subprocess.PIPE, text=True)
        finished, answers = [1], []
        stop = threading.Event()

        def ask_all_the_while():
            while not stop.is_set():
                floor = finished[-1]
                live.stdin.write(json.dumps(["query", self.seen_db, key]) + "\n")
                live.stdin.flush()
                answers.append((floor, json.loads(live.stdout.readline()).get("ok")))

        asker = threading.Thread(target=ask_all_the_while)
        asker.start()
        for r in range(2, rounds + 2):
            self.bed.run_on(1, a.temp, [a.talvdb, "set", self.seen_db, key, "g" * r])
            finished.append(r)
        stop.set()
        asker.join()
        live.stdin.close()
        live.wait()
        absent = sum(1 for _, got in answers if not got)
        older = sum(1 for floor, got in answers if got and len(got) < floor)
        self.row(f"{reader} reads during machine 1's rebuilds: never absent", absent,
                 f"{absent} of {len(answers)} reads found nothing, {rounds} rebuilds")
        self.row(f"{reader} reads during machine 1's rebuilds: never older", older,
                 f"{older} older than the last finished")

    def keep_files(self):
        """The machines' logs and the shared files, for a look after the bed
        is gone."""
        export = os.path.join(self.bed.folder, "export")
        for folder in ["db", "iface"]:
            for name in os.listdir(os.path.join(export, folder)) if os.path.isdir(
                    os.path.join(export, folder)) else []:
                with open(os.path.join(export, folder, name), "rb") as f, open(
                        os.path.join(self.results, f"shared-{name}"), "wb") as out:
                    out.write(f.read())
        for m in range(1, self.args.machines + 1):
            prog = os.path.join(self.bed.own_folder(m), "prog")
            for name in os.listdir(prog):
                if name.endswith(".log"):
                    with open(os.path.join(prog, name), "rb") as f, open(
                            os.path.join(self.results, f"m{m}-{name}"), "wb") as out:
                        out.write(f.read())

    def methods(self):
        """How often each method of Set was logged."""
        counts = {}
        for m in range(1, self.args.machines + 1):
            log = os.path.join(self.results, f"m{m}-Database_IO.log")
            if not os.path.exists(log):
                continue
            with open(log, encoding="cp1252", errors="replace") as f:
                for line in f:
                    match = re.search(r"Methods: (.*)$", line)
                    if match:
                        method = method_of(match.group(1))
                        counts[method] = counts.get(method, 0) + 1
        return ", ".join(f"{k} {v}" for k, v in sorted(counts.items()))

    def row(self, check, failures, detail):
        self.rows.append((check, failures == 0, detail))

    def report(self, seconds):
        width = max(len(r[0]) for r in self.rows)
        where = "all on machine 1" if self.args.one_machine else f"{self.args.machines} machines"
        print(f"\nsoak on {self.args.fs}: {where}, N={self.args.n}, temporary folder "
              f"{self.args.temp}, {len(self.kills)} kills, {seconds:.0f} s")
        print(f"Set methods logged: {self.methods()}")
        print(f"{'check'.ljust(width)} | result | detail")
        print(f"{'-' * width}-|--------|-------")
        for check, ok, detail in self.rows:
            print(f"{check.ljust(width)} | {'pass' if ok else 'FAIL':6} | {detail}")
        passed = sum(1 for r in self.rows if r[1])
        print(f"{passed} passed, {len(self.rows) - passed} failed")
        return passed == len(self.rows)


def drive(args):
    if os.geteuid() != 0 or not os.path.exists("/dev/fuse"):
        print("soak: needs root and /dev/fuse")
        return 77
    args.talvdb = os.path.abspath(args.talvdb)
    if not os.access(args.talvdb, os.X_OK):
        raise SystemExit(f"soak: no talvdb at {args.talvdb}")
    args.results = os.path.abspath(args.results or time.strftime("/tmp/pickstep-netsoak-%H%M%S"))
    os.makedirs(args.results, exist_ok=True)
    soak = Soak(args)
    if soak.bed.command("start", str(args.machines)).returncode != 0:
        raise SystemExit("soak: the bed did not start")
    start = time.monotonic()
    try:
        soak.prepare()
        soak.concurrent_phase()
        soak.check_serial()
        soak.check_set()
        if args.fs == "smb":
            soak.check_refused_rebuild()
        else:
            soak.check_entries()
        soak.keep_files()
        soak.check_removals()
        soak.seen_at_next_open()
    finally:
        for w in getattr(soak, "writers", []):
            if w.running():
                w.kill()
        soak.bed.command("stop")
    ok = soak.report(time.monotonic() - start)
    print(f"journals and logs: {args.results}")
    return 0 if ok else 1


def main():
    parser = argparse.ArgumentParser(description=__doc__,
                                     formatter_class=argparse.RawDescriptionHelpFormatter)
    sub = parser.add_subparsers(dest="role")
    w = sub.add_parser("writer")
    w.add_argument("kind", choices=["serial", "set", "entry"])
    w.add_argument("machine", type=int)
    w.add_argument("count", type=int)
    w.add_argument("journal")
    w.add_argument("target")
    w.add_argument("--talvdb", required=True)
    w.add_argument("--fs", default="sshfs")
    r = sub.add_parser("reader")
    r.add_argument("machine", type=int)
    r.add_argument("count", type=int)
    r.add_argument("journal")
    r.add_argument("target")
    r.add_argument("--done-flag", required=True)
    r.add_argument("--talvdb", required=True)
    parser.add_argument("-n", type=int, default=200, help="writes per machine and workload")
    parser.add_argument("--machines", type=int, default=4)
    parser.add_argument("--talvdb", default=os.path.join(HERE, "../../build/bin/talvdb"))
    parser.add_argument("--temp", choices=["shared", "local"], default="shared",
                        help="the temporary folder (swap files): on the share, or each machine's own")
    parser.add_argument("--fs", choices=["sshfs", "smb"], default="sshfs",
                        help="how the machines mount the share (bed.sh's NETBED_KIND)")
    parser.add_argument("--results", help="where journals and logs are kept")
    parser.add_argument("--bed", default=os.environ.get("NETBED", "/tmp/pickstep-netsoak-bed"))
    parser.add_argument("--seed", type=int, default=1)
    parser.add_argument("--one-machine", action="store_true",
                        help="run every workload on machine 1: a check of the soak itself")
    args = parser.parse_args()
    if args.role == "writer":
        writer(args)
    elif args.role == "reader":
        reader(args)
    else:
        sys.exit(drive(args))


if __name__ == "__main__":
    main()
