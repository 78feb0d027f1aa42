#!/usr/bin/env bash
# Runs CalculiX (ccx, Debian package calculix-ccx) on the input decks of this
# folder and keeps their result files (.frd) beside them.
#     tests/data/frd/make_frd_fixtures.sh
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
cp "$here"/*.inp "$here"/*.inc "$work"/
cd "$work"
for deck in transient steady; do
  OMP_NUM_THREADS=1 ccx "$deck" > "$deck.log" 2>&1 || { cat "$deck.log"; exit 1; }
  cp "$deck.frd" "$here/$deck.frd"
done
