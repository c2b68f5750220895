"""What the fleet page's browser test and its benchmark share: a real
Mosquitto that serves the page on its WebSockets listener, simulated modules
with their dvs-bridges, and Debian's headless Chromium through Selenium."""
import json
import os
import shutil
import signal
import socket
import subprocess
import tempfile
import time

from selenium import webdriver
from selenium.webdriver.chrome.service import Service

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
SITE = "plant1"
# Generous: the machine may be busy; what must be fast is measured, not waited for.
WAIT = 60


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


class Broker:
    """Mosquitto with a plain listener for the bridges and a WebSockets one
    that also serves the page (http_dir), users per role, and an ACL."""

    USERS = {"bridge-a": "a-secret", "bridge-b": "b-secret", "operator": "op-secret", "viewer": "view-secret",
             "bench": "bench-secret"}

    def __init__(self, folder, hot):
        self.dir = folder
        self.plain = free_port()
        self.ws = free_port()
        passwd = os.path.join(folder, "passwd")
        open(passwd, "w").close()
        for user, password in self.USERS.items():
            subprocess.run(["mosquitto_passwd", "-b", passwd, user, password], check=True)
        with open(os.path.join(folder, "acl"), "w") as f:
            f.write(
                f"user bridge-a\ntopic write dvs/{SITE}/{hot}/#\ntopic read dvs/{SITE}/{hot}/cmd/#\n"
                f"user bridge-b\ntopic write dvs/{SITE}/#\ntopic read dvs/{SITE}/+/cmd/#\n"
                "user operator\ntopic read dvs/#\ntopic write dvs/+/+/cmd/#\n"
                "user viewer\ntopic read dvs/#\n"
                # the benchmark's stand-in for many bridges
                "user bench\ntopic readwrite dvs/#\n"
            )
        with open(os.path.join(folder, "mosquitto.conf"), "w") as f:
            f.write(
                "per_listener_settings false\nallow_anonymous false\n"
                f"password_file {passwd}\nacl_file {folder}/acl\npersistence false\n"
                f"listener {self.plain} 127.0.0.1\n"
                f"listener {self.ws} 127.0.0.1\nprotocol websockets\nsocket_domain ipv4\n"
                f"http_dir {ROOT}/fleet\n"
            )
        for name in os.listdir(folder):
            os.chmod(os.path.join(folder, name), 0o644)
        os.chmod(folder, 0o755)
        self.process = None

    def start(self):
        self.log = open(os.path.join(self.dir, "mosquitto.log"), "ab")
        self.process = subprocess.Popen(["mosquitto", "-c", os.path.join(self.dir, "mosquitto.conf")], stdout=self.log, stderr=self.log)
        deadline = time.monotonic() + WAIT
        while time.monotonic() < deadline:
            try:
                socket.create_connection(("127.0.0.1", self.ws), timeout=1).close()
                return
            except OSError:
                time.sleep(0.05)
        raise RuntimeError("the broker did not listen")

    def stop(self):
        if self.process:
            self.process.terminate()
            self.process.wait(WAIT)
            self.process = None

    def url(self):
        return f"http://127.0.0.1:{self.ws}/index.html"


class Module:
    """A simulated module on its pseudo-terminal and the bridge that publishes it."""

    def __init__(self, build, folder, broker, name, user, sim_args=(), limits=None, bridge_args=(), tag=None):
        self.name = name
        # Its files are named by the tag (the bridge's user unless several share it).
        tag = tag or user
        out = os.path.join(folder, f"sim-{tag}.out")
        self.sim = subprocess.Popen([f"{build}/sim/dvs-module-sim", "--pty", "--quiet", *sim_args],
                                    stdout=open(out, "w"), stderr=subprocess.STDOUT)
        deadline = time.monotonic() + WAIT
        self.pty = ""
        while time.monotonic() < deadline and not self.pty:
            with open(out) as f:
                self.pty = f.readline().strip()
            time.sleep(0.05)
        credentials = os.path.join(folder, f"{tag}.credentials")
        with open(credentials, "w") as f:
            f.write(f"{user}:{Broker.USERS[user]}\n")
        os.chmod(credentials, 0o600)
        args = [f"{build}/bridge/dvs-bridge", "--port", self.pty, "--broker", f"mqtt://127.0.0.1:{broker.plain}",
                "--site", SITE, "--module", name, "--credentials", credentials, "--config", "/dev/null",
                "--journal", os.path.join(folder, f"journal-{tag}")]
        if limits:
            path = os.path.join(folder, f"limits-{tag}.json")
            with open(path, "w") as f:
                json.dump(limits, f)
            args += ["--limits", path]
        self.journal = os.path.join(folder, f"journal-{tag}")
        args += list(bridge_args)
        self.bridge_log = os.path.join(folder, f"bridge-{tag}.log")
        self.bridge = subprocess.Popen(args, stdout=open(self.bridge_log, "w"), stderr=subprocess.STDOUT)

    def kill_bridge(self):
        self.bridge.send_signal(signal.SIGKILL)
        self.bridge.wait(WAIT)

    def stop(self):
        for p in (self.bridge, self.sim):
            if p.poll() is None:
                p.terminate()
                try:
                    p.wait(WAIT)
                except subprocess.TimeoutExpired:
                    p.kill()


def browser(size="1280,1000"):
    if not shutil.which("chromium") or not os.path.exists("/usr/bin/chromedriver"):
        raise RuntimeError("Chromium and ChromeDriver are needed: bash tools/setup.sh browser")
    options = webdriver.ChromeOptions()
    for a in ("--headless", "--no-sandbox", "--disable-gpu", "--disable-quic", "--no-first-run",
              "--disable-background-networking", "--disable-component-update", "--disable-sync",
              f"--window-size={size}", f"--user-data-dir={tempfile.mkdtemp(prefix='dvs-chromium-')}"):
        options.add_argument(a)
    options.set_capability("goog:loggingPrefs", {"browser": "ALL"})
    return webdriver.Chrome(service=Service("/usr/bin/chromedriver"), options=options)
