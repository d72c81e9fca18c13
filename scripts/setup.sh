#!/usr/bin/env bash
# Installs what building and testing Wexa needs on Debian 12. Safe to run again:
# it only installs what is missing, and `npm ci` runs only when the lock file changed.
set -euo pipefail
cd "$(dirname "$0")/.."

APT_PACKAGES=(
  build-essential cmake ninja-build pkg-config git
  nlohmann-json3-dev libfmt-dev libfyaml-dev libyaml-cpp-dev libicu-dev libcurl4-openssl-dev
  libboost1.81-dev libzip-dev libhunspell-dev hunspell-en-us libssl-dev zlib1g-dev libvips-dev
  libgtk-3-dev libwebkit2gtk-4.1-dev
  libgtest-dev libgmock-dev libbenchmark-dev libcpp-httplib-dev
  xvfb xauth x11-utils chromium dbus-x11 at-spi2-core
  ripgrep ccache
  # `make fuzz`: libFuzzer and its sanitizers come with clang; Debian's clang 19 reads GCC 12's
  # C++23 library. Installed with the rest, so the documented command works after one set-up.
  clang-19 libclang-rt-19-dev
)

# One query for the whole list: what is installed prints its name. dpkg-query fails when a
# package was never known to dpkg, which on a fresh machine is the usual case, not an error.
installed=$( { dpkg-query -W -f='${Package} ${Status}\n' "${APT_PACKAGES[@]}" 2>/dev/null || true; } |
  awk '$NF == "installed" && $(NF-1) == "ok" { print $1 }')
missing=()
for p in "${APT_PACKAGES[@]}"; do
  grep -qxF "$p" <<< "$installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  SUDO=""
  [ "$(id -u)" -eq 0 ] || SUDO="sudo"
  echo "setup: installing ${missing[*]}"
  $SUDO apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

if ! command -v node >/dev/null || [ "$(node -p 'process.versions.node.split(".")[0]')" -lt 20 ]; then
  echo "setup: Node.js 20 or newer is needed" >&2
  exit 1
fi

# npm ci only when package-lock.json changed since the last install.
stamp=node_modules/.wexa-lock-stamp
if [ -f package-lock.json ]; then
  want=$(sha256sum package-lock.json | cut -d' ' -f1)
  if [ ! -f "$stamp" ] || [ "$(cat "$stamp")" != "$want" ]; then
    echo "setup: npm ci"
    npm ci --no-audit --no-fund --loglevel=error
    echo "$want" > "$stamp"
  fi
fi

# Third-party Astro sources the tests read, cached outside the repo (offline once cached).
bash scripts/fetch-fixtures.sh
