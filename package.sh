#!/usr/bin/env bash
# Builds the Debian packages tobuna and tobuna-tools, with the source
# package beside them, from a clean copy of this tree: the files git knows
# (changes not yet committed included) or, outside git, the tree without
# its build folders. Installs the build dependencies that are missing first.
# Usage: ./package.sh [OUT-DIR]   (default build-deb/)
# OUT-DIR then holds the copy (tobuna-VERSION/), the .dsc and .tar.xz, the
# .deb files (with their debug symbols as .ddeb), .buildinfo and .changes.
set -eu
cd "$(dirname "$0")"
out=${1:-build-deb}
jobs=$(nproc)

# Runs a command as root: through sudo when not root.
as_root() {
    if [ "$(id -u)" -eq 0 ]; then "$@"; else sudo "$@"; fi
}

# dpkg-buildpackage itself, then whatever debian/control's Build-Depends
# names that is missing (apt-get build-dep reads the tree's debian/control).
if ! command -v dpkg-buildpackage >/dev/null || ! command -v dpkg-checkbuilddeps >/dev/null; then
    as_root apt-get update -q
    DEBIAN_FRONTEND=noninteractive as_root apt-get install -y -q --no-install-recommends dpkg-dev
fi
if ! dpkg-checkbuilddeps debian/control 2>/dev/null; then
    echo "Installing the build dependencies"
    as_root apt-get update -q
    DEBIAN_FRONTEND=noninteractive as_root apt-get build-dep -y -q --no-install-recommends ./
fi

version=$(dpkg-parsechangelog -S Version)
source=$out/tobuna-$version
rm -rf "$out"
mkdir -p "$source"
if git rev-parse --is-inside-work-tree >/dev/null 2>&1; then
    # Tracked and new files as they are now; files deleted but not yet
    # committed are left out.
    git ls-files -z --cached --others --exclude-standard |
        while IFS= read -r -d '' f; do [ -e "$f" ] || [ -L "$f" ] && printf '%s\0' "$f"; done |
        tar --null -T - -cf - | tar -xf - -C "$source"
else
    tar --exclude='./build*' --exclude=./.git -cf - . | tar -xf - -C "$source"
fi

echo "Building the packages in $out/"
(cd "$source" && dpkg-buildpackage -us -uc -j"$jobs")
ls -l "$out"/*.deb
