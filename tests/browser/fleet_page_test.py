#!/usr/bin/python3
"""The fleet page end to end: a real Mosquitto serving the page on its
WebSockets listener, real dvs-bridges on simulated modules, and Debian's
headless Chromium driven by Selenium.

    /usr/bin/python3 tests/browser/fleet_page_test.py BUILD_DIR [SCREENSHOT_DIR]
"""
import json
import os
import subprocess
import sys
import tempfile
import time
import unittest

from selenium.common.exceptions import StaleElementReferenceException, TimeoutException
from selenium.webdriver.common.by import By
from selenium.webdriver.support.ui import WebDriverWait

from fleetharness import ROOT, SITE, WAIT, Broker, Module, browser

BUILD = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else os.path.join(ROOT, "build"))
SHOTS = sys.argv[2] if len(sys.argv) > 2 else None
HOT = "m01"  # its laser temperature ramps across the limit
MARKUP = "<img src=x onerror=alert(1)>"
# Two modules for presets, each bridge with a folder of its own; "p2-only" is in p2's alone.
PRESET_MODULES = ("p1", "p2")
WARM_UP = {"version": 1, "name": "warm-up", "steps": [
    {"set": "laser", "mA": 140, "rate_mA_per_s": 20}, {"pump": "raman", "on": True}, {"wait_s": 0.5}]}
P2_ONLY = {"version": 1, "name": "p2-only", "steps": [{"set": "laser", "mA": 100}]}


