#!/usr/bin/env bash
# The fleet page end to end in a real browser: Debian's headless Chromium
# through Selenium, against a real Mosquitto serving the page and real
# dvs-bridges on simulated modules. A step of its own (Chromium is a large
# install), run by CI after the suite.
#   tools/test-browser.sh [SCREENSHOT-DIR]
source "$(dirname "$0")/lib.sh"
dvs_setup browser
dvs_build dvs-bridge dvs-module-sim
# Selenium is Debian's, importable under Debian's own Python only.
/usr/bin/python3 tests/browser/fleet_page_test.py "$DVS_BUILD_DIR" "$@"
