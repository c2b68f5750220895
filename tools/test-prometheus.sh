#!/usr/bin/env bash
# The tests that need Prometheus itself (CI runs them as a step of their own,
# after the suite; tools/setup.sh prometheus installs what they need):
#  - the example configuration, rules and Alertmanager route pass promtool's
#    and amtool's checks, and the rules' unit tests pass (docs/prometheus/);
#  - the bridge's real page passes `promtool check metrics`;
#  - end to end: a real Prometheus on the loopback scrapes two bridges on two
#    simulated modules through a real Mosquitto; its query API returns each
#    module's own values under its own labels; a reading ramped across its
#    hihi limit turns the bridge's alarm gauge on and the example rule fires
#    (read from the alerts API), for that module only.
# Missing programs are a failure, never a skip. Ends with "N passed, N failed".
source "$(dirname "$0")/lib.sh"
dvs_setup prometheus

passed=0
failed=0
pass() {
  echo "PASS: $1"
  passed=$((passed + 1))
}
fail() {
  echo "FAIL: $1" >&2
  failed=$((failed + 1))
}
finish() {
  echo "prometheus: $passed passed, $failed failed"
  [ "$failed" -eq 0 ]
  exit
}

for program in promtool prometheus amtool mosquitto curl python3; do
  if ! command -v "$program" >/dev/null && ! [ -x "/usr/sbin/$program" ]; then
    fail "$program is not installed (bash tools/setup.sh prometheus)"
  fi
done
[ "$failed" -eq 0 ] || finish

# The examples as they ship.
run_check() {
  local name=$1
  shift
  local out
  if out=$("$@" 2>&1); then pass "$name"; else
    echo "$out" >&2
    fail "$name"
  fi
}
run_check "promtool check rules" promtool check rules docs/prometheus/dvs-rules.yml
run_check "promtool test rules" promtool test rules docs/prometheus/dvs-rules.test.yml
run_check "promtool check config" promtool check config docs/prometheus/prometheus.yml
run_check "amtool check-config" amtool check-config docs/prometheus/alertmanager.yml

dvs_build dvs-bridge dvs-module-sim

work=$(mktemp -d)
pids=()
cleanup() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  for pid in "${pids[@]}"; do wait "$pid" 2>/dev/null || true; done
  [ -n "${DVS_KEEP:-}" ] && echo "kept $work" >&2 || rm -rf "$work"
}
trap cleanup EXIT

