#!/usr/bin/env bash
# Builds the Debian packages tobuna and tobuna-tools, and the source package
# beside them, from a clean copy of this tree: the files git knows, changes
# not yet committed included (outside git: the tree without its build
# folders). Installs what the build needs first: dpkg-dev, then whatever
# debian/control's Build-Depends names that is missing.
# Usage: ./package.sh [OUT-DIR]   (default build-deb/)
# OUT-DIR then holds the copy that was built (tobuna-VERSION/), the source
# package (.dsc, .tar.xz), the binary packages with their debug symbols
# (tobuna-dbgsym, tobuna-tools-dbgsym), the .buildinfo and the .changes.
set -eu
cd "$(dirname "$0")"
tree=$PWD
out=${1:-build-deb}
jobs=$(nproc)

# Runs a command as root: through sudo when not root.
as_root() {
    if [ "$(id -u)" -eq 0 ]; then "$@"; else sudo "$@"; fi
}
apt_install() {
    as_root apt-get update -q
    DEBIAN_FRONTEND=noninteractive as_root apt-get "$@" -y -q --no-install-recommends
}

command -v dpkg-buildpackage >/dev/null && command -v dpkg-checkbuilddeps >/dev/null \
    || apt_install install dpkg-dev
# apt-get build-dep reads the Build-Depends of the tree's debian/control.
if ! dpkg-checkbuilddeps debian/control 2>/dev/null; then
    echo "Installing the build dependencies"
    apt_install build-dep ./
fi

version=$(dpkg-parsechangelog -S Version)
mkdir -p "$out"
out=$(cd "$out" && pwd)
[ "$out" != "$tree" ] || { echo "package.sh: OUT-DIR must not be the tree itself" >&2; exit 2; }
source=$out/tobuna-$version
rm -rf "$source"
rm -f "$out"/tobuna*_"$version"[._]*
mkdir "$source"
if git rev-parse --is-inside-work-tree >/dev/null 2>&1; then
    # Tracked and new files as they are now, less files deleted but not yet
    # committed, and less OUT-DIR's own when it lies in the tree.
    skip=${out#"$tree"/}
    [ "$skip" != "$out" ] || skip=
    git ls-files -z --cached --others --exclude-standard |
        while IFS= read -r -d '' f; do
            [ -n "$skip" ] && [[ $f == "$skip"/* ]] && continue
            { [ -e "$f" ] || [ -L "$f" ]; } && printf '%s\0' "$f"
        done |
        tar --null -T - -cf - | tar -xf - -C "$source"
else
    tar --exclude='./build*' -cf - . | tar -xf - -C "$source"
fi

echo "Building the packages in $out/"
(cd "$source" && dpkg-buildpackage -us -uc -j"$jobs")
ls -l "$out"/*_"$version"_*.deb
