#!/usr/bin/env python3
"""Desktop benchmark: Corvala beside the floors it should reach.

    python3 bench/desktop.py [--build build] [--runs 5] [--sections start,timeline,windows,ready,local,longuse,popups,messages]

Floors: the minimal window (bench/MinimalWindow.cpp) with WebKit's defaults,
what a naive shell gets; the same window with Corvala's rendering choice and
web-process sandbox (--engine-floor), the engine as Corvala runs it; Chromium's
app mode when `chromium` is installed (and with --disable-gpu too on a machine
without a GPU); and in local mode bench/floor-server.sh, which starts the
demonstration package's PostgreSQL and PHP server the quickest way a script
can, beside an engine-floor window that loads the page once the server answers.

It needs a built tree (scripts/setup) and python3; it starts its own Xvfb and
session bus when none is given. It installs nothing: Chromium, PostgreSQL and
xdotool are used when present, and their measures are skipped with a message
when not. PostgreSQL refuses root, so when started as root the whole benchmark
runs as the unprivileged user corvala-test (made on first use), as the tests
do. Runs alternate between the contenders (A B A B ...), at least five each,
each with a fresh home unless it measures a later start.

When a page has loaded: the benchmark's own page calls back to the benchmark's
server from its load event; the demonstration's pages cannot (they forbid
inline scripts), so Corvala and the minimal window both carry the load probe
(bench/LoadProbe.cpp, preloaded), which notes WebKit's load-finished.
Memory is that of the process tree, 2 s after the last load event: USS (the
private pages, Private_Clean + Private_Dirty of smaps_rollup), which is steady
on a shared machine, PSS, and the private dirty part of USS, which another
WebKit program running at the same time cannot move (see memory()).
"""

import argparse
import http.server
import json
import os
import pwd
import shutil
import signal
import socket
import statistics
import subprocess
import sys
import tempfile
import threading
import time

SECTIONS = ("start", "timeline", "windows", "ready", "local", "longuse", "popups", "messages")
USER = "corvala-test"

PAGE = """<!doctype html>
<html><head><meta charset="utf-8"><title>Benchmark page</title>
<style>
body { font: 15px/1.5 system-ui, sans-serif; margin: 40px auto; max-width: 720px; background: #f5f4f0; color: #222; }
h1 { font-weight: 600; } .card { background: #fff; border-radius: 10px; padding: 16px 20px; margin: 12px 0; box-shadow: 0 1px 3px rgba(0,0,0,.12); }
</style></head>
<body><h1>Records</h1>
%s
<script>
addEventListener('load', function () { fetch('/loaded?run=%s', { cache: 'no-store' }); });
var more = %d, opened = 0;
// One window a click: Corvala, as browsers, lets a click open one window.
addEventListener('click', function () {
  if (opened < more) window.open('/?run=%s-w' + (++opened), '_blank');
});
</script></body></html>
"""
CARDS = "\n".join(
    '<div class="card"><b>Record %d</b><p>Lorem ipsum dolor sit amet, consectetur adipiscing elit, '
    'sed do eiusmod tempor incididunt ut labore et dolore magna aliqua.</p></div>' % i
    for i in range(40))


class Recorder:
    def __init__(self):
        self.lock = threading.Condition()
        self.loaded = {}
        self.requested = {}  # run -> (time.time(), time.monotonic()) of its page's first request

        self.values = {}  # key -> a number a long-use page reported
        self.counts = {}  # key -> how many requests
        self.released = set()  # checkpoints the benchmark has measured

    def note(self, key, value):
        with self.lock:
            if value is not None:
                self.values[key] = float(value)
            self.loaded.setdefault(key, time.time())
            self.lock.notify_all()

    def value(self, key):
        with self.lock:
            return self.values.get(key)

    def values_of(self, prefix):
        with self.lock:
            return [v for k, v in self.values.items() if k.startswith(prefix)]

    def count(self, key):
        with self.lock:
            return self.counts.get(key, 0)

    def counted(self, key):
        with self.lock:
            self.counts[key] = self.counts.get(key, 0) + 1

    def release(self, key):
        with self.lock:
            self.released.add(key)

    def is_released(self, key):
        with self.lock:
            return key in self.released

    def request(self, run):
        with self.lock:
            self.requested.setdefault(run, (time.time(), time.monotonic()))

    def mark(self, run):
        with self.lock:
            self.loaded.setdefault(run, time.time())
            self.lock.notify_all()

    def wait(self, run, timeout):
        deadline = time.time() + timeout
        with self.lock:
            while run not in self.loaded:
                remaining = deadline - time.time()
                if remaining <= 0:
                    return None
                self.lock.wait(remaining)
            return self.loaded[run]


def serve(recorder):
    class Handler(http.server.BaseHTTPRequestHandler):
        def log_message(self, *args):
            pass

        def do_GET(self):
            path, _, query = self.path.partition("?")
            params = dict(p.split("=", 1) for p in query.split("&") if "=" in p)
            run = params.get("run", "")
            extra = []
            status = 200
            if path == "/loaded":
                recorder.mark(run)
                body, kind = b"", "text/plain"
            elif path in LONG_PAGES:
                body, kind = LONG_PAGES[path].encode(), "text/html; charset=utf-8"
            elif path == "/mark":
                recorder.note(params.get("key", ""), params.get("value"))
                body, kind = b"", "text/plain"
            elif path == "/go":
                status = 200 if recorder.is_released(params.get("key", "")) else 204
                body, kind = b"", "text/plain"
            elif path == "/tick":
                body, kind = params.get("n", "").encode(), "text/plain"
            elif path == "/heavy-loaded":
                recorder.counted(run + "-heavy")
                body, kind = b"", "text/plain"
            elif path == "/attachment":
                recorder.counted(run + "-attachment")
                body, kind = b"x" * 16384, "application/octet-stream"
                extra.append(("Content-Disposition", 'attachment; filename="long use.bin"'))
            else:
                recorder.request(run)
                more = max(0, int(params.get("windows", "1")) - 1)
                body, kind = (PAGE % (CARDS, run, more, run)).encode(), "text/html; charset=utf-8"
            self.send_response(status)
            for name, value in extra:
                self.send_header(name, value)
            self.send_header("Content-Type", kind)
            self.send_header("Content-Length", str(len(body)))
            self.send_header("Cache-Control", "no-store")
            self.end_headers()
            self.wfile.write(body)

    server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler)
    threading.Thread(target=server.serve_forever, daemon=True).start()
    return server


# ---------------------------------------------------------------- processes

def children_table():
    children = {}
    for entry in os.listdir("/proc"):
        if not entry.isdigit():
            continue
        try:
            with open("/proc/%s/stat" % entry) as f:
                fields = f.read().rsplit(")", 1)[1].split()
            children.setdefault(int(fields[1]), []).append(int(entry))
        except (OSError, IndexError):
            pass
    return children


def descendants(pid):
    children = children_table()
    tree, todo = [], [pid]
    while todo:
        p = todo.pop()
        tree.append(p)
        todo.extend(children.get(p, []))
    return tree


def memory(pid):
    """USS, PSS and private dirty memory of the process tree in MB, and its
    number of processes. A library's code pages count as private only while
    no other process on the machine maps them, so USS and PSS drop by some
    40 MB whenever another WebKit program runs; private dirty memory (the
    program's own writes) does not move with them."""
    uss = pss = dirty = 0
    processes = 0
    for p in descendants(pid):
        try:
            with open("/proc/%d/smaps_rollup" % p) as f:
                fields = dict((line.split()[0].rstrip(":"), line.split()[1]) for line in f if line[0].isupper())
        except (OSError, IndexError):
            continue
        if "Pss" not in fields:
            continue
        pss += int(fields["Pss"])
        uss += int(fields.get("Private_Clean", 0)) + int(fields.get("Private_Dirty", 0))
        dirty += int(fields.get("Private_Dirty", 0))
        processes += 1
    return uss / 1024.0, pss / 1024.0, dirty / 1024.0, processes


def end_tree(process):
    if process.poll() is not None:
        return  # its number may be another process's by now
    for p in reversed(descendants(process.pid)):
        try:
            os.kill(p, signal.SIGKILL)
        except OSError:
            pass
    try:
        process.wait(timeout=10)
    except subprocess.TimeoutExpired:
        pass


