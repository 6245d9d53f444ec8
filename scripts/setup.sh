# Shared set-up of run.sh, test.sh, bench.sh and web.sh: installs the
# Debian packages that are missing and configures and builds the build
# folders. Source it, then call the functions. With TOBUNA_NO_INSTALL=1 in
# the environment nothing is installed: the scripts name what is missing
# and the command that would install it, and go on where they can.

# Packages the build needs (the tests and benchmarks are built with the show).
build_packages="cmake make g++ pkg-config libsdl1.2-compat-dev libgl-dev libglu1-mesa-dev
                libgl1-mesa-dri libegl-dev libegl-mesa0 libpng-dev
                libgtest-dev libbenchmark-dev
                libavformat-dev libavcodec-dev libavutil-dev libswscale-dev libx11-dev
                libassimp-dev libmeshoptimizer-dev"
# Packages running the test suite needs on top.
# clang builds the fuzz targets; valgrind runs the leak check; clang-format
# and clang-tidy make the static checks; ffmpeg checks the capture's MP4;
# parallel, the ssh server and client and rsync run a capture in parts, on
# this machine and over ssh to a server the test starts itself;
# python3 drives the song player's tests and makes the model tool's test
# models; the rest checks the installation and runs the screensaver daemon.
test_packages="xvfb xauth xdotool imagemagick sox clang libclang-rt-14-dev ffmpeg python3
               parallel openssh-server openssh-client rsync
               valgrind clang-format-14 clang-tidy-14
               xscreensaver xscreensaver-gl desktop-file-utils appstream man-db
               libxml2-utils"
# Packages the benchmarks need on top: GNU parallel runs the capture in
# parts that bench/capture_parallel.sh times.
bench_packages="parallel"
# Packages building and checking the Debian packages (./package.sh installs
# the build dependencies that debian/control names itself).
package_packages="dpkg-dev debhelper lintian autopkgtest appstream"

# Packages the web page's build needs (web.sh), and its test: a browser.
web_packages="emscripten cmake make"
web_test_packages="chromium-headless-shell python3"

# Prints which of the named packages are not installed, on one line.
missing_packages() {
    local missing=() pkg
    for pkg in "$@"; do
        dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q 'install ok installed' \
            || missing+=("$pkg")
    done
    echo "${missing[*]}"
}

# Whether all the named packages are installed.
have_packages() {
    [ -z "$(missing_packages "$@")" ]
}

# Installs whichever of the named packages are not installed yet; with
# TOBUNA_NO_INSTALL=1 only names them, on standard error, and returns 1.
ensure_packages() {
    local missing=()
    read -r -a missing <<<"$(missing_packages "$@")"
    [ ${#missing[@]} -eq 0 ] && return 0
    if [ "${TOBUNA_NO_INSTALL:-0}" = 1 ]; then
        echo "Not installed, and TOBUNA_NO_INSTALL=1: ${missing[*]}" >&2
        echo "  (sudo apt-get install ${missing[*]} installs them)" >&2
        return 1
    fi
    echo "Installing: ${missing[*]}"
    local sudo=
    [ "$(id -u)" -eq 0 ] || sudo=sudo
    $sudo apt-get update -q || return 1
    DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -q --no-install-recommends "${missing[@]}"
}

# configure_and_build DIR [CMAKE-OPTION...] [--target TARGET...]: configures
# DIR with the options (cheap when nothing changed) and builds it, or only
# the targets named.
configure_and_build() {
    local dir=$1 options=() targets=()
    shift
    while [ $# -gt 0 ] && [ "$1" != --target ]; do
        options+=("$1")
        shift
    done
    [ $# -gt 0 ] && shift && targets=(--target "$@")
    cmake -S . -B "$dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo "${options[@]}" >/dev/null || return 1
    cmake --build "$dir" -j "$(nproc)" "${targets[@]}"
}

# Configures and builds everything into build/.
build_show() {
    configure_and_build build "$@"
}

# Configures and builds the libFuzzer targets into build-fuzz/ with clang.
build_fuzzers() {
    CC=clang CXX=clang++ configure_and_build build-fuzz -DTOBUNA_FUZZ=ON "$@"
}

# Configures and builds the web page into build-web/ with emscripten.
build_web() {
    emcmake cmake -S . -B build-web -DCMAKE_BUILD_TYPE=Release "$@" >/dev/null || return 1
    cmake --build build-web -j "$(nproc)"
}
