#!/usr/bin/env bash
# Puts this build of Wexa in the desktop's launcher: its .desktop entry and the hicolor icons the
# entry and the window name, under $XDG_DATA_HOME (~/.local/share by default). Only what changed
# is written, each file replaced whole.
set -euo pipefail
cd "$(dirname "$0")/.."
data="${XDG_DATA_HOME:-$HOME/.local/share}"
program="$(pwd)/build/release/src/hosts/wexa"
changed=0

put() {  # put SOURCE TARGET
  if ! cmp -s "$1" "$2"; then
    mkdir -p "$(dirname "$2")"
    cp "$1" "$2.new.$$"
    mv -f "$2.new.$$" "$2"
    changed=1
  fi
}

for size in 32 128 256; do
  put "resources/icons/wexa-$size.png" "$data/icons/hicolor/${size}x${size}/apps/wexa.png"
done
put resources/icons/wexa.svg "$data/icons/hicolor/scalable/apps/wexa.svg"

# Exec takes the program quoted, with the characters the entry format reserves escaped.
quoted=$(printf '%s' "$program" | sed -e 's/[\\"`$]/\\&/g' -e 's/\\/\\\\/g')
entry=$(mktemp)
trap 'rm -f "$entry"' EXIT
while IFS= read -r line; do
  if [ "$line" = "Exec=@EXEC@" ]; then printf 'Exec="%s"\n' "$quoted"; else printf '%s\n' "$line"; fi
done < resources/wexa.desktop.in > "$entry"
put "$entry" "$data/applications/wexa.desktop"

if [ "$changed" = 1 ]; then
  if command -v gtk-update-icon-cache >/dev/null; then gtk-update-icon-cache -q -f -t "$data/icons/hicolor" || true; fi
  if command -v update-desktop-database >/dev/null; then update-desktop-database -q "$data/applications" || true; fi
fi
