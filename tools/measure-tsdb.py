#!/usr/bin/env python3
"""Writes HOURS hours of one bridge's one-second scrapes in the OpenMetrics
text format, for `promtool tsdb create-blocks-from openmetrics` (used by
tools/measure-tsdb.sh): the bridge's 291 series as its page has them, plus
the five that Prometheus adds to every target (up, scrape_*).

The values move as a real module's do at the resolution it reports, so that
the compression measured is not flattered: every reading takes fresh noise
each second (temperatures ±0.2 ℃ in 0.1 steps, the module's ±0.5, optical
powers ±0.03 dBm in 0.01 steps, drive currents ±0.2 mA and the coolers'
swing ±2 mA in 0.1 mA steps), the frame's age and the scrape's duration
jitter in milliseconds, the counters count; the alarm and set-point series
hold still, as they do for most of a module's life.

Usage: measure-tsdb.py HOURS > load.om
"""
import math
import random
import sys

READINGS = [  # key without unit, kind, base value in the module's unit, noise, decimals
    ("grating_temperature", "t", 25, 0.2, 1), ("raman_power", "p", -12, 0.03, 2),
    ("pulse_edfa_power", "p", 3, 0.03, 2), ("probe_edfa_power", "p", 1, 0.03, 2),
    ("laser_power", "p", 10, 0.03, 2), ("laser_current", "c", 120, 0.2, 1),
    ("pulse_edfa_current", "c", 100, 0.2, 1), ("raman_current", "c", 800, 0.2, 1),
    ("probe_edfa_current", "c", 100, 0.2, 1), ("laser_temperature", "t", 25, 0.2, 1),
    ("pulse_edfa_temperature", "t", 25, 0.2, 1), ("raman_temperature", "t", 25, 0.2, 1),
    ("probe_edfa_temperature", "t", 25, 0.2, 1), ("laser_cooler_current", "k", 0, 2, 1),
    ("pulse_edfa_cooler_current", "k", 0, 2, 1), ("raman_cooler_current", "k", 0, 2, 1),
    ("probe_edfa_cooler_current", "k", 0, 2, 1), ("grating_cooler_current", "k", 0, 2, 1),
    ("module_temperature", "t", 35, 0.5, 1),
]
KINDS = {"t": ("temperature", "celsius", 1), "p": ("optical_power", "dbm", 1),
         "c": ("current", "amperes", 1000), "k": ("current", "amperes", 1000)}
STATES = ["normal", "active_unacknowledged", "active_acknowledged", "returned_unacknowledged",
          "latched_unacknowledged", "latched_acknowledged", "shelved"]
LABELS = 'job="dvs",instance="dvs-host-01:9464",site="plant1",module="m01"'
START = 1_700_000_000  # any fixed time: the blocks' size does not depend on it


def main():
    seconds = int(float(sys.argv[1]) * 3600)
    out = sys.stdout
    rnd = random.Random(7)

    def series(name, more, value_at):
        labels = LABELS + ("," + more if more else "")
        write = out.write
        for s in range(seconds):
            write(f"{name}{{{labels}}} {value_at(s)} {START + s}\n")

    def reading(base, noise, decimals, per_unit, swing):
        def at(s):
            v = base + (swing * math.sin(2 * math.pi * s / 600) if swing else 0)
            v = round(v + rnd.uniform(-noise, noise), decimals)
            return repr(round(v / per_unit, decimals + (3 if per_unit != 1 else 0)))
        return at

    families = {}
    for key, kind, base, noise, decimals in READINGS:
        families.setdefault(KINDS[kind][:2], []).append((key, kind, base, noise, decimals))
    for (name, unit), members in families.items():
        for stat in ("", "_min", "_max"):
            family = f"dvs_{name}{stat}_{unit}"
            out.write(f"# TYPE {family} gauge\n")
            for key, kind, base, noise, decimals in members:
                swing = 30 if kind == "k" else 0
                series(family, f'reading="{key}"', reading(base, noise, decimals, KINDS[kind][2], swing))
    out.write("# TYPE dvs_setpoint_current_amperes gauge\n")
    for device, ma in (("laser", 120), ("probe", 100), ("pulse", 100), ("raman", 800)):
        series("dvs_setpoint_current_amperes", f'device="{device}"', lambda s, v=repr(ma / 1000): v)
    out.write("# TYPE dvs_module_online gauge\n")
    series("dvs_module_online", "", lambda s: "1")
    out.write("# TYPE dvs_last_frame_age_seconds gauge\n")
    series("dvs_last_frame_age_seconds", "", lambda s: repr(rnd.randint(1, 1000) / 1000))
    out.write("# TYPE dvs_alarm_condition gauge\n")
    for key, *_ in READINGS:
        for level in ("lo", "hi", "lolo", "hihi"):
            series("dvs_alarm_condition", f'reading="{key}",level="{level}"', lambda s: "0")
    series("dvs_alarm_condition", 'reading="no_data",level="no_data"', lambda s: "0")
    out.write("# TYPE dvs_alarm_state gauge\n")
    for key in [r[0] for r in READINGS] + ["no_data"]:
        for state in STATES:
            series("dvs_alarm_state", f'reading="{key}",state="{state}"',
                   lambda s, v="1" if state == "normal" else "0": v)
    counters = [("dvs_bridge_frames_read", 'type="status"', 1), ("dvs_bridge_frames_read", 'type="parameters"', 0),
                ("dvs_bridge_messages_published", "", 1), ("dvs_bridge_messages_refused", "", 0),
                ("dvs_bridge_messages_dropped", "", 0), ("dvs_bridge_broker_connections", "", 0),
                ("dvs_bridge_commands", 'result="applied"', 0), ("dvs_bridge_commands", 'result="refused"', 0),
                ("dvs_bridge_commands", 'result="failed"', 0)]
    done = set()
    for name, more, rate in counters:
        if name not in done:
            out.write(f"# TYPE {name} counter\n")
            done.add(name)
        series(name + "_total", more, lambda s, r=rate: str(1 + r * s))
    out.write("# TYPE dvs_bridge_broker_connected gauge\n")
    series("dvs_bridge_broker_connected", "", lambda s: "1")
    out.write("# TYPE dvs_bridge_info gauge\n")
    series("dvs_bridge_info", 'version="1.0"', lambda s: "1")
    # What Prometheus adds to every target.
    for name in ("up", "scrape_samples_scraped", "scrape_samples_post_metric_relabeling", "scrape_series_added"):
        out.write(f"# TYPE {name} gauge\n")
        value = {"up": "1", "scrape_series_added": "0"}.get(name, "291")
        series(name, "", lambda s, v=value: v)
    out.write("# TYPE scrape_duration_seconds gauge\n")
    series("scrape_duration_seconds", "", lambda s: repr(rnd.randint(800, 3000) / 1e6))
    out.write("# EOF\n")


if __name__ == "__main__":
    main()