def end_group(pgid):
    """Whatever is left of a process group that a run started."""
    try:
        os.killpg(pgid, signal.SIGKILL)
    except OSError:
        pass


def fresh_home(root):
    home = tempfile.mkdtemp(prefix="home-", dir=root)
    env = dict(os.environ)
    for name, sub in (("XDG_CONFIG_HOME", "config"), ("XDG_DATA_HOME", "data"), ("XDG_CACHE_HOME", "cache")):
        os.makedirs(os.path.join(home, sub))
        env[name] = os.path.join(home, sub)
    env["HOME"] = home
    return home, env


def probed(env, loads):
    """The environment with the load probe preloaded, noting into `loads`."""
    env = dict(env)
    env["LD_PRELOAD"] = PROBE
    env["CORVALA_BENCH_LOADS"] = loads
    return env


def wait_for_load(loads, prefix, timeout=60, count=1):
    """The time of the `count`th load whose address starts with `prefix`."""
    deadline = time.time() + timeout
    while time.time() < deadline:
        try:
            with open(loads) as f:
                found = [float(line.split(" ", 1)[0]) for line in f if line.rstrip("\n").split(" ", 1)[-1].startswith(prefix)]
            if len(found) >= count:
                return found[count - 1]
        except OSError:
            pass
        time.sleep(0.002)
    return None


def loaded_addresses(loads):
    try:
        with open(loads) as f:
            return [line.rstrip("\n").split(" ", 1)[-1] for line in f]
    except OSError:
        return []


def x_window(pid, timeout=10):
    """The X window a process shows (GTK sets _NET_WM_PID), or None."""
    deadline = time.time() + timeout
    while time.time() < deadline:
        found = subprocess.run(["xdotool", "search", "--onlyvisible", "--pid", str(pid)],
                               stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True).stdout.split()
        if found:
            return found[-1]
        time.sleep(0.05)
    return None


def press_ctrl_q(pid):
    window = x_window(pid)
    if window is None:
        raise RuntimeError("no window of process %d for Ctrl+Q" % pid)
    # Without a window manager the window needs the input focus given.
    subprocess.run(["xdotool", "windowfocus", "--sync", window], check=True)
    asked = time.time()
    subprocess.run(["xdotool", "key", "--clearmodifiers", "ctrl+q"], check=True)
    return asked


def click(pid, window=None):
    """Clicks into the window (the process's own when none is given), raised
    above the windows it may have opened; answers the window clicked."""
    window = window or x_window(pid)
    if window is None:
        raise RuntimeError("no window of process %d to click" % pid)
    subprocess.run(["xdotool", "windowraise", window], check=True)
    subprocess.run(["xdotool", "mousemove", "--window", window, "400", "500", "click", "1"], check=True)
    return window


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


def has_gpu():
    """Corvala's test (ui/base/Rendering.cpp): a render node that can draw."""
    try:
        nodes = [n for n in os.listdir("/dev/dri") if n.startswith("renderD")]
    except OSError:
        return False
    for node in nodes:
        try:
            driver = os.path.basename(os.readlink("/sys/class/drm/%s/device/driver" % node))
        except OSError:
            driver = ""
        if driver not in ("vgem", "vkms"):
            return True
    return False


def corvala_package(root, binary, launcher=None):
    package = tempfile.mkdtemp(prefix="package-", dir=root)
    os.makedirs(os.path.join(package, "bin"))
    copied = os.path.join(package, "bin", "corvala")
    shutil.copy2(binary, copied)
    # Written back before it runs: the pages of a file just written are dirty,
    # and would count as the program's own private dirty memory.
    with open(copied, "rb") as f:
        os.fsync(f.fileno())
    resources = os.path.join(package, "share", "corvala")
    os.makedirs(resources)
    if launcher is not None:
        os.makedirs(os.path.join(resources, "app", "bin"))
        os.makedirs(os.path.join(resources, "php"))
        os.symlink("/bin/sh", os.path.join(resources, "php", "php"))
        with open(os.path.join(resources, "app", "bin", "desktop.php"), "w") as f:
            f.write(launcher)
    return os.path.join(package, "bin", "corvala")


def hosted_env(run_root, url):
    home, env = fresh_home(run_root)
    os.makedirs(os.path.join(env["XDG_CONFIG_HOME"], "Corvala"))
    with open(os.path.join(env["XDG_CONFIG_HOME"], "Corvala", "defaults.ini"), "w") as f:
        f.write("[Corvala]\naddress=%s\n" % url)
    return env


class Figures(dict):
    def add(self, key, value):
        self.setdefault(key, []).append(value)


# ---------------------------------------------------------------- 1. start and memory

class Contender:
    def __init__(self, name, command):
        self.name = name
        self.command = command  # (root, url) -> (argv, env)


def hosted_run(contender, root, base, recorder, run, figures, windows=1, section="start"):
    argv, env = contender.command(root, base + "?run=%s&windows=%d" % (run, windows))
    started = time.time()
    process = subprocess.Popen(argv, env=env, stdout=subprocess.DEVNULL, stderr=ERRORS)
    try:
        loaded = recorder.wait(run, 30)
        if loaded is None:
            raise RuntimeError("%s never loaded its page" % contender.name)
        if windows > 1:
            time.sleep(0.3)
            opener = None
            for i in range(1, windows):
                opener = click(process.pid, opener)
                if recorder.wait("%s-w%d" % (run, i), 30) is None:
                    raise RuntimeError("%s did not open window %d" % (contender.name, i + 1))
        else:
            figures.add((section, contender.name), loaded - started)
            figures.add((section + " request", contender.name), recorder.requested[run][0] - started)
        time.sleep(2)
        uss, pss, dirty, processes = memory(process.pid)
        figures.add((section + " uss", windows, contender.name), uss)
        figures.add((section + " pss", windows, contender.name), pss)
        figures.add((section + " dirty", windows, contender.name), dirty)
        figures.add((section + " processes", windows, contender.name), processes)
    finally:
        end_tree(process)


# ---------------------------------------------------------------- the start-up timeline

# In the order they happen; Corvala and the minimal window note them with the
# same code (ui/base/Timeline.h), the benchmark notes the spawn and its server
# the page's first request.
STEPS = ("main", "display opened", "application registered", "toolkit initialised", "web view made", "load_uri",
         "web process launching", "load started", "first request at the server", "load committed",
         "load event", "first frame drawn")


def read_timeline(path):
    steps = {}
    try:
        with open(path) as f:
            for line in f:
                stamp, _, step = line.rstrip("\n").partition(" ")
                steps.setdefault(step, float(stamp))
    except (OSError, ValueError):
        pass
    return steps


def timeline_run(contender, root, base, recorder, run, figures):
    argv, env = contender.command(root, base + "?run=%s&windows=1" % run)
    timeline = os.path.join(env["HOME"], "timeline")
    env = dict(env, CORVALA_TIMELINE=timeline)
    started = time.monotonic()
    process = subprocess.Popen(argv, env=env, stdout=subprocess.DEVNULL, stderr=ERRORS)
    try:
        if recorder.wait(run, 30) is None:
            raise RuntimeError("%s never loaded its page" % contender.name)
        deadline = time.time() + 5
        while time.time() < deadline:
            steps = read_timeline(timeline)
            if "load event" in steps and "first frame drawn" in steps:
                break
            time.sleep(0.01)
    finally:
        end_tree(process)
    steps = read_timeline(timeline)
    steps["first request at the server"] = recorder.requested[run][1]
    for step, stamp in steps.items():
        figures.add(("timeline", step, contender.name), stamp - started)


