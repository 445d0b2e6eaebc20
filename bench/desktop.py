#!/usr/bin/env python3
"""Desktop benchmark: Corvala side by side with the engine's floor (a minimal
WebKitGTK window) and Chromium's app mode.

    python3 bench/desktop.py [--build build] [--runs 5]

It needs a built tree (scripts/setup) and python3; it starts its own Xvfb and
session bus when none is given. Chromium is measured when `chromium` is on
PATH, and quitting by Ctrl+Q when `xdotool` is; the benchmark installs
nothing itself. Every page is served on 127.0.0.1 by the benchmark; a page's
load event calls back to that server, which records the time. Each round runs
the contenders one after the other (A B C A B C ...), each with a fresh HOME.
"""

import argparse
import http.server
import os
import shutil
import signal
import socket
import statistics
import subprocess
import sys
import tempfile
import threading
import time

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
            if path == "/loaded":
                recorder.mark(run)
                body, kind = b"", "text/plain"
            else:
                body, kind = (PAGE % (CARDS, run)).encode(), "text/html; charset=utf-8"
            self.send_response(200)
            self.send_header("Content-Type", kind)
            self.send_header("Content-Length", str(len(body)))
            self.send_header("Cache-Control", "no-store")
            self.end_headers()
            self.wfile.write(body)

    server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler)
    threading.Thread(target=server.serve_forever, daemon=True).start()
    return server


def descendants(pid):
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
    tree, todo = [], [pid]
    while todo:
        p = todo.pop()
        tree.append(p)
        todo.extend(children.get(p, []))
    return tree


def pss_mb(pid):
    total = 0
    processes = 0
    for p in descendants(pid):
        try:
            with open("/proc/%d/smaps_rollup" % p) as f:
                for line in f:
                    if line.startswith("Pss:"):
                        total += int(line.split()[1])
                        processes += 1
        except OSError:
            pass
    return total / 1024.0, processes


def end_tree(process):
    tree = descendants(process.pid)
    for p in reversed(tree):
        try:
            os.kill(p, signal.SIGKILL)
        except OSError:
            pass
    try:
        process.wait(timeout=10)
    except subprocess.TimeoutExpired:
        pass


def fresh_home(root):
    home = tempfile.mkdtemp(prefix="home-", dir=root)
    env = dict(os.environ)
    for name, sub in (("XDG_CONFIG_HOME", "config"), ("XDG_DATA_HOME", "data"), ("XDG_CACHE_HOME", "cache")):
        os.makedirs(os.path.join(home, sub))
        env[name] = os.path.join(home, sub)
    env["HOME"] = home
    return home, env


def corvala_package(root, binary, launcher=None):
    package = tempfile.mkdtemp(prefix="package-", dir=root)
    os.makedirs(os.path.join(package, "bin"))
    shutil.copy2(binary, os.path.join(package, "bin", "corvala"))
    resources = os.path.join(package, "share", "corvala")
    os.makedirs(resources)
    if launcher is not None:
        os.makedirs(os.path.join(resources, "app", "bin"))
        os.makedirs(os.path.join(resources, "php"))
        os.symlink("/bin/sh", os.path.join(resources, "php", "php"))
        with open(os.path.join(resources, "app", "bin", "desktop.php"), "w") as f:
            f.write(launcher)
    return os.path.join(package, "bin", "corvala")


class Contender:
    def __init__(self, name, command):
        self.name = name
        self.command = command  # (root, url) -> (argv, env)