class FleetPage(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.dir = tempfile.mkdtemp(prefix="dvs-fleet-")
        os.chmod(cls.dir, 0o755)
        cls.broker = Broker(cls.dir, HOT)
        cls.broker.start()
        limits = {"version": 1, "readings": {"laser_temperature_C": {"hi": 40}}}
        # The ramp crosses 40 ℃ a quarter of a minute after the bridge's first query.
        cls.hot = Module(BUILD, cls.dir, cls.broker, HOT, "bridge-a", ["--ramp", "laser_temperature_C:25:70:45"], limits,
                         ["--alarm-commands", "--commands"])
        cls.markup = Module(BUILD, cls.dir, cls.broker, MARKUP, "bridge-b")
        cls.preset_modules = []
        for name in PRESET_MODULES:
            folder = os.path.join(cls.dir, f"presets-{name}")
            os.mkdir(folder)
            for preset in (WARM_UP, P2_ONLY) if name == "p2" else (WARM_UP,):
                with open(os.path.join(folder, preset["name"] + ".json"), "w") as f:
                    json.dump(preset, f)
            cls.preset_modules.append(Module(BUILD, cls.dir, cls.broker, name, "bridge-b",
                                             bridge_args=["--commands", "--presets", folder], tag=name))
        cls.drivers = []

    @classmethod
    def tearDownClass(cls):
        for d in cls.drivers:
            d.quit()
        for m in (cls.hot, cls.markup, *cls.preset_modules):
            m.stop()
        cls.broker.stop()

    def open_page(self, user, lang=""):
        d = browser()
        self.drivers.append(d)
        d.get(self.broker.url() + (f"?lang={lang}" if lang else ""))
        d.find_element(By.ID, "user").send_keys(user)
        d.find_element(By.ID, "password").send_keys(Broker.USERS[user])
        d.find_element(By.ID, "login-button").click()
        self.until(d, lambda: d.find_element(By.ID, "connection").get_attribute("data-state") == "connected")
        return d

    def until(self, d, condition, timeout=WAIT, poll=0.05):
        def check(_):
            try:
                return condition()
            except StaleElementReferenceException:
                return False
        try:
            return WebDriverWait(d, timeout, poll_frequency=poll).until(check)
        except TimeoutException:
            self.fail(f"timed out; the page's log: {d.get_log('browser')}")

    def tile(self, d, name):
        for t in d.find_elements(By.CSS_SELECTOR, "#modules .tile"):
            if t.get_attribute("data-module") == name:
                return t
        return None

    def test_a_modules_appear_with_values_and_names_stay_text(self):
        d = self.open_page("viewer")
        self.until(d, lambda: self.tile(d, HOT) and "℃" in self.tile(d, HOT).text)
        self.until(d, lambda: self.tile(d, MARKUP) and "℃" in self.tile(d, MARKUP).text)
        t = self.tile(d, MARKUP)
        self.assertEqual(t.find_element(By.CLASS_NAME, "name").text, MARKUP)
        self.assertEqual(d.find_elements(By.CSS_SELECTOR, "#modules img"), [])
        self.assertIn(t.find_element(By.CLASS_NAME, "status").text, ("在线",))
        # The module's detail: its nineteen readings with units and its set-points.
        t.click()
        self.until(d, lambda: len(d.find_elements(By.CSS_SELECTOR, "#detail table.readings tr[data-reading]")) == 19)
        self.assertEqual(d.find_element(By.CSS_SELECTOR, "#detail h2").text, MARKUP)
        self.until(d, lambda: d.find_element(By.CSS_SELECTOR, '#detail .setpoint[data-device="laser"] .value').text.endswith("mA"))
        if SHOTS:
            d.save_screenshot(os.path.join(SHOTS, "fleet-zh.png"))

    def test_b_a_limit_crossed_reaches_the_alarm_list_and_a_viewer_gets_no_controls(self):
        d = self.open_page("viewer", lang="en")
        row = 'tr[data-alarm="laser_temperature_C"]'
        # Watch the retained list beside the page: the time the broker hands it out.
        sub = subprocess.Popen(["mosquitto_sub", "-V", "5", "-p", str(self.broker.plain), "-u", "operator", "-P",
                                Broker.USERS["operator"], "-t", f"dvs/{SITE}/{HOT}/alarms/active", "-F", "%U %p"],
                               stdout=subprocess.PIPE, text=True)
        try:
            published = None
            deadline = time.monotonic() + 120
            while published is None and time.monotonic() < deadline:
                line = sub.stdout.readline()
                if "laser_temperature_C" in line:
                    published = float(line.split()[0])
            self.assertIsNotNone(published, "the bridge never raised the alarm")
            self.until(d, lambda: d.find_elements(By.CSS_SELECTOR, f"#alarms {row}"), timeout=WAIT, poll=0.02)
            shown = time.time()
        finally:
            sub.terminate()
        print(f"alarm on the broker to the page's list: {shown - published:.3f} s", file=sys.stderr)
        self.assertLessEqual(shown - published, 2.0)
        r = d.find_element(By.CSS_SELECTOR, f"#alarms {row}")
        self.assertIn(HOT, r.text)
        self.assertIn("hi", r.text)
        self.assertIn("blink", r.get_attribute("class"))
        # A viewer sees no command controls, and the broker refuses its command anyway.
        self.until(d, lambda: d.find_element(By.TAG_NAME, "body").get_attribute("data-rights") == "viewer")
        self.assertFalse(r.find_element(By.CSS_SELECTOR, "button.ack").is_displayed())
        self.assertFalse(d.find_element(By.ID, "preset-bar").is_displayed())
        self.assertFalse(self.tile(d, HOT).find_element(By.CSS_SELECTOR, "input.pick").is_displayed())
        refused = d.execute_async_script(
            "const [password, topic, done] = arguments;"
            "const c = mqtt.connect('ws://' + location.host + '/mqtt', {protocolVersion: 5, username: 'viewer', password, reconnectPeriod: 0});"
            "c.on('error', (e) => done('error: ' + e.message));"
            "c.on('connect', () => c.publish(topic, '{\"alarm\":\"all\"}', {qos: 1}, (err) => { c.end(true); done(err ? err.code : 0); }));",
            Broker.USERS["viewer"], f"dvs/{SITE}/{HOT}/cmd/ack")
        self.assertEqual(refused, 135)
        if SHOTS:
            self.tile(d, HOT).click()
            self.until(d, lambda: d.find_elements(By.CSS_SELECTOR, '#detail tr[data-reading="laser_temperature_C"]'))
            d.find_element(By.CSS_SELECTOR, '#detail tr[data-reading="laser_temperature_C"]').click()
            self.until(d, lambda: d.find_elements(By.CSS_SELECTOR, "#detail .trend-plot polyline"))
            d.save_screenshot(os.path.join(SHOTS, "fleet-en.png"))

    def test_c_an_operator_gets_the_controls_and_a_set_point_is_checked_in_the_page(self):
        d = self.open_page("operator")
        self.until(d, lambda: d.find_element(By.TAG_NAME, "body").get_attribute("data-rights") == "operator")
        self.until(d, lambda: self.tile(d, HOT) is not None)
        self.tile(d, HOT).click()
        field = '#detail .setpoint[data-device="laser"]'
        self.until(d, lambda: d.find_element(By.CSS_SELECTOR, f"{field} button.set").is_displayed())
        d.find_element(By.CSS_SELECTOR, f"{field} input").send_keys("181")
        d.find_element(By.CSS_SELECTOR, f"{field} button.set").click()
        self.until(d, lambda: "180" in d.find_element(By.ID, "results").text)
        # Within range: confirmed, carried out by the bridge, read back, shown.
        d.find_element(By.CSS_SELECTOR, f"{field} input").clear()
        d.find_element(By.CSS_SELECTOR, f"{field} input").send_keys("130")
        d.find_element(By.CSS_SELECTOR, f"{field} button.set").click()
        self.assertIn("130", d.switch_to.alert.text)
        d.switch_to.alert.accept()
        self.until(d, lambda: "已执行" in d.find_element(By.ID, "results").text)
        self.until(d, lambda: d.find_element(By.CSS_SELECTOR, f"{field} .value").text == "130 mA")
        # The input keeps what the operator typed while messages arrive.
        self.assertEqual(d.find_element(By.CSS_SELECTOR, f"{field} input").get_attribute("value"), "130")

    def test_d_a_broker_restart_is_followed_and_a_killed_bridge_goes_offline(self):
        d = self.open_page("viewer")
        self.until(d, lambda: self.tile(d, MARKUP) is not None)
        self.broker.stop()
        self.until(d, lambda: d.find_element(By.ID, "connection").get_attribute("data-state") == "reconnecting")
        self.broker.start()
        self.until(d, lambda: d.find_element(By.ID, "connection").get_attribute("data-state") == "connected")
        # The bridges come back with their retained state and fresh readings.
        self.until(d, lambda: self.tile(d, MARKUP).get_attribute("data-status") == "online"
                   and "stale" not in self.tile(d, MARKUP).get_attribute("class"))
        self.markup.kill_bridge()
        self.until(d, lambda: self.tile(d, MARKUP).get_attribute("data-status") == "offline")
        self.assertIn("stale", self.tile(d, MARKUP).get_attribute("class"))

    def test_e_an_acknowledge_in_one_page_reaches_the_journal_and_every_page(self):
        row = f'#alarms tr[data-module="{HOT}"][data-alarm="laser_temperature_C"]'
        watcher = self.open_page("viewer")
        d = self.open_page("operator")
        for page in (watcher, d):
            self.until(page, lambda: "blink" in page.find_element(By.CSS_SELECTOR, row).get_attribute("class"), timeout=120)
        self.until(d, lambda: d.find_element(By.CSS_SELECTOR, f"{row} button.ack").is_displayed())
        d.find_element(By.CSS_SELECTOR, f"{row} button.ack").click()
        d.switch_to.alert.accept()
        self.until(d, lambda: "已执行" in d.find_element(By.ID, "results").text)
        for page in (watcher, d):
            self.until(page, lambda: "blink" not in page.find_element(By.CSS_SELECTOR, row).get_attribute("class"))
            self.assertEqual(page.find_element(By.CSS_SELECTOR, f"{row} .state").text, "active_acknowledged")

        def journalled():
            for name in os.listdir(self.hot.journal):
                with open(os.path.join(self.hot.journal, name), encoding="utf-8-sig") as f:
                    for line in f:
                        if ",acknowledged," in line and line.rstrip("\r\n").endswith(",operator"):
                            return True
            return False
        self.until(d, journalled)

    def test_f_a_preset_on_two_modules_one_after_the_other(self):
        d = self.open_page("operator", lang="en")
        self.until(d, lambda: d.find_element(By.TAG_NAME, "body").get_attribute("data-rights") == "operator")
        for name in PRESET_MODULES:
            self.until(d, lambda: self.tile(d, name) is not None and self.tile(d, name).get_attribute("data-status") == "online")
            self.tile(d, name).find_element(By.CSS_SELECTOR, "input.pick").click()
        # The names both bridges announce are offered; the one only p2 has is not.
        self.until(d, lambda: [o.get_attribute("value") for o in d.find_elements(By.CSS_SELECTOR, "#preset-names option")] == ["warm-up"])

        def lines():
            # In one script, so that no drawing of the page falls between two reads.
            return d.execute_script(
                "const box = document.getElementById('preset-progress');"
                "return [box.dataset.run, box.dataset.state,"
                "        Array.from(box.querySelectorAll('.run-line'), (e) => e.textContent)];")

        def run(name, number):
            d.find_element(By.ID, "preset-name").clear()
            d.find_element(By.ID, "preset-name").send_keys(name)
            d.find_element(By.ID, "preset-apply").click()
            self.assertIn("p1, p2", d.switch_to.alert.text)
            d.switch_to.alert.accept()
            seen = []

            def ended():
                run, state, now = lines()
                if run != str(number):
                    return False
                if not seen or seen[-1] != now:
                    seen.append(now)
                return state != "running"
            self.until(d, ended, timeout=120, poll=0.02)
            self.assertIsNotNone(d.find_element(By.ID, "preset-stop").get_attribute("disabled"))
            return seen

        seen = run("warm-up", 1)
        final = seen[-1]
        self.assertTrue(final[0].startswith("p1: applied") and final[1].startswith("p2: applied"), final)
        # p2 never began before p1 had applied the preset.
        for now in seen:
            if not now[1].startswith("p2: waiting"):
                self.assertTrue(now[0].startswith("p1: applied"), seen)
        self.assertTrue(any("step " in now[0] or "step " in now[1] for now in seen), seen)
        for m in self.preset_modules:
            self.until(d, lambda: self.journalled(m, "apply warm-up", "applied"))
            self.until(d, lambda: self.tile(d, m.name).find_element(By.CLASS_NAME, "tile-setpoints").text.startswith("laser 140"))

        # A module's detail offers its own presets, p2's both of them.
        self.tile(d, "p2").find_element(By.CLASS_NAME, "name").click()
        self.until(d, lambda: [o.get_attribute("value") for o in d.find_elements(By.CSS_SELECTOR, "#preset-names-detail option")]
                   == ["p2-only", "warm-up"])
        self.assertTrue(d.find_element(By.CSS_SELECTOR, "#detail button.apply-preset").is_displayed())

        # p1 has no "p2-only": the run ends there, and p2 is never asked.
        final = run("p2-only", 2)[-1]
        self.assertTrue(final[0].startswith("p1: failed") and "no preset" in final[0], final)
        self.assertEqual(final[1], "p2: not begun")
        self.assertIn("refused", d.find_element(By.ID, "results").text)
        with open(self.preset_modules[1].bridge_log) as f:
            self.assertNotIn("apply p2-only", f.read())

    @staticmethod
    def journalled(module, what, outcome):
        if not os.path.isdir(module.journal):
            return False
        for name in os.listdir(module.journal):
            with open(os.path.join(module.journal, name), encoding="utf-8-sig") as f:
                for line in f:
                    if f",command,{what},command,,,{outcome}," in line and line.rstrip("\r\n").endswith(",operator"):
                        return True
        return False


if __name__ == "__main__":
    unittest.main(argv=[sys.argv[0], "-v"])
