#!/usr/bin/python3
"""The fleet page under a site's load: N modules at the bridge's default
rate (a readings message a second each) through one Mosquitto into one page
in headless Chromium. Prints the first complete picture after login, the
time from a bridge's stamp on a readings message to the page showing it
(p50, p99), the browser's CPU and its memory over the run.

    /usr/bin/python3 bench/fleet-page/fleet_bench.py BUILD_DIR MODULES SECONDS [--real]

--real: real dvs-bridges on simulated modules; otherwise one publisher plays
every bridge (with the meta of a real one), which is what 200 modules on
one 2-core machine allow.
"""
import json
import os
import random
import sys
import tempfile
import threading
import time
from datetime import datetime, timezone

import paho.mqtt.client as paho
from selenium.webdriver.common.by import By

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "tests", "browser"))
from fleetharness import SITE, WAIT, Broker, Module, browser  # noqa: E402

BUILD, COUNT, SECONDS = os.path.abspath(sys.argv[1]), int(sys.argv[2]), float(sys.argv[3])
REAL = "--real" in sys.argv[4:]
TICK = os.sysconf("SC_CLK_TCK")


def stamp():
    return datetime.now(timezone.utc).isoformat(timespec="milliseconds").replace("+00:00", "Z")


def descendants(pid):
    children = {}
    for p in os.listdir("/proc"):
        if p.isdigit():
            try:
                with open(f"/proc/{p}/stat") as f:
                    fields = f.read().rsplit(")", 1)[1].split()
                children.setdefault(int(fields[1]), []).append(int(p))
            except OSError:
                pass
    out, todo = [], [pid]
    while todo:
        p = todo.pop()
        out.append(p)
        todo += children.get(p, [])
    return out


def usage(pids):
    """CPU seconds and resident bytes of the processes."""
    cpu = rss = 0
    for p in pids:
        try:
            with open(f"/proc/{p}/stat") as f:
                fields = f.read().rsplit(")", 1)[1].split()
            cpu += (int(fields[11]) + int(fields[12])) / TICK
            rss += int(fields[21]) * os.sysconf("SC_PAGE_SIZE")
        except OSError:
            pass
    return cpu, rss


def connect(broker):
    c = paho.Client(client_id=f"bench-{random.getrandbits(32)}", protocol=paho.MQTTv5)
    c.username_pw_set("bench", Broker.USERS["bench"])
    c.connect("127.0.0.1", broker.plain)
    c.loop_start()
    return c


def real_meta(folder, broker):
    """The meta that a real bridge publishes, to stand in for many."""
    got = threading.Event()
    meta = {}
    c = connect(broker)
    c.on_message = lambda _c, _u, m: (meta.setdefault("payload", m.payload), got.set())
    c.subscribe(f"dvs/{SITE}/probe/meta", qos=1)
    module = Module(BUILD, folder, broker, "probe", "bridge-b")
    got.wait(WAIT)
    module.stop()
    c.publish(f"dvs/{SITE}/probe/meta", b"", qos=1, retain=True).wait_for_publish()
    for sub in ("status", "setpoints", "alarms/active"):
        c.publish(f"dvs/{SITE}/probe/{sub}", b"", qos=1, retain=True).wait_for_publish()
    c.loop_stop()
    return meta["payload"]


def play(broker, meta, stop):
    """Every module's retained state, then a readings message a second each."""
    c = connect(broker)
    keys = [r["key"] for r in json.loads(meta)["readings"]]
    names = [f"m{i:03d}" for i in range(COUNT)]
    for n in names:
        for sub, payload in (("status", b"online"), ("meta", meta),
                             ("setpoints", json.dumps({"time": stamp(), "laser": 120, "probe": 100, "pulse": 100, "raman": 800})),
                             ("alarms/active", json.dumps({"time": stamp(), "alarms": []}))):
            c.publish(f"dvs/{SITE}/{n}/{sub}", payload, qos=1, retain=True)
    seq = 0
    next_at = time.monotonic()
    while not stop.is_set():
        seq += 1
        # Spread over the second, as independent bridges would be.
        for i, n in enumerate(names):
            values = {k: round(25 + random.random(), 2) for k in keys}
            c.publish(f"dvs/{SITE}/{n}/readings", json.dumps(
                {"time": stamp(), "sequence": seq, "frames": 1, "values": values, "min": values, "max": values}), qos=1)
            time.sleep(max(0.0, next_at + (i + 1) / COUNT - time.monotonic()))
        next_at += 1
    c.loop_stop()


def percentile(values, q):
    values = sorted(values)
    return values[min(len(values) - 1, int(q * len(values)))] if values else float("nan")


def main():
    folder = tempfile.mkdtemp(prefix="dvs-fleet-bench-")
    os.chmod(folder, 0o755)
    broker = Broker(folder, "none")
    broker.start()
    stop = threading.Event()
    modules = []
    if REAL:
        modules = [Module(BUILD, folder, broker, f"m{i:03d}", "bridge-b") for i in range(COUNT)]
    else:
        meta = real_meta(folder, broker)
        threading.Thread(target=play, args=(broker, meta, stop), daemon=True).start()
    time.sleep(3)  # the retained state is on the broker before the login
    d = browser("1600,1200")
    try:
        d.get(broker.url())
        d.find_element(By.ID, "user").send_keys("viewer")
        d.find_element(By.ID, "password").send_keys(Broker.USERS["viewer"])
        start = time.monotonic()
        d.find_element(By.ID, "login-button").click()
        count = "return document.querySelectorAll('#modules .tile .tile-readings .reading').length"
        while d.execute_script(count) < 4 * COUNT:
            if time.monotonic() - start > 120:
                raise RuntimeError("the page never showed every module")
            time.sleep(0.02)
        first = time.monotonic() - start
        pids = descendants(d.service.process.pid)
        d.execute_script("return DvsFleetApp.takeLags()")
        cpu0, rss0 = usage(pids)
        t0 = time.monotonic()
        lags, rss_max, samples = [], rss0, []
        while time.monotonic() - t0 < SECONDS:
            time.sleep(min(10, SECONDS))
            lags += d.execute_script("return DvsFleetApp.takeLags()")
            cpu, rss = usage(pids)
            rss_max = max(rss_max, rss)
            samples.append((round(time.monotonic() - t0), round(rss / 2**20)))
        cpu1, rss1 = usage(pids)
        span = time.monotonic() - t0
        print(json.dumps({
            "modules": COUNT, "publishers": "real bridges" if REAL else "simulated", "seconds": round(span),
            "first_complete_picture_s": round(first, 2),
            "lag_ms_p50": round(percentile(lags, 0.5)), "lag_ms_p99": round(percentile(lags, 0.99)),
            "messages_shown": len(lags),
            "browser_cpu_percent_of_a_core": round(100 * (cpu1 - cpu0) / span, 1),
            "browser_rss_mb_start": round(rss0 / 2**20), "browser_rss_mb_end": round(rss1 / 2**20),
            "browser_rss_mb_max": round(rss_max / 2**20), "rss_mb_every_10_s": samples,
        }))
    finally:
        stop.set()
        d.quit()
        for m in modules:
            m.stop()
        broker.stop()


main()