def print_timeline(figures, names):
    """The steps side by side, from the spawn, with what each step adds to the
    gap between the two: the change of the difference since the step before."""
    m = lambda key: statistics.median(figures[key]) * 1000 if key in figures else None
    print("%-*s %9s %9s %9s %9s" % (LABEL, "  medians from the spawn, ms", "Corvala", "floor", "gap", "step adds"))
    before = 0.0
    for step in STEPS:
        ours, floor = m(("timeline", step, names[0])), m(("timeline", step, names[1]))
        if ours is None and floor is None:
            continue
        cell = lambda v: "%9.1f" % v if v is not None else "%9s" % "-"
        gap = ours - floor if ours is not None and floor is not None else None
        adds = gap - before if gap is not None else None
        if gap is not None:
            before = gap
        print("%-*s %s %s %s %s" % (LABEL, "  " + step, cell(ours), cell(floor), cell(gap), cell(adds)))


# ---------------------------------------------------------------- 2. ready line and the scripted quit

LAUNCHER = """#!/bin/sh
trap 'date +%%s.%%N > "%(dir)s/term"; kill $sleeper 2>/dev/null; exit 0' TERM
echo $$ > "%(dir)s/pid"
echo '{"status":"Preparing"}'
sleep 2
date +%%s.%%N > "%(dir)s/ready"
echo '{"ready":true,"url":"%(url)s","open":"%(open)s"}'
sleep 1000 &
sleeper=$!
wait
"""


def scripted_run(binary, root, base, recorder, run, figures, quit_by):
    """Local mode with a scripted launcher: ready line -> load event of open,
    then quit by `quit_by` ("signal": SIGTERM to Corvala; "keys": Ctrl+Q)."""
    work = tempfile.mkdtemp(prefix="local-", dir=root)
    launcher = LAUNCHER % {"dir": work, "url": base, "open": base + "?run=" + run}
    program = corvala_package(root, binary, launcher)
    _, env = fresh_home(root)
    process = subprocess.Popen([program], env=env, stdout=subprocess.DEVNULL, stderr=ERRORS)
    launcher_group = None
    try:
        loaded = recorder.wait(run, 30)
        if loaded is None:
            raise RuntimeError("Corvala never loaded the ready page")
        with open(os.path.join(work, "ready")) as f:
            figures.add(("ready", "Corvala"), loaded - float(f.read()))
        with open(os.path.join(work, "pid")) as f:
            launcher_group = int(f.read())  # Corvala starts it in a group of its own
        time.sleep(0.5)
        if quit_by == "keys":
            asked = press_ctrl_q(process.pid)
        else:
            asked = time.time()
            process.send_signal(signal.SIGTERM)
        try:
            process.wait(timeout=60)
        except subprocess.TimeoutExpired:
            raise RuntimeError("Corvala did not quit")
        exited = time.time()
        try:
            with open(os.path.join(work, "term")) as f:
                term = float(f.read())
        except OSError:
            term = asked
        figures.add(("quit", quit_by), exited - asked)
        figures.add(("quit beyond launcher", quit_by), exited - term)
    finally:
        end_tree(process)
        if launcher_group:
            end_group(launcher_group)


def warm_run(minimal, root, base, recorder, run, figures):
    """The same page loaded into a view whose web process already runs."""
    _, env = fresh_home(root)
    loads = os.path.join(env["HOME"], "loads")
    process = subprocess.Popen([minimal, "--engine-floor", "--warm"], env=probed(env, loads), stdin=subprocess.PIPE,
                               stdout=subprocess.DEVNULL, stderr=ERRORS, text=True)
    try:
        if wait_for_load(loads, "about:blank", 30) is None:
            raise RuntimeError("the warm minimal window never loaded about:blank")
        time.sleep(0.5)
        asked = time.time()
        process.stdin.write(base + "?run=" + run + "\n")
        process.stdin.flush()
        loaded = recorder.wait(run, 30)
        if loaded is None:
            raise RuntimeError("the warm minimal window never loaded its page")
        figures.add(("ready", "warm"), loaded - asked)
    finally:
        end_tree(process)


# ---------------------------------------------------------------- 3. local mode with the demonstration package

class LocalMode:
    def __init__(self, build, root, minimal, quit_by):
        self.stage = os.path.join(build, "stage")
        self.resources = os.path.join(self.stage, "share", "corvala")
        self.corvala = os.path.join(self.stage, "bin", "corvala")
        self.minimal = minimal
        self.floor = os.path.join(os.path.dirname(os.path.abspath(__file__)), "floor-server.sh")
        self.root = root
        self.quit_by = quit_by
        self.port = free_port()
        self.prefix = "http://127.0.0.1:%d/" % self.port
        self.page = None

    def missing(self):
        for path, what in ((os.path.join(self.resources, "app", "bin", "desktop.php"), "the demonstration package"),
                           (os.path.join(self.resources, "postgres", "bin", "postgres"), "PostgreSQL 15"),
                           (os.path.join(self.resources, "php", "php"), "PHP"),
                           (os.path.join(self.resources, "php", "php-fpm"), "PHP-FPM"),
                           (os.path.join(self.resources, "nginx", "nginx"), "nginx")):
            if not os.access(path, os.R_OK) or not os.path.exists(os.path.realpath(path)):
                return "%s (%s)" % (what, path)
        return None

    def corvala_home(self):
        home, env = fresh_home(self.root)
        data = os.path.join(env["XDG_DATA_HOME"], "Corvala")
        os.makedirs(data, mode=0o700)
        with open(os.path.join(data, "settings.env"), "w") as f:
            f.write("PORT=%d\n" % self.port)
        os.chmod(os.path.join(data, "settings.env"), 0o600)
        return env, data

    def floor_data(self):
        return tempfile.mkdtemp(prefix="floor-", dir=self.root)

    @staticmethod
    def backups(data):
        try:
            return len([n for n in os.listdir(os.path.join(data, "backups")) if n.endswith(".dump")])
        except OSError:
            return 0

    def quit(self, process, window_pid):
        if self.quit_by == "keys":
            asked = press_ctrl_q(window_pid)
        else:
            asked = time.time()
            process.send_signal(signal.SIGTERM)
        process.wait(timeout=90)
        return time.time() - asked

    def settle_port(self):
        # The next run's server needs the port; a server of the last run that
        # still held it would fail that run, not measure it.
        deadline = time.time() + 10
        while time.time() < deadline:
            with socket.socket() as s:
                try:
                    s.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
                    s.bind(("127.0.0.1", self.port))
                    return
                except OSError:
                    time.sleep(0.02)
        raise RuntimeError("port %d stayed in use after a run" % self.port)

    def leftovers(self, data):
        """A database still running on the data folder after a run."""
        pid_file = os.path.join(data, "postgres", "postmaster.pid")
        try:
            with open(pid_file) as f:
                pid = int(f.readline())
            os.kill(pid, 0)
        except (OSError, ValueError):
            return
        os.kill(pid, signal.SIGKILL)
        raise RuntimeError("a database outlived its run in %s" % data)

    def run_corvala(self, env, data, figures, kind):
        loads = os.path.join(env["HOME"], "loads-%d" % time.time_ns())
        before = self.backups(data)
        started = time.time()
        process = subprocess.Popen([self.corvala], env=probed(env, loads), stdout=subprocess.DEVNULL, stderr=ERRORS)
        try:
            loaded = wait_for_load(loads, self.prefix)
            if loaded is None:
                raise RuntimeError("Corvala never loaded the demonstration's page (loads: %s; log: %s)"
                                   % (loaded_addresses(loads), self.errors(data)))
            if self.page is None:
                self.page = [a for a in loaded_addresses(loads) if a.startswith(self.prefix)][0][len(self.prefix) - 1:]
            time.sleep(1)
            took = self.quit(process, process.pid)
        finally:
            end_tree(process)
        self.leftovers(data)
        self.settle_port()
        if figures is not None:
            figures.add(("local " + kind, "Corvala"), loaded - started)
            if kind == "later":
                figures.add(("local quit", "Corvala"), took)
                figures.add(("local backups", "Corvala"), self.backups(data) - before)

    @staticmethod
    def errors(data):
        try:
            with open(os.path.join(data, "logs", "desktop-errors.log")) as f:
                return f.read()[-2000:]
        except OSError:
            return ""

    def run_floor(self, data, figures, kind):
        _, env = fresh_home(self.root)
        loads = os.path.join(env["HOME"], "loads")
        url = self.prefix + self.page.lstrip("/")
        if self.page.startswith("/setup"):
            # The first-run page answers the key of the run, as Corvala's
            # window gets it from the launcher's ready line.
            key = os.urandom(32).hex()
            env = dict(env, CORVALA_SETUP_KEY=key)
            url = self.prefix + "setup?key=" + key
        window = ["env", "LD_PRELOAD=" + PROBE, "CORVALA_BENCH_LOADS=" + loads, self.minimal, "--engine-floor",
                  "--wait-for-server", url]
        before = self.backups(data)
        started = time.time()
        process = subprocess.Popen([self.floor, self.resources, data, str(self.port)] + window, env=env,
                                   stdout=subprocess.DEVNULL, stderr=ERRORS, start_new_session=True)
        try:
            loaded = wait_for_load(loads, self.prefix)
            if loaded is None:
                raise RuntimeError("the floor never loaded %s (log: %s)" % (url, self.postgres_log(data)))
            time.sleep(1)
            minimal = [p for p in descendants(process.pid) if self.comm(p).startswith("bench_minimal")]
            took = self.quit(process, minimal[0] if minimal else process.pid)
        finally:
            end_tree(process)
            end_group(process.pid)
        self.leftovers(data)
        self.settle_port()
        if figures is not None:
            figures.add(("local " + kind, "floor"), loaded - started)
            if kind == "later":
                figures.add(("local quit", "floor"), took)
                figures.add(("local backups", "floor"), self.backups(data) - before)

    @staticmethod
    def comm(pid):
        try:
            with open("/proc/%d/comm" % pid) as f:
                return f.read().strip()
        except OSError:
            return ""

    @staticmethod
    def postgres_log(data):
        try:
            with open(os.path.join(data, "logs", "postgres.log")) as f:
                return f.read()[-2000:]
        except OSError:
            return ""

    def measure(self, runs, figures):
        # Unmeasured first runs make the data folders of the later runs and
        # bring the programs into the page cache.
        later_env, later_data = self.corvala_home()
        self.run_corvala(later_env, later_data, None, "first")
        floor_later = self.floor_data()
        self.run_floor(floor_later, None, "first")
        for _ in range(runs):
            env, data = self.corvala_home()
            self.run_corvala(env, data, figures, "first")
            shutil.rmtree(env["HOME"], ignore_errors=True)
            fresh = self.floor_data()
            self.run_floor(fresh, figures, "first")
            shutil.rmtree(fresh, ignore_errors=True)
            self.run_corvala(later_env, later_data, figures, "later")
            self.run_floor(floor_later, figures, "later")


