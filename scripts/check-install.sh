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
grep -qxF "Exec=\"$prefix/bin/lumivid\"" "$entry" || fail "the launcher does not start $prefix/bin/lumivid: $(grep ^Exec= "$entry")"
grep -qxF "Icon=$prefix/share/icons/hicolor/256x256/apps/lumivid.png" "$entry" || fail "the launcher's icon is not the installed one"

# The maker's steps: a key, then the signed archive and its feed.
rm -f "$build/app/lumivid.png"
"$build/kit/pivora-make-update" key "$work/signing.key" >/dev/null
bash "$here/make-update-archive.sh" "$build" 9.9.9 "$work/signing.key" "$work/out" \
  https://example.org/Lumivid-9.9.9.zip https://example.org >/dev/null
[ -s "$work/out/Lumivid-9.9.9.zip" ] || fail "no archive was made"
grep -q '"version": "9.9.9"' "$work/out/feed.json" || fail "the feed does not announce 9.9.9"
echo "check-install: the install and the update archive are whole"
