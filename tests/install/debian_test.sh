#!/usr/bin/env bash
# The Debian packages as ./package.sh builds them from a clean copy of the
# tree into OUT-DIR: lintian on the .changes (source and binaries) with no
# error or warning; the packages' fields and contents, tobuna's Depends and
# links naming no codec or asset library; the binaries hardened; the
# AppStream metadata valid. Then on this system: tobuna installed alone and
# Debian's own tests of it (debian/tests, run by autopkgtest), tobuna-tools
# installed after it and the tools' tests; both packages removed again,
# also on failure. Run it as root (or with sudo).
# Usage: debian_test.sh [OUT-DIR]   (default build-deb/)
# Exits 77 (skipped) when a Debian tool it needs cannot be installed.
set -u
cd "$(dirname "$0")/../.." || exit 1
root=$PWD
out=${1:-build-deb}
case $out in /*) ;; *) out=$root/$out ;; esac
. tests/install/common.sh
. scripts/setup.sh

if [ "$(id -u)" -ne 0 ] && ! sudo -n true 2>/dev/null; then
    echo "installing packages needs root or sudo without a password: skipped"
    exit 77
fi
if ! ensure_packages $package_packages >"$tmp/setup.log" 2>&1; then
    cat "$tmp/setup.log"
    echo "Debian's packaging tools ($package_packages) cannot be installed: skipped"
    exit 77
fi
as_root() {
    if [ "$(id -u)" -eq 0 ]; then "$@"; else sudo "$@"; fi
}
apt_quiet() {
    DEBIAN_FRONTEND=noninteractive as_root apt-get -y -q --no-install-recommends "$@" >"$tmp/apt.log" 2>&1 \
        || { cat "$tmp/apt.log"; return 1; }
}
for p in tobuna tobuna-tools; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'ok installed' \
        && fail "$p is installed already: remove it first (apt-get purge tobuna-tools tobuna)"
done

# Whatever happens, what was installed here goes again.
installed=false
remove_packages() {
    $installed || return 0
    apt_quiet purge tobuna-tools tobuna || echo "FAIL: the packages could not be removed"
    installed=false
}
trap 'remove_packages; cleanup' EXIT

./package.sh "$out" >"$tmp/package.log" 2>&1 || { tail -n 60 "$tmp/package.log"; fail "./package.sh"; }
version=$(dpkg-parsechangelog -l debian/changelog -S Version)
arch=$(dpkg --print-architecture)
changes=$out/tobuna_${version}_$arch.changes
show_deb=$out/tobuna_${version}_$arch.deb
tools_deb=$out/tobuna-tools_${version}_$arch.deb
for f in "$changes" "$show_deb" "$tools_deb" "$out/tobuna_$version.dsc"; do
    [ -f "$f" ] || fail "./package.sh made no $f"
done
grep -q " tobuna_$version.dsc$" <(sed -n '/^Files:/,$p' "$changes") || fail "the .changes has no source"

# Lintian on the source and both binary packages (and their debug symbols),
# every tag shown down to the pedantic ones; errors and warnings fail.
lintian --info --pedantic "$changes" >"$tmp/lintian" 2>&1
grep -v -e '^N:' -e 'running with root privileges' "$tmp/lintian" >"$tmp/tags"
if [ -s "$tmp/tags" ]; then sed 's/^/lintian: /' "$tmp/tags"; else echo "lintian: no tags"; fi
grep -q '^[EW]: ' "$tmp/lintian" && fail "lintian reports errors or warnings"

field() { dpkg-deb --field "$1" "$2"; }
[ "$(field "$show_deb" Section)" = games ] || fail "tobuna's Section is $(field "$show_deb" Section)"
[ "$(field "$tools_deb" Section)" = graphics ] || fail "tobuna-tools' Section is $(field "$tools_deb" Section)"
show_depends=$(field "$show_deb" Depends)
tools_depends=$(field "$tools_deb" Depends)
echo "tobuna: Installed-Size $(field "$show_deb" Installed-Size) kB; Depends: $show_depends"
echo "tobuna-tools: Installed-Size $(field "$tools_deb" Installed-Size) kB; Depends: $tools_depends"
# The show links SDL, GL, GLU and X11 (and SDL loads libGL); FFmpeg, the
# Open Asset Import Library, meshoptimizer and libpng are the tools'.
codec_libraries='libav|libsw|libpostproc|libassimp|libmeshoptimizer|libdraco|libminizip|libpng|libx26'
grep -Eq "$codec_libraries" <<<"$show_depends" && fail "tobuna depends on a tools' library: $show_depends"
for dep in libsdl1.2 libgl1 libglu1 libopengl0 libx11-6 libc6; do
    [[ $show_depends == *"$dep"* ]] || fail "tobuna's Depends lacks $dep: $show_depends"
done
for dep in "tobuna (= $version)" libavformat libavcodec libavutil libswscale libassimp libmeshoptimizer \
           libpng16 libegl1; do
    [[ $tools_depends == *"$dep"* ]] || fail "tobuna-tools' Depends lacks $dep: $tools_depends"
done

# Contents: each file in one package; the show in /usr/games with its data
# in /usr/share/games/tobuna, the tools in /usr/bin; the hack a link.
dpkg-deb --contents "$show_deb" >"$tmp/show.listing" || fail "dpkg-deb --contents tobuna"
dpkg-deb --contents "$tools_deb" >"$tmp/tools.listing" || fail "dpkg-deb --contents tobuna-tools"
files() { awk '$1 !~ /^d/ { print $6 }' "$1" | sort; }
files "$tmp/show.listing" >"$tmp/show.files"
files "$tmp/tools.listing" >"$tmp/tools.files"
data=./usr/share/games/tobuna/data
for f in ./usr/games/tobuna ./usr/libexec/xscreensaver/tobuna \
         $data/hiiri.dump $data/fontti.dump $data/jalkapallo2.dump $data/keilapallo.dump \
         $data/kube.dump $data/rantapallo.dump $data/tennari.dump $data/hiiri.txt \
         ./usr/share/man/man6/tobuna.6.gz ./usr/share/applications/tobuna.desktop \
         ./usr/share/icons/hicolor/16x16/apps/tobuna.png ./usr/share/icons/hicolor/256x256/apps/tobuna.png \
         ./usr/share/metainfo/org.example.tobuna.metainfo.xml ./usr/share/xscreensaver/config/tobuna.xml \
         ./usr/share/doc/tobuna/copyright ./usr/share/doc/tobuna/changelog.gz; do
    grep -qx -- "$f" "$tmp/show.files" || fail "tobuna lacks $f"
done
for f in ./usr/bin/tobuna-model ./usr/bin/tobuna-song ./usr/bin/tobuna-capture \
         ./usr/share/man/man1/tobuna-model.1.gz ./usr/share/man/man1/tobuna-song.1.gz \
         ./usr/share/man/man1/tobuna-capture.1.gz \
         ./usr/share/doc/tobuna-tools/copyright ./usr/share/doc/tobuna-tools/changelog.gz; do
    grep -qx -- "$f" "$tmp/tools.files" || fail "tobuna-tools lacks $f"
done
both=$(comm -12 "$tmp/show.files" "$tmp/tools.files")
[ -z "$both" ] || fail "in both packages: $both"
grep -q '^./usr/bin/' "$tmp/show.files" && fail "tobuna has programs in /usr/bin"
grep -q '^./usr/games/' "$tmp/tools.files" && fail "tobuna-tools has programs in /usr/games"
grep -q '^lrwxrwxrwx .* ./usr/libexec/xscreensaver/tobuna -> ../../games/tobuna$' "$tmp/show.listing" \
    || fail "the hack is not a link to ../../games/tobuna"

# Hardened as Debian's packages are: relocations bound at start and then
# read-only, the stack protector in, checked string and memory calls.
dpkg-deb -x "$show_deb" "$tmp/root" && dpkg-deb -x "$tools_deb" "$tmp/root" || fail "dpkg-deb -x"
for b in usr/games/tobuna usr/bin/tobuna-model usr/bin/tobuna-song usr/bin/tobuna-capture; do
    bin=$tmp/root/$b
    readelf -lW "$bin" | grep -q GNU_RELRO || fail "$b: no read-only relocations"
    readelf -dW "$bin" | grep -Eq 'BIND_NOW|FLAGS_1.* NOW' || fail "$b: relocations not bound at start"
    readelf -sW --dyn-syms "$bin" | grep -q __stack_chk_fail || fail "$b: no stack protector"
    readelf -sW --dyn-syms "$bin" | grep -q '__[a-z]*_chk@' || fail "$b: no checked calls"
done

# The AppStream metadata: valid without a remark, its release the package's.
metainfo=$tmp/root/usr/share/metainfo/org.example.tobuna.metainfo.xml
appstreamcli validate --no-net --pedantic "$metainfo" >"$tmp/err" 2>&1 || fail "appstreamcli validate"
grep -q '^[EWIP]: ' "$tmp/err" && fail "appstreamcli validate has remarks"
released=$(date -u +%F -d "$(dpkg-parsechangelog -l debian/changelog -S Date)")
grep -q "<release version=\"$version\" date=\"$released\"" "$metainfo" \
    || fail "the metadata's release is not $version of $released, as in debian/changelog"

# The manual pages name the same version.
for page in dist/man/*.[16]; do
    grep -q "^\.TH .* \"tobuna $version\" " "$page" || fail "$page does not name tobuna $version"
done

# autopkgtest on this system (-- null), on the installed packages (-B), the
# source package's tests: the named ones only.
run_autopkgtest() {
    local name=$1 args=() t
    shift
    for t in "$@"; do args+=(--test-name "$t"); done
    as_root autopkgtest -B "${args[@]}" --output-dir "$tmp/autopkgtest-$name" \
        "$out/tobuna_$version.dsc" -- null >"$tmp/autopkgtest-$name.log" 2>&1
    local status=$?
    sed -n '/@@@@* summary$/,$p' "$tmp/autopkgtest-$name.log" | sed 's/^/autopkgtest: /'
    [ "$status" = 0 ] || { tail -n 80 "$tmp/autopkgtest-$name.log"; fail "autopkgtest ($name): status $status"; }
}

# tobuna alone: the show, its menu entry and the screensaver, with no
# codec or asset library among the libraries it loads.
installed=true
apt_quiet install "$show_deb" || fail "apt-get install tobuna"
dpkg-query -W -f='${Status}' tobuna-tools 2>/dev/null | grep -q 'ok installed' && fail "tobuna-tools came with tobuna"
ldd /usr/games/tobuna >"$tmp/ldd" || fail "ldd /usr/games/tobuna"
grep -Ei "$codec_libraries" "$tmp/ldd" && fail "the show loads a tools' library"
run_autopkgtest show show screensaver-window screensaver-daemon

# tobuna-tools after it: the tools on the installed data.
apt_quiet install "$tools_deb" || fail "apt-get install tobuna-tools"
run_autopkgtest tools tools

# Built with Debian's flags, the show's output is still the project's own
# build's, bit for bit: a stretch of the main scene captured by both.
if [ -x build/tobuna-capture ]; then
    capture=(--seed 5 --start 40 --duration 2 --fps 10 --size 160x120 --quiet)
    mkdir -p "$tmp/ours" "$tmp/packaged"
    build/tobuna-capture "${capture[@]}" --wav "$tmp/ours/a.wav" --png "$tmp/ours/frames" \
        --trace "$tmp/ours/trace.jsonl" >/dev/null 2>"$tmp/err" || fail "build/tobuna-capture"
    (cd /usr/share/games/tobuna && tobuna-capture "${capture[@]}" --wav "$tmp/packaged/a.wav" \
        --png "$tmp/packaged/frames" --trace "$tmp/packaged/trace.jsonl") >/dev/null 2>"$tmp/err" \
        || fail "the installed tobuna-capture"
    diff -rq "$tmp/ours" "$tmp/packaged" || fail "the packaged capture differs from build/'s"
else
    echo "no build/tobuna-capture: the packaged capture not compared with it"
fi

remove_packages
for f in /usr/games/tobuna /usr/libexec/xscreensaver/tobuna /usr/share/games/tobuna /usr/bin/tobuna-model; do
    [ -e "$f" ] || [ -L "$f" ] && fail "$f is left after removing the packages"
done
echo "ok: Debian packages"
