#!/usr/bin/env bash
# Fetches MQTT.js's browser bundle for the fleet page from the npm registry,
# at the pinned version, checked against the registry's integrity hash, into
# fleet/vendor/ with its licence. Run it again after changing the pin.
source "$(dirname "$0")/lib.sh"

version=5.17.0
integrity=sha512-ZW1PXUkJ6EwnLHy68r6r9eHpmaSB1HEE1vA+w3PgKrto2xV/iB1eNAoaTxpgopovYlAnokkvO3b9S5NgCLGb+Q==

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
curl -fsSL -o "$work/mqtt.tgz" "https://registry.npmjs.org/mqtt/-/mqtt-$version.tgz"
got="sha512-$(openssl dgst -sha512 -binary "$work/mqtt.tgz" | base64 -w0)"
if [ "$got" != "$integrity" ]; then
  echo "fetch-mqttjs: mqtt-$version.tgz does not match its pinned integrity ($got)" >&2
  exit 1
fi
tar -xzf "$work/mqtt.tgz" -C "$work" package/dist/mqtt.min.js package/LICENSE.md
install -m 0644 "$work/package/dist/mqtt.min.js" fleet/vendor/mqtt.min.js
install -m 0644 "$work/package/LICENSE.md" fleet/vendor/LICENSE.mqtt.md
echo "$version $integrity" >fleet/vendor/mqtt.version
echo "fleet/vendor: MQTT.js $version"