# Free loopback ports, held by nobody once this returns.
read -r broker_port metrics_a metrics_b prometheus_port < <(python3 -c '
import socket
s = [socket.socket() for _ in range(4)]
for x in s: x.bind(("127.0.0.1", 0))
print(*[x.getsockname()[1] for x in s])')

cat >"$work/mosquitto.conf" <<EOF
listener $broker_port 127.0.0.1
allow_anonymous true
persistence false
EOF
mosquitto -c "$work/mosquitto.conf" >"$work/mosquitto.log" 2>&1 &
pids+=($!)

# Each module's grating temperature held at a value of its own, so that a
# swapped label shows; module b's laser temperature climbs across 60 ℃.
dvs_start_sim "$work/sim-a.out" --quiet --ramp grating_temperature_C:31.5:31.5:0 || fail "simulator a"
pids+=("$dvs_sim_pid")
pty_a=$dvs_sim_pty
dvs_start_sim "$work/sim-b.out" --quiet --ramp grating_temperature_C:42.5:42.5:0 \
  --ramp laser_temperature_C:25:70:30 || fail "simulator b"
pids+=("$dvs_sim_pid")
pty_b=$dvs_sim_pty
[ "$failed" -eq 0 ] || finish

cat >"$work/limits.json" <<'EOF'
{"version": 1, "readings": {"laser_temperature_C": {"hi": 50, "hihi": 60}}}
EOF
: >"$work/bridge.conf"
start_bridge() { # MODULE PTY METRICS-PORT
  XDG_CONFIG_HOME="$work/config" XDG_DATA_HOME="$work/data" "$DVS_BUILD_DIR/bridge/dvs-bridge" \
    --config "$work/bridge.conf" --port "$2" --broker "mqtt://127.0.0.1:$broker_port" --site plant1 \
    --module "$1" --limits "$work/limits.json" --metrics "$3" >"$work/bridge-$1.log" 2>&1 &
  pids+=($!)
}
start_bridge m01 "$pty_a" "$metrics_a"
start_bridge m02 "$pty_b" "$metrics_b"

# wait_for SECONDS COMMAND...: true once the command succeeds.
wait_for() {
  local seconds=$1
  shift
  for _ in $(seq $((seconds * 2))); do
    "$@" >/dev/null 2>&1 && return 0
    sleep 0.5
  done
  return 1
}

page_has_readings() { curl -sf "http://127.0.0.1:$1/metrics" | grep -q '^dvs_temperature_celsius{'; }
if wait_for 60 page_has_readings "$metrics_a"; then
  curl -sf "http://127.0.0.1:$metrics_a/metrics" >"$work/page.txt"
  run_check "promtool check metrics on the bridge's page" promtool check metrics <"$work/page.txt"
  echo "the page of one module: $(wc -c <"$work/page.txt") bytes, $(grep -vc '^#' "$work/page.txt") series"
else
  fail "the bridge's page shows readings"
  cat "$work/bridge-m01.log" >&2
fi

mkdir -p "$work/prometheus"
cp docs/prometheus/dvs-rules.yml "$work/prometheus/"
cat >"$work/prometheus/targets.yml" <<EOF
- targets: ["127.0.0.1:$metrics_a", "127.0.0.1:$metrics_b"]
  labels:
    site: plant1
EOF
cat >"$work/prometheus/prometheus.yml" <<EOF
global:
  scrape_interval: 1s
  scrape_timeout: 1s
  evaluation_interval: 1s
rule_files: [dvs-rules.yml]
scrape_configs:
  - job_name: dvs
    honor_labels: true
    file_sd_configs:
      - files: [targets.yml]
EOF
prometheus --config.file="$work/prometheus/prometheus.yml" --storage.tsdb.path="$work/prometheus/data" \
  --web.listen-address="127.0.0.1:$prometheus_port" >"$work/prometheus.log" 2>&1 &
pids+=($!)
api="http://127.0.0.1:$prometheus_port/api/v1"

# query PROMQL: the result's series as lines "module reading value", sorted.
query() {
  curl -sf --get "$api/query" --data-urlencode "query=$1" | python3 -c '
import json, sys
for r in json.load(sys.stdin)["data"]["result"]:
    m = r["metric"]
    print(m.get("module", "-"), m.get("reading", m.get("device", "-")), r["value"][1])' | sort
}
query_is() { [ "$(query "$1")" = "$2" ]; }

expected_gratings=$'m01 grating_temperature 31.5\nm02 grating_temperature 42.5'
if wait_for 90 query_is 'dvs_temperature_celsius{site="plant1",reading="grating_temperature"}' \
  "$expected_gratings"; then
  pass "Prometheus holds each module's own reading under its site, module and reading"
else
  fail "each module's grating temperature in Prometheus"
  query 'dvs_temperature_celsius{reading="grating_temperature"}' >&2 || tail -5 "$work/prometheus.log" >&2
fi
if query_is 'dvs_setpoint_current_amperes{device="laser"}' $'m01 laser 0.12\nm02 laser 0.12' &&
  query_is 'count by (module) (dvs_alarm_state)' $'m01 - 140\nm02 - 140'; then
  pass "the set-points in amperes, every alarm's states, for both modules"
else
  fail "set-points and alarm states in Prometheus"
  query 'dvs_setpoint_current_amperes' >&2 || true
fi

# The ramp crosses 60 ℃ about 23 s after the simulator's start; the rule's
# `for` is 10 s.
hihi='dvs_alarm_condition{reading="laser_temperature",level="hihi"} == 1'
if wait_for 120 query_is "$hihi" 'm02 laser_temperature 1'; then
  pass "the ramp across hihi turns module m02's alarm gauge on"
else
  fail "the alarm gauge of the ramped module"
  query 'dvs_temperature_celsius{reading="laser_temperature"}' >&2 || true
fi
firing() {
  curl -sf "$api/alerts" | python3 -c '
import json, sys
for a in json.load(sys.stdin)["data"]["alerts"]:
    if a["labels"]["alertname"] == "DvsReadingAlarm" and a["state"] == "firing":
        l = a["labels"]
        print(l["site"], l["module"], l["reading"], l["level"], l["severity"])'
}
firing_is() { [ "$(firing)" = "$1" ]; }
if wait_for 60 firing_is "plant1 m02 laser_temperature hihi critical"; then
  pass "the example rule DvsReadingAlarm fires for m02 alone (alerts API)"
else
  fail "DvsReadingAlarm firing for m02"
  curl -s "$api/alerts" >&2 || true
fi
if query_is 'count(up{job="dvs"} == 1)' '- - 2'; then
  pass "both bridges are up"
else
  fail "both bridges up"
fi

finish
