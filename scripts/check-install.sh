#!/usr/bin/env bash
# Runs the README's install steps and the update-archive script on a build folder as a fresh
# one would have it: only the program built, not `all`. The build folder's own icon is removed
# first, so a step that installs something only `all` makes fails here as it would for a user.
# Installs into temporary folders; costs a few seconds on a built tree.
#
#   scripts/check-install.sh <build-dir>
set -euo pipefail
[ $# -eq 1 ] || { sed -n '2,7p' "$0" >&2; exit 2; }
build=$(cd "$1" && pwd)
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "check-install: $*" >&2; exit 1; }

# The README's steps.
rm -f "$build/app/lumivid.png"
cmake --build "$build" --target lumivid >/dev/null
prefix="$work/Installed Lumivid"
cmake --install "$build" --prefix "$prefix" >/dev/null
for f in bin/lumivid libexec/pivora-install app-info.json share/icons/hicolor/256x256/apps/lumivid.png share/applications/lumivid.desktop; do
  [ -s "$prefix/$f" ] || fail "the install lacks $f"
done
entry="$prefix/share/applications/lumivid.desktop"
grep -qxF "Icon=$prefix/share/icons/hicolor/256x256/apps/lumivid.png" "$entry" || fail "the launcher's icon is not the installed one"

# The launcher's command as the desktop runs it (gio reads Exec as GNOME does), with the program
# swapped for one that only says it ran: it starts the installed program, and still does with
# the folder moved aside as between an update's two renames, after putting the folder back.
command -v gio >/dev/null || fail "gio (libglib2.0-bin) is needed to run the launcher as a desktop does"
cp "$entry" "$work/lumivid.desktop"
printf '#!/bin/sh\necho started > "%s"\n' "$work/started" > "$prefix/bin/lumivid"
launched() {
  rm -f "$work/started"
  XDG_CACHE_HOME="$work/cache" gio launch "$work/lumivid.desktop" >/dev/null 2>&1
  for _ in $(seq 100); do [ -s "$work/started" ] && return 0; sleep 0.1; done
  return 1
}
launched || fail "the launcher does not start $prefix/bin/lumivid: $(grep ^Exec= "$entry")"
mv "$prefix" "$prefix.pivora-old"
launched || fail "the launcher starts nothing while the folder is moved aside"
[ -d "$prefix" ] && [ ! -e "$prefix.pivora-old" ] || fail "the launcher did not put the folder back"

# The maker's steps: a key, then the signed archive and its feed.
rm -f "$build/app/lumivid.png"
"$build/kit/pivora-make-update" key "$work/signing.key" >/dev/null
bash "$here/make-update-archive.sh" "$build" 9.9.9 "$work/signing.key" "$work/out" \
  https://example.org/Lumivid-9.9.9.zip https://example.org >/dev/null
[ -s "$work/out/Lumivid-9.9.9.zip" ] || fail "no archive was made"
grep -q '"version": "9.9.9"' "$work/out/feed.json" || fail "the feed does not announce 9.9.9"
echo "check-install: the install and the update archive are whole"
