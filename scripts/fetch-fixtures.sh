#!/usr/bin/env bash
# Fills the npm fixture cache that the tests unpack third-party Astro sources from: one tarball
# per entry of tests/fixtures/npm-packs.json, checked against its integrity hash. A tarball that
# is already cached and matches is left alone, so a second run needs no network.
# It also installs the locked dependencies of the dev-blog and starlight-build fixtures from the same cache.
set -euo pipefail
cd "$(dirname "$0")/.."

manifest=tests/fixtures/npm-packs.json
cache="${XDG_CACHE_HOME:-$HOME/.cache}/wexa-fixtures"
mkdir -p "$cache"

# One line per pack: name, version, integrity, and the file name npm pack gives it.
entries=$(node -e '
  const packs = JSON.parse(require("fs").readFileSync(process.argv[1], "utf8")).packs;
  for (const p of packs) {
    const file = p.name.replace(/^@/, "").replace("/", "-") + "-" + p.version + ".tgz";
    console.log([p.name, p.version, p.integrity, file].join("\t"));
  }' "$manifest")

# The integrity form npm uses: "sha512-" and the base64 of the digest.
integrity_of() {
  node -e '
    const data = require("fs").readFileSync(process.argv[1]);
    console.log("sha512-" + require("crypto").createHash("sha512").update(data).digest("base64"));' "$1"
}

while IFS=$'\t' read -r name version integrity file; do
  target="$cache/$file"
  if [ -f "$target" ] && [ "$(integrity_of "$target")" = "$integrity" ]; then
    continue
  fi
  echo "fetch-fixtures: npm pack $name@$version"
  work=$(mktemp -d "$cache/.pack.XXXXXX")
  trap 'rm -rf "$work"' EXIT
  (cd "$work" && npm pack "$name@$version" --silent --loglevel=error >/dev/null)
  if [ ! -f "$work/$file" ]; then
    echo "fetch-fixtures: npm pack gave no $file" >&2
    exit 1
  fi
  got=$(integrity_of "$work/$file")
  if [ "$got" != "$integrity" ]; then
    echo "fetch-fixtures: $file does not match its pinned integrity (got $got)" >&2
    exit 1
  fi
  mv -f "$work/$file" "$target"
  rm -rf "$work"
  trap - EXIT
done <<< "$entries"

# The dev-server tests run the dev-blog fixture's own Astro, and the docs build test builds the
# starlight-site fixture on the packages of starlight-build (the theme and its link validator):
# their locked dependencies come through the same cache folder (offline once cached), again only
# when a lock file changed. No install scripts: the sites need none.
for site in tests/fixtures/dev-blog tests/fixtures/starlight-build; do
  stamp="$site/node_modules/.wexa-lock-stamp"
  want=$(sha256sum "$site/package-lock.json" | cut -d' ' -f1)
  if [ ! -f "$stamp" ] || [ "$(cat "$stamp")" != "$want" ]; then
    echo "fetch-fixtures: npm ci in $site"
    (cd "$site" && npm ci --prefer-offline --ignore-scripts --no-audit --no-fund --loglevel=error --cache "$cache/npm")
    echo "$want" > "$stamp"
  fi
done