# ---------------------------------------------------------------- long use

# The pages of the long-use section. Each reports to the benchmark's server
# (/mark?key=...) and, at a checkpoint, waits until the benchmark has measured
# (/go?key=... answers 204 until then).
LONG_PAGES = {
    # Each click opens a window, whose page closes itself once loaded.
    "/cycle": """<!doctype html><meta charset="utf-8"><title>Cycles</title><body style="height:100vh">Cycles
<script>
var run = new URLSearchParams(location.search).get('run'), i = 0;
addEventListener('load', function () { fetch('/mark?key=' + run + '-ready'); });
addEventListener('click', function () {
  i++;
  var w = window.open('/closing?key=' + run + '-open-' + i, '_blank');
  var k = i, t = setInterval(function () {
    if (w && !w.closed) return;
    clearInterval(t); fetch('/mark?key=' + run + '-closed-' + k);
  }, 20);
});
</script></body>""",
    "/closing": """<!doctype html><meta charset="utf-8"><title>Opened</title><body>Opened
<script>
addEventListener('load', function () { window.close(); });
</script></body>""",
    # Navigates itself, pausing at the checkpoints.
    "/nav": """<!doctype html><meta charset="utf-8"><title>Navigation</title><body>%s
<script>
var q = new URLSearchParams(location.search), run = q.get('run'), i = +q.get('i'), stops = q.get('stops').split(',');
function next() { location.href = '/nav?run=' + run + '&i=' + (i + 1) + '&stops=' + q.get('stops'); }
addEventListener('load', function () {
  if (stops.indexOf(String(i)) < 0) return setTimeout(next, 0);
  fetch('/mark?key=' + run + '-' + i).then(function wait() {
    fetch('/go?key=' + run + '-' + i, { cache: 'no-store' }).then(function (r) {
      if (r.status == 200) { if (i < +stops[stops.length - 1]) next(); } else setTimeout(wait, 100);
    });
  });
});
</script></body>""" % CARDS,
    # Fetches once a second, as a page that polls its server does.
    "/poll": """<!doctype html><meta charset="utf-8"><title>Polling</title><body>%s<p id="n"></p>
<script>
var run = new URLSearchParams(location.search).get('run'), n = 0;
addEventListener('load', function () { fetch('/mark?key=' + run + '-ready'); });
setInterval(function () {
  fetch('/tick?run=' + run + '&n=' + (++n), { cache: 'no-store' }).then(function (r) { return r.text(); })
    .then(function (t) { document.getElementById('n').textContent = t; });
}, 1000);
</script></body>""" % CARDS,
    # Opens a window at each click: by window.open (how=open), or by the link
    # the page is, middle-clicked (how=middle) or left-clicked as a
    # target=_blank link (how=blank); tells of each key pressed in it.
    "/popups": """<!doctype html><meta charset="utf-8"><title>Popups</title><body style="margin:0">
<a id="l" href="/heavy" style="display:block;height:100vh">Open a report</a>
<script>
var q = new URLSearchParams(location.search), run = q.get('run'), how = q.get('how'), i = 0, l = document.getElementById('l');
l.href = '/heavy?run=' + run;
if (how == 'blank') l.target = '_blank';
addEventListener('load', function () { fetch('/mark?key=' + run + '-ready'); });
l.addEventListener('click', function (event) {
  if (how != 'open') return;
  event.preventDefault(); window.open('/heavy?run=' + run, '_blank');
});
addEventListener('keydown', function (event) { fetch('/mark?key=' + run + '-key-' + event.key); });
</script></body>""",
    # A heavy page: a table of 20,000 rows, then a long task of 150 ms every
    # 200 ms, as a page that keeps re-rendering a large live report does.
    "/heavy": """<!doctype html><meta charset="utf-8"><title>Report</title><body><table id="t"></table>
<script>
var run = new URLSearchParams(location.search).get('run'), t = document.getElementById('t'), rows = [];
for (var i = 0; i < 20000; i++) rows.push('<tr><td>' + i + '</td><td>Row ' + i + ' of the report</td><td>' + (i * 7 % 13) + '</td></tr>');
t.innerHTML = rows.join('');
addEventListener('load', function () {
  fetch('/heavy-loaded?run=' + run);
  (function work() {
    var end = Date.now() + 150, n = 0;
    while (Date.now() < end) { t.rows[n++ % t.rows.length].className = 'x' + n % 3; void t.offsetHeight; }
    setTimeout(work, 50);
  })();
});
</script></body>""",
    # Starts a download every 50 ms through frames, then tells its height.
    "/downloads": """<!doctype html><meta charset="utf-8"><title>Downloads</title><body>Downloads
<script>
var q = new URLSearchParams(location.search), run = q.get('run'), count = +q.get('count'), i = 0;
addEventListener('load', function () {
  fetch('/mark?key=' + run + '-before&value=' + innerHeight);
  var t = setInterval(function () {
    if (++i > count) { clearInterval(t); return; }
    var f = document.createElement('iframe'); f.style.display = 'none';
    f.src = '/attachment?run=' + run + '&i=' + i; document.body.appendChild(f);
  }, 50);
  setInterval(function () { fetch('/mark?key=' + run + '-height-' + Date.now() + '&value=' + innerHeight); }, 250);
});
</script></body>""",
}


def slope(points):
    """The least-squares slope of (x, y) points."""
    n = len(points)
    mx = sum(x for x, _ in points) / n
    my = sum(y for _, y in points) / n
    sxx = sum((x - mx) ** 2 for x, _ in points)
    return sum((x - mx) * (y - my) for x, y in points) / sxx if sxx else 0.0


