#!/usr/bin/env bash
# The committed models are what the generator makes: regenerates them into a
# temporary folder and compares each with data/ byte for byte.
# Usage: assets_test.sh BUILD-DIR SOURCE-DIR
set -u
build=$1
src=$2
. "$(dirname "$0")/../lib/common.sh"
"$src/scripts/make-assets.sh" "$build" "$tmp" || fail "make-assets.sh"
keep_going
for name in hiiri jalkapallo2 rantapallo keilapallo tennari kube fontti; do
    cmp -s "$tmp/$name.dump" "$src/data/$name.dump" \
        || fail "data/$name.dump differs from the generator's (cmake --build build --target assets)"
done
# A second run writes the same bytes.
mkdir -p "$tmp/a" "$tmp/b"
"$build/tobuna-make-assets" "$tmp/a" && "$build/tobuna-make-assets" "$tmp/b" && diff -r -q "$tmp/a" "$tmp/b" >/dev/null \
    || fail "two runs of tobuna-make-assets differ"
finish
