# common.sh - shared by the run, test and bench commands. Source it, do not run it.

TARNWICK_ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
JOBS="${JOBS:-$(nproc 2>/dev/null || echo 2)}"  # JOBS=N in the environment caps it on a shared machine

# Packages to build and run the program.
BUILD_PACKAGES="g++ cmake ninja-build pkg-config python3 unifont unicode-data libstb-dev libx11-dev libxext-dev libxrandr-dev libxcursor-dev libpcre2-dev libdbus-1-dev"
# Packages of the Windows build (cross-compiled; resources with windres,
# the installer with makensis).
WINDOWS_BUILD_PACKAGES="g++ cmake ninja-build python3 unifont unicode-data libstb-dev g++-mingw-w64-x86-64 binutils-mingw-w64-x86-64 nsis
  pkg-config libpcre2-dev dpkg-dev"
# Packages the test layers need on top.
TEST_PACKAGES="libgtest-dev libgmock-dev googletest libbenchmark-dev libxtst-dev libxdamage-dev xvfb xauth xdotool xclip x11-apps dbus-daemon
  x11-utils python3 python3-gi gir1.2-gtk-3.0 openbox clang libclang-rt-14-dev libfuzzer-14-dev
  g++-mingw-w64-x86-64 binutils-mingw-w64-x86-64 nsis wine wine64 desktop-file-utils libutf8proc-dev dosfstools fusefat"

# Installs whatever of the named Debian packages is missing (apt-get update first).
ensure_packages() {
    local missing=""
    local p
    for p in "$@"; do
        if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
            missing="$missing $p"
        fi
    done
    [ -z "$missing" ] && return 0
    echo "Installing missing packages:$missing"
    local sudo=""
    if [ "$(id -u)" != "0" ]; then sudo="sudo"; fi
    $sudo env DEBIAN_FRONTEND=noninteractive apt-get update -q || return 1
    # shellcheck disable=SC2086
    $sudo env DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends $missing || return 1
}

# Configures and builds into the given folder; extra arguments go to cmake.
build_tree() {
    local dir="$1"; shift
    cmake -S "$TARNWICK_ROOT" -B "$dir" -G Ninja "$@" >/dev/null || return 1
    cmake --build "$dir" -j "$JOBS"
}

# Starts Xvfb on a free display unless DISPLAY already names a working one.
# Sets DISPLAY and XVFB_PID (empty when an existing display is used).
XVFB_PID=""
start_xvfb_if_needed() {
    if [ -n "${DISPLAY:-}" ] && xdpyinfo >/dev/null 2>&1; then
        return 0
    fi
    local n
    for n in $(seq 90 140); do
        [ -e "/tmp/.X11-unix/X$n" ] || [ -e "/tmp/.X$n-lock" ] && continue
        # -noreset: without it the server starts over whenever its last client
        # leaves (between two tests) and refuses connections meanwhile. What
        # a test finds on the display is reset by the test harness instead.
        Xvfb ":$n" -screen 0 1920x1080x24 -nolisten tcp -noreset >/tmp/tarnwick-xvfb-$n.log 2>&1 &
        XVFB_PID=$!
        export DISPLAY=":$n"
        local i
        for i in $(seq 1 50); do
            # Ours must be the server that answers: a test command started at
            # the same moment may have taken the number first (the lock file
            # names the server's process), and ours ends.
            if ! kill -0 "$XVFB_PID" 2>/dev/null; then break; fi
            if xdpyinfo >/dev/null 2>&1; then
                [ "$(tr -dc 0-9 <"/tmp/.X$n-lock" 2>/dev/null)" = "$XVFB_PID" ] && return 0
                break
            fi
            sleep 0.1
        done
        kill "$XVFB_PID" 2>/dev/null
        XVFB_PID=""
    done
    echo "Could not start Xvfb" >&2
    return 1
}

stop_xvfb() {
    if [ -n "$XVFB_PID" ]; then
        kill "$XVFB_PID" 2>/dev/null
        wait "$XVFB_PID" 2>/dev/null
        XVFB_PID=""
    fi
}

# Prints the sanitizer report files in the folder given and returns 1 when
# there are any: reports of helper processes whose exit status no test looks at
# reach the run this way.
show_sanitizer_reports() {
    [ -n "$(ls -A "$1")" ] || return 0
    echo "Sanitizer reports:"
    for f in "$1"/*; do
        echo "--- $f"
        cat "$f"
    done
    return 1
}