def cold_start(contender, root, base, recorder, run, figures):
    argv, env = contender.command(root, base + "?run=" + run)
    started = time.time()
    process = subprocess.Popen(argv, env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    loaded = recorder.wait(run, 30)
    if loaded is None:
        end_tree(process)
        raise RuntimeError("%s never loaded its page" % contender.name)
    figures.setdefault(("start", contender.name), []).append(loaded - started)
    time.sleep(2)
    mb, processes = pss_mb(process.pid)
    figures.setdefault(("memory", contender.name), []).append(mb)
    figures.setdefault(("processes", contender.name), []).append(processes)
    end_tree(process)


LAUNCHER = """#!/bin/sh
trap 'date +%%s.%%N > "%(dir)s/term"; kill $! 2>/dev/null; exit 0' TERM
echo '{"status":"Preparing"}'
sleep 2
date +%%s.%%N > "%(dir)s/ready"
echo '{"ready":true,"url":"%(url)s","open":"%(open)s"}'
sleep 1000 &
wait
"""


def corvala_window(pid, timeout=10):
    """The X window Corvala shows (GTK sets _NET_WM_PID), or None."""
    deadline = time.time() + timeout
    while time.time() < deadline:
        found = subprocess.run(["xdotool", "search", "--onlyvisible", "--pid", str(pid)],
                               stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True).stdout.split()
        if found:
            return found[-1]
        time.sleep(0.05)
    return None


def local_mode(binary, root, base, recorder, run, figures, quit_by):
    """Local mode with a scripted launcher: ready line -> load event of open,
    then quit by `quit_by` ("signal": SIGTERM to Corvala; "keys": Ctrl+Q)."""
    work = tempfile.mkdtemp(prefix="local-", dir=root)
    launcher = LAUNCHER % {"dir": work, "url": base, "open": base + "?run=" + run}
    program = corvala_package(root, binary, launcher)
    _, env = fresh_home(root)
    process = subprocess.Popen([program], env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    loaded = recorder.wait(run, 30)
    if loaded is None:
        end_tree(process)
        raise RuntimeError("Corvala never loaded the ready page")
    with open(os.path.join(work, "ready")) as f:
        ready = float(f.read())
    figures.setdefault(("ready", "Corvala"), []).append(loaded - ready)
    time.sleep(0.5)
    if quit_by == "keys":
        window = corvala_window(process.pid)
        if window is None:
            end_tree(process)
            raise RuntimeError("Corvala's window was not found for Ctrl+Q")
        # Without a window manager the window needs the input focus given.
        subprocess.run(["xdotool", "windowfocus", "--sync", window], check=True)
        asked = time.time()
        subprocess.run(["xdotool", "key", "--clearmodifiers", "ctrl+q"], check=True)
    else:
        asked = time.time()
        process.send_signal(signal.SIGTERM)
    try:
        process.wait(timeout=60)
    except subprocess.TimeoutExpired:
        end_tree(process)
        raise RuntimeError("Corvala did not quit")
    exited = time.time()
    term = asked
    try:
        with open(os.path.join(work, "term")) as f:
            term = float(f.read())
    except OSError:
        pass
    figures.setdefault(("quit", quit_by), []).append(exited - asked)
    figures.setdefault(("quit beyond launcher", quit_by), []).append(exited - term)
    end_tree(process)


LABEL = 40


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
            os.environ["DISPLAY"] = ":%d" % number
            return server
    raise RuntimeError("no free display for Xvfb")


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--build", default=os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "build"))
    parser.add_argument("--runs", type=int, default=5)
    args = parser.parse_args()
    if "DBUS_SESSION_BUS_ADDRESS" not in os.environ and shutil.which("dbus-run-session"):
        os.execvp("dbus-run-session", ["dbus-run-session", "--", sys.executable] + sys.argv)

    build = os.path.abspath(args.build)
    corvala = os.path.join(build, "stage", "bin", "corvala")
    minimal = os.path.join(build, "bench", "bench_minimal_window")
    for path in (corvala, minimal):
        if not os.access(path, os.X_OK):
            sys.exit("%s is missing: build first (scripts/setup)" % path)

    xvfb = ensure_display()
    recorder = Recorder()
    server = serve(recorder)
    base = "http://127.0.0.1:%d/" % server.server_address[1]
    root = tempfile.mkdtemp(prefix="corvala-bench-")

    def corvala_hosted(run_root, url):
        program = corvala_package(run_root, corvala)
        home, env = fresh_home(run_root)
        os.makedirs(os.path.join(env["XDG_CONFIG_HOME"], "Corvala"))
        with open(os.path.join(env["XDG_CONFIG_HOME"], "Corvala", "defaults.ini"), "w") as f:
            f.write("[Corvala]\naddress=%s\n" % url)
        return [program], env

    def minimal_window(run_root, url):
        _, env = fresh_home(run_root)
        return [minimal, url], env

    contenders = [Contender("Corvala", corvala_hosted), Contender("minimal WebKitGTK", minimal_window)]
    chromium = shutil.which("chromium")
    if chromium:
        def chromium_app(run_root, url):
            home, env = fresh_home(run_root)
            argv = [chromium, "--app=" + url, "--user-data-dir=" + os.path.join(home, "profile"), "--no-first-run",
                    "--disable-background-networking", "--disable-component-update", "--disable-sync",
                    "--no-default-browser-check"]
            if os.geteuid() == 0:
                argv.append("--no-sandbox")
            return argv, env
        contenders.append(Contender("Chromium app mode", chromium_app))
    else:
        print("chromium is not installed: Chromium's app mode is not measured (the benchmark installs nothing)")

    quitting = ["signal"]
    if shutil.which("xdotool"):
        quitting.append("keys")
    else:
        print("xdotool is not installed: quitting by Ctrl+Q is not measured")

    figures = {}
    try:
        for i in range(args.runs):
            for contender in contenders:
                cold_start(contender, root, base, recorder, "%s-%d" % (contender.name.replace(" ", "_"), i), figures)
            for quit_by in quitting:
                local_mode(corvala, root, base, recorder, "local-%s-%d" % (quit_by, i), figures, quit_by)
    finally:
        server.shutdown()
        shutil.rmtree(root, ignore_errors=True)
        if xvfb:
            xvfb.terminate()

    print("\nCorvala desktop benchmark: %d runs each, alternating, %d cores, %s" % (args.runs, os.cpu_count(), time.strftime("%Y-%m-%d")))
    print("%-*s %8s %8s %8s" % (LABEL, "", "min", "median", "max"))
    median = lambda key: statistics.median(figures[key])
    print("1. Cold start: spawn to the first page's load event")
    for c in contenders:
        print(row("  " + c.name, figures[("start", c.name)], "s"))
    for c in contenders[1:]:
        print(ratio("  Corvala / " + c.name, median(("start", "Corvala")) / median(("start", c.name))))
    if not chromium:
        print("  Chromium app mode: not measured, chromium is not installed")
    print("2. Local mode: ready line to the load event of open")
    print(row("  Corvala", figures[("ready", "Corvala")], "ms", 1000))
    print("3. Memory: PSS of the process tree, 2 s after the load event")
    for c in contenders:
        print(row("  %s (%d processes)" % (c.name, round(median(("processes", c.name)))), figures[("memory", c.name)], "MB"))
    for c in contenders[1:]:
        print(ratio("  Corvala / " + c.name, median(("memory", "Corvala")) / median(("memory", c.name))))
    print("4. Quit, with a launcher that exits at once on SIGTERM")
    names = {"signal": "SIGTERM", "keys": "Ctrl+Q"}
    for quit_by in quitting:
        print(row("  %s to Corvala's exit" % names[quit_by], figures[("quit", quit_by)], "ms", 1000))
        print(row("  %s, beyond the launcher's exit" % names[quit_by], figures[("quit beyond launcher", quit_by)], "ms", 1000))
    print("Targets: start <= 1.0x Chromium and <= 1.10x minimal; ready <= 60 ms median; memory <= 0.65x Chromium;")
    print("         quit <= 100 ms beyond the launcher's exit")

if __name__ == "__main__":
    main()
