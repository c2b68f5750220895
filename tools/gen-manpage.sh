#!/usr/bin/env bash
# Writes the manual page docs/dvs-ctl.1 (or docs/dvs-bridge.1) with help2man
# from the program's own --help and --version, for dvs-ctl each command's help
# (less the options every command shares) under COMMANDS, so that the page and
# the program cannot disagree.
#   tools/gen-manpage.sh [PROGRAM]           write docs/NAME.1 (PROGRAM: $DVS_BUILD_DIR/ctl/dvs-ctl,
#                                            or a path to dvs-bridge)
#   tools/gen-manpage.sh --check [PROGRAM]   exit 1 when docs/NAME.1 differs from what
#                                            the program gives now (the date line aside)
source "$(dirname "$0")/lib.sh"

check=0
if [ "${1:-}" = "--check" ]; then
  check=1
  shift
fi
prog=${1:-$DVS_BUILD_DIR/ctl/dvs-ctl}
name=$(basename "$prog")
page=docs/$name.1
commands=(ports status params set pump watch check capture)

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

if [ "$name" = dvs-bridge ]; then
  {
    echo "[FILES]"
    echo ".TP"
    echo "/etc/dvs/bridge.conf"
    echo "The configuration (INI): a key per option, e.g. broker=mqtts://broker.example, commands=true."
    echo ".TP"
    echo "/etc/dvs/presets/NAME.json"
    echo "The presets that cmd/apply names (--presets names another folder): one file each, named after the preset."
    echo "[SEE ALSO]"
    echo "The topics, the payloads and a Mosquitto configuration: docs/mqtt.md in the sources."
  } >"$work/include"
  whatis="publish a DVS module on an MQTT 5 broker and take remote commands"
  source_dir=bridge
else

# Text as roff that keeps its lines: backslashes doubled, a line that begins
# with a dot or quote made plain.
roff_lines() { sed -e 's/\\/\\e/g' -e "s/^\\([.']\\)/\\\\\\&\\1/"; }

# The option lines of the program's help, which every command's help repeats.
"$prog" --help | awk '/^Options:$/ { on = 1; next } /^$/ { on = 0 } on' >"$work/shared-options"
{
  echo "[COMMANDS]"
  for c in "${commands[@]}"; do
    echo ".SS $c"
    echo ".nf"
    # The command's help, without the option lines that the program's help has too.
    "$prog" "$c" --help | awk -v shared="$work/shared-options" '
      BEGIN { while ((getline line < shared) > 0) skip[line] = 1 }
      /^Options:$/ { inopts = 1; held = 1; next }   # printed only above an option of its own
      /^$/ { inopts = 0; held = 0 }
      inopts && ($0 in skip) { next }
      { if (held) print "Options:"; held = 0; print }' | roff_lines
    echo ".fi"
  done
  echo "[ENVIRONMENT]"
  echo ".TP"
  echo "DVS_PORT"
  echo "The port when -p is not given."
  echo ".TP"
  echo "DVS_EXTRA_PORTS"
  echo "Device paths that \\fBports\\fR lists after the system's ports, separated by ':'."
} >"$work/include"
whatis="control a DVS fibre-optic module from a script"
source_dir=ctl
fi

# The page's date is that of the program's last change, not today's.
date=$(git log -1 --format=%ct -- "$source_dir" 2>/dev/null || true)
SOURCE_DATE_EPOCH=${SOURCE_DATE_EPOCH:-${date:-$(date +%s)}} help2man --no-info --no-discard-stderr \
  --name "$whatis" \
  --include "$work/include" --output "$work/$name.1" "$prog"

if [ $check -eq 0 ]; then
  cp "$work/$name.1" "$page"
  echo "wrote $page"
  exit 0
fi
# help2man's own version (first line) and the date (.TH) are no part of what --help says.
strip() { grep -v -e '^\.\\" DO NOT MODIFY THIS FILE!' -e '^\.TH ' "$1"; }
if ! diff -u <(strip "$page") <(strip "$work/$name.1"); then
  echo "$page differs from the program's --help: run bash tools/gen-manpage.sh" >&2
  exit 1
fi