# The engine floor's content managers that the polling page is also run
# under: what Corvala's per-view page scripts ask of the engine, one part at
# a time, without any of their work.
FLOOR_VARIANTS = (
    ("one empty page script", ("--empty-script",)),
    ("one script message handler", ("--message-handler",)),
    ("both, in a script world of their own", ("--empty-script", "--message-handler", "--isolated-world")),
)


class LongUse:
    """Corvala beside the engine floor over a long session's worth of use.
    Memory is private dirty (the program's own writes; steady on a shared
    machine): of the UI process for windows and navigations, of the web
    process for the polling page. Growth is taken between a checkpoint after
    a settling start and the end, so that caches filled once do not count."""

    def __init__(self, root, base, recorder, corvala_c, engine, variants, cycles, navigations, minutes, downloads):
        self.root, self.base, self.recorder = root, base, recorder
        self.contenders = (corvala_c, engine)
        # The engine floor with what a content manager may hold (FLOOR_VARIANTS),
        # polled beside the others: the engine's own share of the growth.
        self.variants = variants
        self.cycles, self.navigations, self.minutes, self.downloads = cycles, navigations, minutes, downloads

    @staticmethod
    def dirty(pid):
        try:
            with open("/proc/%d/smaps_rollup" % pid) as f:
                for line in f:
                    if line.startswith("Private_Dirty:"):
                        return int(line.split()[1]) / 1024.0
        except OSError:
            pass
        return None

    @staticmethod
    def web_process(pid):
        for p in descendants(pid):
            if LocalMode.comm(p).startswith("WebKitWebProces"):
                return p
        return None

    def spawn(self, contender, path):
        argv, env = contender.command(self.root, self.base.rstrip("/") + path)
        return subprocess.Popen(argv, env=env, stdout=subprocess.DEVNULL, stderr=ERRORS)

    def need(self, key, timeout=60):
        found = self.recorder.wait(key, timeout)
        if found is None:
            raise RuntimeError("the long-use page never reported %s" % key)
        return found

    def windows(self, contender, run, figures):
        process = self.spawn(contender, "/cycle?run=" + run)
        try:
            self.need(run + "-ready")
            time.sleep(0.5)
            settle = max(10, self.cycles // 10)
            start = None
            # The opener's window, found while it is the only one.
            window = x_window(process.pid)
            done = 0
            for i in range(1, self.cycles + 1):
                # A click that a loaded machine lost is given again, once.
                for _ in range(2):
                    subprocess.run(["xdotool", "mousemove", "--window", window, "400", "500", "click", "1"], check=True)
                    if self.recorder.wait("%s-closed-%d" % (run, i), 15) is not None:
                        break
                else:
                    break
                done = i
                if i == settle:
                    time.sleep(1)
                    start = self.dirty(process.pid)
            if done <= settle:
                raise RuntimeError("%s closed only %d windows" % (contender.name, done))
            time.sleep(1)
            end = self.dirty(process.pid)
            figures.add(("long windows", contender.name), (end - start) * 1024 / (done - settle))
            figures.add(("long windows done", contender.name), done)
        finally:
            end_tree(process)

    def navigate(self, contender, run, figures):
        settle = max(10, self.navigations // 10)
        stops = "%d,%d" % (settle, self.navigations)
        process = self.spawn(contender, "/nav?run=%s&i=0&stops=%s" % (run, stops))
        try:
            values = []
            for stop in (settle, self.navigations):
                self.need("%s-%d" % (run, stop), 120)
                time.sleep(1)
                values.append(self.dirty(process.pid))
                self.recorder.release("%s-%d" % (run, stop))
            figures.add(("long navigations", contender.name), values[1] - values[0])
        finally:
            end_tree(process)

    def poll(self, runs, figures):
        """All contenders at once: minutes of polling are too long to take
        in turns, and side by side they share the machine's load alike. The
        web process's private dirty memory is read every ten seconds, and the
        growth is the least-squares slope from the settled start on, which a
        collection that happens to fall on the last reading does not move."""
        processes = {}
        try:
            for c, run in runs:
                processes[c.name] = self.spawn(c, "/poll?run=" + run)
            for c, run in runs:
                self.need(run + "-ready")
            web = {name: self.web_process(p.pid) for name, p in processes.items()}
            settle = max(30.0, self.minutes * 6)
            time.sleep(settle)
            began = time.time()
            samples = {name: [] for name in processes}
            while True:
                now = time.time() - began
                for name, pid in web.items():
                    value = self.dirty(pid) if pid else None
                    if value is not None:
                        samples[name].append((now / 60.0, value))
                if now >= self.minutes * 60 - settle:
                    break
                time.sleep(min(10.0, max(0.0, self.minutes * 60 - settle - now)))
            for name, points in samples.items():
                if len(points) < 3:
                    raise RuntimeError("the web process of %s went away while it polled" % name)
                figures.add(("long polling", name), slope(points))
                figures.add(("long polling total", name), points[-1][1] - points[0][1])
        finally:
            for p in processes.values():
                end_tree(p)

    def download_bar(self, contender, run, figures):
        process = self.spawn(contender, "/downloads?run=%s&count=%d" % (run, self.downloads))
        try:
            self.need(run + "-before")
            before = self.recorder.value(run + "-before")
            window = x_window(process.pid)
            geometry = lambda: subprocess.run(["xdotool", "getwindowgeometry", window], stdout=subprocess.PIPE,
                                              text=True).stdout.split("Geometry:")[-1].strip()
            size_before = geometry()
            deadline = time.time() + 60
            while self.recorder.count(run + "-attachment") < self.downloads and time.time() < deadline:
                time.sleep(0.1)
            time.sleep(1)
            heights = self.recorder.values_of(run + "-height-")
            figures.add(("long bar", "page before"), before)
            figures.add(("long bar", "page lowest"), min(heights) if heights else before)
            figures.add(("long bar", "window before"), size_before)
            figures.add(("long bar", "window after"), geometry())
            figures.add(("long bar", "served"), self.recorder.count(run + "-attachment"))
        finally:
            end_tree(process)

    def measure(self, figures, notes):
        c, e = self.contenders
        # A part given no cycles (navigations, downloads, minutes) is left out.
        parts = [(self.windows, x, "lu-win-%s" % x.name.split()[0]) for x in (c, e) if self.cycles]
        parts += [(self.navigate, x, "lu-nav-%s" % x.name.split()[0]) for x in (c, e) if self.navigations]
        if self.downloads:
            parts.append((self.download_bar, c, "lu-dl"))
        for part, contender, run in parts:
            # One part that fails on a loaded machine costs its own figures only.
            try:
                part(contender, run, figures)
            except (RuntimeError, subprocess.CalledProcessError, TypeError) as failure:
                notes.append("long use, %s: %s" % (part.__name__, failure))
        if not self.minutes:
            return
        try:
            self.poll([(x, "lu-poll-%d" % i) for i, x in enumerate((c, e) + tuple(self.variants))], figures)
        except (RuntimeError, TypeError) as failure:
            notes.append("long use, polling: %s" % failure)


class Popups:
    """Ten heavy pages in windows that the first window's page opened, then
    how long a key pressed in the first window takes to reach its page and how
    long that window's menu takes to open. The windows are opened as a page
    can: by window.open, whose window the engine makes in the opener's web
    process, by a target=_blank link, or by a middle click on a link, which
    Corvala opens as a new window of its own."""

    HOWS = (("open", "window.open"), ("blank", "a target=_blank link"), ("middle", "a middle click on a link"))

    def __init__(self, root, base, recorder, corvala_c, windows=10, keys="abcde", menus=3):
        self.root, self.base, self.recorder, self.corvala = root, base, recorder, corvala_c
        self.windows, self.keys, self.menus = windows, keys, menus

    @staticmethod
    def visible(pid):
        return set(subprocess.run(["xdotool", "search", "--onlyvisible", "--pid", str(pid)], stdout=subprocess.PIPE,
                                  stderr=subprocess.DEVNULL, text=True).stdout.split())

    def run(self, how, run, figures):
        argv, env = self.corvala.command(self.root, self.base.rstrip("/") + "/popups?run=%s&how=%s" % (run, how))
        process = subprocess.Popen(argv, env=env, stdout=subprocess.DEVNULL, stderr=ERRORS)
        try:
            if self.recorder.wait(run + "-ready", 60) is None:
                raise RuntimeError("the popups page never loaded")
            window = x_window(process.pid)
            time.sleep(0.5)
            for i in range(1, self.windows + 1):
                subprocess.run(["xdotool", "windowraise", window], check=True)
                subprocess.run(["xdotool", "mousemove", "--window", window, "400", "300", "click", "2" if how == "middle" else "1"],
                               check=True)
                deadline = time.time() + 60
                while self.recorder.count(run + "-heavy") < i and time.time() < deadline:
                    time.sleep(0.05)
                if self.recorder.count(run + "-heavy") < i:
                    raise RuntimeError("%s: window %d never loaded its page" % (how, i))
            time.sleep(2)
            figures.add(("popups processes", how), sum(1 for p in descendants(process.pid)
                                                      if LocalMode.comm(p).startswith("WebKitWebProces")))
            # Without a window manager the window needs the input focus given.
            subprocess.run(["xdotool", "windowraise", window], check=True)
            subprocess.run(["xdotool", "windowfocus", "--sync", window], check=True)
            for key in self.keys:
                pressed = time.time()
                subprocess.run(["xdotool", "key", key], check=True)
                arrived = self.recorder.wait("%s-key-%s" % (run, key), 60)
                if arrived is None:
                    raise RuntimeError("%s: the key %s never reached the page" % (how, key))
                figures.add(("popups key", how), arrived - pressed)
                time.sleep(0.2)
            for _ in range(self.menus):
                before = self.visible(process.pid)
                pressed = time.time()
                subprocess.run(["xdotool", "key", "F10"], check=True)
                while not (self.visible(process.pid) - before) and time.time() - pressed < 30:
                    pass
                figures.add(("popups menu", how), time.time() - pressed)
                subprocess.run(["xdotool", "key", "Escape"], check=True)
                time.sleep(0.5)
        finally:
            end_tree(process)

    def measure(self, runs, figures, notes):
        for i in range(runs):
            for how, _ in self.HOWS:
                try:
                    self.run(how, "pop-%s-%d" % (how, i), figures)
                except (RuntimeError, subprocess.CalledProcessError, TypeError) as failure:
                    notes.append("popups: %s" % failure)


# ---------------------------------------------------------------- the report

LABEL = 50
KINDS = {"uss": "USS", "pss": "PSS", "dirty": "dirty"}


def row(label, values, unit, scale=1.0):
    values = [v * scale for v in values]
    return "%-*s %8.3f %8.3f %8.3f %s" % (LABEL, label, min(values), statistics.median(values), max(values), unit)


def ratio(label, value):
    return "%-*s %8s %7.2fx" % (LABEL, label, "", value)


def ensure_display():
    if os.environ.get("DISPLAY"):
        return None
    for number in range(90, 200):
        if not os.path.exists("/tmp/.X11-unix/X%d" % number) and not os.path.exists("/tmp/.X%d-lock" % number):
            server = subprocess.Popen(["Xvfb", ":%d" % number, "-screen", "0", "1920x1200x24", "-nolisten", "tcp"],
                                      stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
            for _ in range(100):
                if os.path.exists("/tmp/.X11-unix/X%d" % number):
                    break
                time.sleep(0.05)
            if server.poll() is None:
                os.environ["DISPLAY"] = ":%d" % number
                return server
    raise RuntimeError("no free display for Xvfb")


def load_average():
    with open("/proc/loadavg") as f:
        return " ".join(f.read().split()[:3])


def run_as_user(args):
    """Runs this benchmark again as the unprivileged user; answers its exit status."""
    try:
        pwd.getpwnam(USER)
    except KeyError:
        subprocess.run(["flock", os.path.join(tempfile.gettempdir(), "corvala-test-user.lock"), "sh", "-c",
                        "id -u %s >/dev/null 2>&1 || useradd --system --user-group --create-home --shell /usr/sbin/nologin %s"
                        % (USER, USER)], check=True)
    build = os.path.abspath(args.build)
    here = os.path.dirname(os.path.abspath(__file__))
    needed = [os.path.join(here, "desktop.py"), os.path.join(here, "floor-server.sh"),
              os.path.join(build, "stage", "bin", "corvala"), os.path.join(build, "bench", "bench_minimal_window"),
              os.path.join(build, "bench", "bench_load_probe.so")]
    copy = None
    reachable = subprocess.run(["runuser", "-u", USER, "--", "sh", "-c", 'for f; do test -r "$f" || exit 1; done', "-"] + needed
                               + [os.path.join(build, "stage", "share", "corvala")]).returncode == 0
    if not reachable:
        # A checkout the user cannot reach (under /root, say) is copied.
        copy = tempfile.mkdtemp(prefix="corvala-bench-copy-")
        os.makedirs(os.path.join(copy, "bench"))
        os.makedirs(os.path.join(copy, "build", "bench"))
        os.makedirs(os.path.join(copy, "build", "stage", "bin"))
        for name in ("desktop.py", "floor-server.sh"):
            shutil.copy2(os.path.join(here, name), os.path.join(copy, "bench"))
        for name in ("bench_minimal_window", "bench_load_probe.so"):
            shutil.copy2(os.path.join(build, "bench", name), os.path.join(copy, "build", "bench"))
        for name in ("corvala", "bench_launcher_messages"):
            if os.path.exists(os.path.join(build, "stage", "bin", name)):
                shutil.copy2(os.path.join(build, "stage", "bin", name), os.path.join(copy, "build", "stage", "bin"))
        shutil.copytree(os.path.join(build, "stage", "share"), os.path.join(copy, "build", "stage", "share"), symlinks=True)
        subprocess.run(["chmod", "-R", "a+rX", copy], check=True)
        os.sync()
        here, build = os.path.join(copy, "bench"), os.path.join(copy, "build")
    home = tempfile.mkdtemp(prefix="corvala-bench-home-")
    shutil.chown(home, USER, USER)
    python = "/usr/bin/python3" if os.access("/usr/bin/python3", os.X_OK) else sys.executable
    print("Started as root: running as the unprivileged user %s (PostgreSQL refuses root), on a display of its own" % USER,
          flush=True)
    argv = [python, os.path.join(here, "desktop.py"), "--build", build, "--runs", str(args.runs), "--sections", args.sections,
            "--cycles", str(args.cycles), "--navigations", str(args.navigations), "--minutes", str(args.minutes),
            "--downloads", str(args.downloads)]
    if args.verbose:
        argv.append("--verbose")
    environment = ["HOME=" + home, "PATH=/usr/local/bin:/usr/bin:/bin", "LANG=C.UTF-8", "TMPDIR=/tmp"]
    try:
        return subprocess.run(["runuser", "-u", USER, "--", "env", "-i"] + environment + argv).returncode
    finally:
        shutil.rmtree(home, ignore_errors=True)
        if copy:
            shutil.rmtree(copy, ignore_errors=True)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--build", default=os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "build"))
    parser.add_argument("--runs", type=int, default=5)
    parser.add_argument("--sections", default=",".join(SECTIONS),
                        help="comma-separated, from: " + ", ".join(SECTIONS))
    parser.add_argument("--cycles", type=int, default=200, help="long use: window cycles (0 leaves them out)")
    parser.add_argument("--navigations", type=int, default=200, help="long use: navigations (0 leaves them out)")
    parser.add_argument("--minutes", type=float, default=10, help="long use: minutes of the polling page (0 leaves it out)")
    parser.add_argument("--downloads", type=int, default=100, help="long use: downloads for the bar (0 leaves them out)")
    parser.add_argument("--verbose", action="store_true", help="let the contenders' error output through")
    args = parser.parse_args()
    sections = [s for s in args.sections.split(",") if s]
    for section in sections:
        if section not in SECTIONS:
            sys.exit("unknown section %r; the sections are %s" % (section, ", ".join(SECTIONS)))
    if os.geteuid() == 0:
        sys.exit(run_as_user(args))
    global ERRORS, LOG
    if args.verbose:
        ERRORS, LOG = None, "on the terminal (--verbose)"
    else:
        # The contenders, the session bus and the services it starts (the
        # portals) write their warnings here, so that the figures stay readable.
        LOG = os.path.join(tempfile.gettempdir(), "corvala-bench-%s.log" % time.strftime("%Y%m%d-%H%M%S"))
        ERRORS = open(LOG, "a")
    bus = None
    if "DBUS_SESSION_BUS_ADDRESS" not in os.environ and shutil.which("dbus-daemon"):
        bus = subprocess.Popen(["dbus-daemon", "--session", "--nofork", "--print-address=1"], stdout=subprocess.PIPE,
                               stderr=ERRORS, text=True)
        os.environ["DBUS_SESSION_BUS_ADDRESS"] = bus.stdout.readline().strip()

    global PROBE
    build = os.path.abspath(args.build)
    corvala = os.path.join(build, "stage", "bin", "corvala")
    minimal = os.path.join(build, "bench", "bench_minimal_window")
    PROBE = os.path.join(build, "bench", "bench_load_probe.so")
    for path in (corvala, minimal, PROBE):
        if not os.access(path, os.R_OK):
            sys.exit("%s is missing: build first (scripts/setup)" % path)

    xvfb = ensure_display()
    recorder = Recorder()
    server = serve(recorder)
    base = "http://127.0.0.1:%d/" % server.server_address[1]
    root = tempfile.mkdtemp(prefix="corvala-bench-")
    if not os.environ.get("XDG_RUNTIME_DIR"):
        # GTK and WebKit want a private runtime folder, as a login session gives one.
        os.environ["XDG_RUNTIME_DIR"] = tempfile.mkdtemp(prefix="runtime-", dir=root)
    load_before = load_average()
    notes = []

    def corvala_hosted(run_root, url):
        return [corvala_package(run_root, corvala)], hosted_env(run_root, url)

    def minimal_window(*flags):
        def command(run_root, url):
            _, env = fresh_home(run_root)
            return [minimal] + list(flags) + [url], env
        return command

    corvala_c = Contender("Corvala", corvala_hosted)
    naive = Contender("minimal window, defaults", minimal_window())
    engine = Contender("minimal window, engine floor", minimal_window("--engine-floor"))
    contenders = [corvala_c, naive, engine]
    chromium = shutil.which("chromium")
    if chromium:
        def chromium_app(*flags):
            def command(run_root, url):
                home, env = fresh_home(run_root)
                argv = [chromium, "--app=" + url, "--user-data-dir=" + os.path.join(home, "profile"), "--no-first-run",
                        "--disable-background-networking", "--disable-component-update", "--disable-sync",
                        "--no-default-browser-check"] + list(flags)
                if os.geteuid() == 0:
                    argv.append("--no-sandbox")
                return argv, env
            return command
        contenders.append(Contender("Chromium app mode", chromium_app()))
        if not has_gpu():
            contenders.append(Contender("Chromium app mode, --disable-gpu", chromium_app("--disable-gpu")))
    elif "start" in sections:
        notes.append("chromium is not installed: Chromium's app mode is not measured (the benchmark installs nothing)")

    xdotool = shutil.which("xdotool") is not None
    quitting = ["signal"] + (["keys"] if xdotool else [])
    if not xdotool:
        notes.append("xdotool is not installed: Ctrl+Q is not measured (SIGTERM instead) and the windows and long-use sections are skipped")
        sections = [s for s in sections if s not in ("windows", "longuse")]

    local = None
    if "local" in sections:
        local = LocalMode(build, root, minimal, "keys" if xdotool else "signal")
        missing = local.missing()
        if missing:
            notes.append("the local-mode section is skipped: %s is missing (the benchmark installs nothing)" % missing)
            sections.remove("local")
    messages = os.path.join(build, "stage", "bin", "bench_launcher_messages")
    if "messages" in sections and not os.access(messages, os.X_OK):
        notes.append("bench_launcher_messages is not built: the launcher-message figures are not measured")
        sections.remove("messages")
    window_counts = (1, 4, 16)

    figures = Figures()
    try:
        for note in notes:
            print(note, flush=True)
        if "start" in sections:
            print("Measuring start and memory ...", flush=True)
            for i in range(-1, args.runs):  # round -1 warms the caches and is not counted
                for c in contenders:
                    run = "%s-%d" % ("".join(ch for ch in c.name if ch.isalnum()), i)
                    hosted_run(c, root, base, recorder, run, figures if i >= 0 else Figures())
        if "timeline" in sections:
            print("Measuring the start-up timeline ...", flush=True)
            for i in range(-1, args.runs):
                for c in (corvala_c, engine):
                    run = "tl-%s-%d" % (c.name.split()[0], i)
                    timeline_run(c, root, base, recorder, run, figures if i >= 0 else Figures())
        if "windows" in sections:
            print("Measuring windows ...", flush=True)
            for i in range(-1, args.runs):  # round -1 warms the caches and is not counted
                for n in window_counts if i >= 0 else (1,):
                    for c in (corvala_c, engine):
                        run = "win-%s-%d-%d" % (c.name.split()[0], n, i)
                        try:
                            hosted_run(c, root, base, recorder, run, figures if i >= 0 else Figures(), windows=n, section="windows")
                        except RuntimeError as error:
                            # A click that missed (a window raised late) spoils one run, not the series.
                            print("  %s; its run is made again" % error, flush=True)
                            hosted_run(c, root, base, recorder, run + "-again", figures if i >= 0 else Figures(), windows=n,
                                       section="windows")
        if "ready" in sections:
            print("Measuring the ready line and quitting with a scripted launcher ...", flush=True)
            for i in range(args.runs):
                for quit_by in quitting:
                    scripted_run(corvala, root, base, recorder, "local-%s-%d" % (quit_by, i), figures, quit_by)
                    warm_run(minimal, root, base, recorder, "warm-%s-%d" % (quit_by, i), figures)
        if "local" in sections:
            print("Measuring local mode with the demonstration package ...", flush=True)
            local.measure(args.runs, figures)
        if "longuse" in sections:
            print("Measuring long use (about %d minutes) ..." % round(args.minutes + 3), flush=True)
            variants = [Contender("engine floor, " + name, minimal_window("--engine-floor", *flags)) for name, flags in FLOOR_VARIANTS]
            LongUse(root, base, recorder, corvala_c, engine, variants, args.cycles, args.navigations, args.minutes,
                    args.downloads).measure(figures, notes)
        if "popups" in sections:
            print("Measuring ten heavy pages in windows a page opened ...", flush=True)
            Popups(root, base, recorder, corvala_c).measure(args.runs, figures, notes)
        messages_lines = []
        if "messages" in sections:
            out = subprocess.run([messages], stdout=subprocess.PIPE, text=True, check=True).stdout
            messages_lines = [line for line in out.splitlines() if "KiB" in line and "MB/s" in line or "time ratio" in line]
    finally:
        server.shutdown()
        shutil.rmtree(root, ignore_errors=True)
        if xvfb:
            xvfb.terminate()
        if bus:
            bus.terminate()
            bus.wait()

    m = lambda key: statistics.median(figures[key])
    targets = []
    print("\nCorvala desktop benchmark: %d runs each, alternating, %d cores, %s" % (args.runs, os.cpu_count(), time.strftime("%Y-%m-%d")))
    print("Load average (1, 5, 15 min) before %s, after %s; other programs share this machine" % (load_before, load_average()))
    print("Engine floor: Corvala's rendering choice (%s path) and web-process sandbox"
          % ("WebKit's default" if has_gpu() else "software: no GPU render node"))
    for note in notes:
        print("Note: " + note)
    print("%-*s %8s %8s %8s" % (LABEL, "", "min", "median", "max"))
    if "start" in sections:
        print("1. Hosted cold start: spawn to the first page's load event")
        for c in contenders:
            print(row("  " + c.name, figures[("start", c.name)], "s"))
        for c in contenders[1:]:
            print(ratio("  Corvala / " + c.name, m(("start", "Corvala")) / m(("start", c.name))))
        targets.append(("hosted cold start / engine floor", m(("start", "Corvala")) / m(("start", engine.name)), "<= 1.03x"))
        print("   spawn to the page's first request at the server")
        for c in contenders:
            print(row("  " + c.name, figures[("start request", c.name)], "ms", 1000))
        later = (m(("start request", "Corvala")) - m(("start request", engine.name))) * 1000
        print("%-*s %8s %+7.1f ms" % (LABEL, "  Corvala - minimal window, engine floor", "", later))
        targets.append(("first request, Corvala - engine floor (ms)", later, "<= 10"))
        print("2. Memory, one window: USS (private), PSS and private dirty of the process tree, 2 s after the load event")
        for kind in KINDS:
            for c in contenders:
                print(row("  %s %s (%d processes)" % (KINDS[kind], c.name, round(m(("start processes", 1, c.name)))),
                          figures[("start " + kind, 1, c.name)], "MB"))
            for c in contenders[1:]:
                print(ratio("  %s Corvala / %s" % (KINDS[kind], c.name),
                            m(("start " + kind, 1, "Corvala")) / m(("start " + kind, 1, c.name))))
    if "timeline" in sections:
        print("1b. Start-up timeline, hosted: Corvala beside the engine floor (CORVALA_TIMELINE, monotonic stamps)")
        print_timeline(figures, ("Corvala", engine.name))
    if "windows" in sections:
        print("3. Windows: USS, PSS and private dirty of the process tree with 1, 4 and 16 windows (the page opens them)")
        for n in window_counts:
            for kind in KINDS:
                for c in (corvala_c, engine):
                    print(row("  %d: %s %s (%d processes)" % (n, KINDS[kind], c.name, round(m(("windows processes", n, c.name)))),
                              figures[("windows " + kind, n, c.name)], "MB"))
                print(ratio("  %d: %s Corvala / engine floor" % (n, KINDS[kind]),
                            m(("windows " + kind, n, "Corvala")) / m(("windows " + kind, n, engine.name))))
        for n, target in ((1, "<= 1.03x"), (16, "<= 1.03x")):
            targets.append(("USS, %d window%s / engine floor" % (n, "s" if n > 1 else ""),
                            m(("windows uss", n, "Corvala")) / m(("windows uss", n, engine.name)), target))
    if "ready" in sections:
        print("4. Scripted launcher: ready line to the load event of open")
        print(row("  Corvala", figures[("ready", "Corvala")], "ms", 1000))
        print(row("  engine floor, the page into a warm view", figures[("ready", "warm")], "ms", 1000))
        print(ratio("  Corvala / warm view", m(("ready", "Corvala")) / m(("ready", "warm"))))
        targets.append(("ready line to load / warm view", m(("ready", "Corvala")) / m(("ready", "warm")), "<= 1.10x"))
        print("5. Quit, with a scripted launcher that exits at once on SIGTERM")
        names = {"signal": "SIGTERM", "keys": "Ctrl+Q"}
        for quit_by in quitting:
            print(row("  %s to Corvala's exit" % names[quit_by], figures[("quit", quit_by)], "ms", 1000))
            print(row("  %s, beyond the launcher's exit" % names[quit_by], figures[("quit beyond launcher", quit_by)], "ms", 1000))
    if "local" in sections:
        how = "Ctrl+Q" if local.quit_by == "keys" else "SIGTERM"
        print("6. Local mode, demonstration package (page %s): Corvala and its launcher beside bench/floor-server.sh" % local.page)
        rows = (("first", "first run (initdb): spawn to the page's load event", "<= 1.00x", "local mode, first run / script floor"),
                ("later", "later runs: spawn to the page's load event", "<= 1.03x", "local mode, later runs / script floor"),
                ("quit", "%s to exit, with the backup" % how, "<= 1.00x", "quit with the real launcher / script floor"))
        for kind, title, target, name in rows:
            print("  " + title)
            for who, label in (("Corvala", "Corvala"), ("floor", "script floor")):
                print(row("    " + label, figures[("local " + kind, who)], "s"))
            value = m(("local " + kind, "Corvala")) / m(("local " + kind, "floor"))
            print(ratio("    Corvala / script floor", value))
            targets.append((name, value, target))
        for who in ("Corvala", "floor"):
            if min(figures[("local backups", who)]) < 1:
                print("  Warning: a quit of %s wrote no backup" % who)
    if "longuse" in sections:
        print("7. Long use: growth of private dirty memory from a settled start (a tenth of the way) to the end")
        names = (("Corvala", "Corvala"), (engine.name, "engine floor"))
        cell = lambda key, digits=2: "%9.*f" % (digits, m(key)) if key in figures else "%9s" % "-"
        print("%-*s %9s %9s" % (LABEL, "", "Corvala", "floor"))
        lines = (("long windows", "  UI process, KB per window opened and closed (%d)" % args.cycles, 2),
                 ("long navigations", "  UI process, MB over %d navigations" % args.navigations, 2),
                 ("long polling", "  web process, MB per minute of polling (%g min)" % args.minutes, 3))
        for key, label, digits in lines:
            print("%-*s %s %s" % (LABEL, label, cell((key, names[0][0]), digits), cell((key, names[1][0]), digits)))
        if ("long polling total", "Corvala") in figures:
            print("%-*s %s %s" % (LABEL, "    in all, MB from the settled start to the end", cell(("long polling total", "Corvala")),
                                 cell(("long polling total", engine.name))))
        for name, _ in FLOOR_VARIANTS:
            print("%-*s %9s %s" % (LABEL, "    floor, " + name, "", cell(("long polling", "engine floor, " + name), 3)))
        if ("long bar", "served") in figures:
            print("  Corvala's window with %d downloads from one page (%d served):" % (args.downloads, m(("long bar", "served"))))
            print("%-*s %9.0f px, %9.0f px at the least" % (LABEL, "    the page's height before", m(("long bar", "page before")),
                                                         m(("long bar", "page lowest"))))
            print("%-*s %s, after %s" % (LABEL, "    the window's size before", figures[("long bar", "window before")][0],
                                         figures[("long bar", "window after")][0]))
            targets.append(("download bar: page height lost (px)", m(("long bar", "page before")) - m(("long bar", "page lowest")), "<= 200"))
        for key, name in (("long windows", "long use: KB per window"), ("long polling", "long use: MB per minute of polling")):
            if (key, "Corvala") in figures:
                targets.append((name + ", Corvala - floor", m((key, "Corvala")) - m((key, engine.name)), "<= 0"))
        if ("long navigations", "Corvala") in figures:
            targets.append(("long use: navigations, MB beyond the floor",
                            m(("long navigations", "Corvala")) - m(("long navigations", engine.name)), "<= 10"))
    if "popups" in sections:
        print("8. Ten heavy pages in windows the first window's page opened: that window's key and menu (Corvala)")
        for how, label in Popups.HOWS:
            if ("popups key", how) not in figures:
                continue
            print("  opened by %s: %d web processes" % (label, round(m(("popups processes", how)))))
            print(row("    a key, pressed to its arrival in the page", figures[("popups key", how)], "ms", 1000))
            print(row("    the menu (F10), pressed to shown", figures[("popups menu", how)], "ms", 1000))
    if messages_lines:
        print("9. Launcher messages (bench_launcher_messages)")
        for line in messages_lines:
            print("  " + line.strip())
    if targets:
        print("Against the targets (medians, within this run):")
        for name, value, target in targets:
            limit = float(target.split()[1].rstrip("x"))
            unit = "x" if target.endswith("x") else " "
            print("  %-*s %6.2f%s  target %s  %s" % (LABEL, name, value, unit, target, "met" if value <= limit else "missed"))
    print("Targets: hosted start <= 1.03x engine floor, its first request at most 10 ms after the floor's; local later")
    print("         runs <= 1.03x, first run and quit <= 1.00x script floor; ready to load <= 1.10x warm view; USS <=")
    print("         1.03x engine floor with 1 and 16 windows; long use: per window and per minute no more than the")
    print("         minimal window, navigations within 10 MB of it, the download bar's height bounded;")
    print("         launcher messages >= 200 MB/s at 64 KiB, linear, bounded")
    print("The contenders' and the session bus's own output: %s" % LOG)


PROBE = None
ERRORS = subprocess.DEVNULL
LOG = None

if __name__ == "__main__":
    main()
