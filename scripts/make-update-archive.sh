#!/usr/bin/env bash
# Makes a signed update of Lumivid from a build: installs the build into a self-contained
# folder, sets the version its app-info.json announces, signs the folder's manifest and the zip
# archive with the maker's key, and writes the archive and its feed.json into the output folder.
#
#   scripts/make-update-archive.sh <build-dir> <version> <secret-key-file> <out-dir> <archive-url> <page-url>
#
# A key is made once with:  <build-dir>/kit/pivora-make-update key <secret-key-file>
# (it prints the public key to configure with -DLUMIVID_UPDATE_PUBLIC_KEY=…).
set -euo pipefail

if [ $# -ne 6 ]; then
  sed -n '2,9p' "$0" >&2
  exit 2
fi
build=$1 version=$2 key=$3 out=$4 url=$5 page=$6

if ! [[ $version =~ ^[0-9A-Za-z.+-]+$ ]]; then
  echo "make-update-archive: the version may hold only letters, digits and . + -" >&2
  exit 2
fi
tool="$build/kit/pivora-make-update"
# The program and what it installs with it (the icon) are made first, so a build folder that
# has not built everything still gives a whole application.
cmake --build "$build" --target lumivid pivora-make-update >/dev/null

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cmake --install "$build" --prefix "$work/Lumivid" >/dev/null
sed -i -E "s/^(  \"version\": )\"[^\"]*\"/\\1\"$version\"/" "$work/Lumivid/app-info.json"
grep -q "\"version\": \"$version\"" "$work/Lumivid/app-info.json"

mkdir -p "$out"
"$tool" archive "$key" "$work/Lumivid" "$out/Lumivid-$version.zip" "$url" "$page" > "$out/feed.json"
echo "make-update-archive: $out/Lumivid-$version.zip and $out/feed.json"
