#!/usr/bin/env bash
# cmake --install into a scratch prefix, in the Debian package's layout: the
# files in their places, the desktop entry, AppStream metadata and manual
# pages valid, the icons drawn; the installed show run from another working
# directory, after the prefix was moved, and without its data; with
# "hardened", the programs' hardening too (a sanitizer build's are not).
# Usage: install_test.sh BUILD-DIR [hardened|plain]
# Exits 77 (skipped) without an X display.
set -u
build=$1
hardened=false
[ "${2:-plain}" = hardened ] && hardened=true
. "$(dirname "$0")/common.sh"
need_display
need_tools desktop-file-validate appstreamcli man identify
export SDL_AUDIODRIVER=dummy

cmake --install "$build" --prefix "$tmp/prefix" >"$tmp/install.log" 2>&1 || { cat "$tmp/install.log"; fail "install"; }
DESTDIR="$tmp/dest" cmake --install "$build" --prefix /usr >"$tmp/install.log" 2>&1 || fail "install with DESTDIR"
[ -x "$tmp/dest/usr/games/tobuna" ] || fail "DESTDIR: no usr/games/tobuna"

p=$tmp/prefix
data=share/games/tobuna/data
for f in games/tobuna bin/tobuna-model bin/tobuna-song bin/tobuna-capture \
         $data/hiiri.dump $data/fontti.dump $data/jalkapallo2.dump $data/keilapallo.dump \
         $data/kube.dump $data/rantapallo.dump $data/tennari.dump $data/hiiri.txt \
         share/man/man6/tobuna.6.gz share/man/man1/tobuna-model.1.gz share/man/man1/tobuna-song.1.gz \
         share/man/man1/tobuna-capture.1.gz share/applications/tobuna.desktop \
         share/metainfo/org.example.tobuna.metainfo.xml share/xscreensaver/config/tobuna.xml \
         share/doc/tobuna/copyright share/doc/tobuna/changelog.gz; do
    [ -f "$p/$f" ] || fail "not installed: $f"
done
[ "$(readlink "$p/libexec/xscreensaver/tobuna")" = ../../games/tobuna ] || fail "the hack is not a link to ../../games/tobuna"
[ "$(realpath "$p/libexec/xscreensaver/tobuna")" = "$(realpath "$p/games/tobuna")" ] || fail "the hack's link leads elsewhere"

desktop-file-validate "$p/share/applications/tobuna.desktop" >"$tmp/err" 2>&1 || fail "desktop-file-validate"
[ -s "$tmp/err" ] && fail "desktop-file-validate has remarks"
# No error, warning, or even pedantic remark.
appstreamcli validate --no-net --pedantic "$p/share/metainfo/org.example.tobuna.metainfo.xml" >"$tmp/err" 2>&1 \
    || fail "appstreamcli validate"
grep -q '^[EWIP]: ' "$tmp/err" && fail "appstreamcli validate has remarks"
if command -v xmllint >/dev/null; then
    xmllint --noout "$p/share/xscreensaver/config/tobuna.xml" 2>"$tmp/err" || fail "tobuna.xml is not well-formed"
fi
grep -q 'arg-set="--sound"' "$p/share/xscreensaver/config/tobuna.xml" || fail "tobuna.xml has no sound option"

for page in "$p"/share/man/man*/*.gz; do
    LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -l "$page" >"$tmp/page" 2>"$tmp/err" || fail "man -l $page"
    [ -s "$tmp/err" ] && fail "man -l $page warns"
    for section in NAME SYNOPSIS DESCRIPTION 'EXIT STATUS' EXAMPLES; do
        grep -q "^$section" "$tmp/page" || fail "$page has no $section"
    done
done

for size in 16 32 48 64 128 256; do
    icon=$p/share/icons/hicolor/${size}x${size}/apps/tobuna.png
    [ "$(identify -format '%wx%h' "$icon" 2>/dev/null)" = "${size}x${size}" ] || fail "icon $icon is not ${size}x${size}"
done
# The mouse is drawn on the plain background: neither blank nor all one colour.
colours=$(convert "$p/share/icons/hicolor/256x256/apps/tobuna.png" -format '%k' info:)
[ "$colours" -gt 8 ] || fail "the 256 icon has $colours colours"

# Hardened as Debian's packages are: relocations bound at start and then
# read-only, the stack protector in.
if $hardened; then
    for b in games/tobuna bin/tobuna-model bin/tobuna-song bin/tobuna-capture; do
        bin=$p/$b
        readelf -lW "$bin" | grep -q GNU_RELRO || fail "$b: no read-only relocations"
        readelf -dW "$bin" | grep -Eq 'BIND_NOW|FLAGS_1.* NOW' || fail "$b: relocations not bound at start"
        readelf -sW --dyn-syms "$bin" | grep -q __stack_chk_fail || fail "$b: no stack protector"
    done
fi

mkdir -p "$tmp/elsewhere"
run_installed_show "$p/games/tobuna" "$tmp/elsewhere"
# A relocated installation finds its data beside the program.
mv "$p" "$tmp/moved"
run_installed_show "$tmp/moved/games/tobuna" "$tmp/elsewhere"
# Through the screensaver's link too.
run_installed_show "$tmp/moved/libexec/xscreensaver/tobuna" "$tmp/elsewhere"
rm -r "$tmp/moved/share/games/tobuna/data"
run_show_without_data "$tmp/moved/games/tobuna" "$tmp/elsewhere"
echo "ok: install"
