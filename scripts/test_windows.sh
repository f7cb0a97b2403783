#!/usr/bin/env bash
# The Windows stage of the test command: cross-builds Tarnwick.exe (build-win/)
# and the two test programs (build-win-tests/: the Win32 backend tests and the
# core tests on the headless window) with mingw-w64, runs them under Wine, then
# the end-to-end scripts of tests/e2e_windows/ with Tarnwick.exe under Wine on
# the X display.
#
# Runs from scripts/test.sh after the Linux build (the end-to-end scripts
# compare with its tarnwick-headless), or alone. Everything it starts (Xvfb
# when there is no display, a window manager when there is none, the Wine
# processes of its own temporary prefix) is stopped again, also on failure.
set -u
. "$(dirname "$0")/common.sh"
cd "$TARNWICK_ROOT"

# shellcheck disable=SC2086
ensure_packages $WINDOWS_BUILD_PACKAGES googletest wine wine64 xvfb xauth xdotool xclip x11-apps python3-gi \
    gir1.2-gtk-3.0 openbox || { echo "Package installation failed" >&2; exit 1; }
export LANG=C.UTF-8
export WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml="  # no Mono or Gecko installer prompts

WM_PID=""
OPENBOX_CONFIG=""
WINEPREFIX=""
cleanup() {
    if [ -n "$WINEPREFIX" ]; then
        timeout 20 wineserver -k >/dev/null 2>&1
        rm -rf "$WINEPREFIX"
    fi
    if [ -n "$WM_PID" ]; then
        kill "$WM_PID" 2>/dev/null
        wait "$WM_PID" 2>/dev/null
    fi
    [ -n "$OPENBOX_CONFIG" ] && rm -f "$OPENBOX_CONFIG"
    stop_xvfb
}
trap cleanup EXIT
trap 'exit 1' INT TERM

start_xvfb_if_needed || exit 1

# Wine maps, focuses and unmaps windows through a window manager; without one
# every window closes only after a 2 s wait, and activation does not work.
# Another manager on the display makes openbox give up at once. Its
# configuration is empty, so no key (Alt+F4 included) is taken before Wine.
OPENBOX_CONFIG="$(mktemp /tmp/tarnwick-openbox-XXXXXX.xml)"
echo '<openbox_config xmlns="http://openbox.org/3.4/rc"></openbox_config>' >"$OPENBOX_CONFIG"
openbox --sm-disable --config-file "$OPENBOX_CONFIG" >/dev/null 2>&1 &
WM_PID=$!
sleep 1
if ! kill -0 "$WM_PID" 2>/dev/null; then WM_PID=""; fi

WINEPREFIX="$(mktemp -d /tmp/tarnwick-wine-XXXXXX)"
export WINEPREFIX
export HOME="${HOME:-$WINEPREFIX}"  # Wine refuses to start without a home folder
echo "Preparing a Wine prefix"
timeout 180 wineboot -i >/dev/null 2>&1 || { echo "wineboot failed" >&2; exit 1; }
timeout 60 wineserver -w

status=0
fail() { echo "FAILED: $1"; status=1; }

echo "--- building Tarnwick.exe"
# The test command's Linux build has the icon tool already (else the script makes one).
TARNWICK_ICON_EXPORT="$(pwd)/${TARNWICK_LINUX_BUILD:-build}/tarnwick-icon-export" bash scripts/build_windows.sh || exit 1
if x86_64-w64-mingw32-objdump -p build-win/Tarnwick.exe | grep "DLL Name" \
        | grep -qviE "KERNEL32|USER32|GDI32|SHELL32|ole32|msvcrt|api-ms-win-crt|ucrtbase"; then
    fail "Tarnwick.exe needs DLLs that are not part of the system:"
    x86_64-w64-mingw32-objdump -p build-win/Tarnwick.exe | grep "DLL Name"
fi

echo "--- building the Windows test suite"
build_tree build-win-tests -DCMAKE_TOOLCHAIN_FILE="$TARNWICK_ROOT/cmake/mingw-w64-x86_64.cmake" \
    -DTARNWICK_TESTS=ON -DTARNWICK_BENCH=OFF || exit 1

# Runs one GoogleTest program under Wine; fails when it fails or runs no test
# (GoogleTest itself exits 0 then).
run_gtest_under_wine() {
    local what="$1" exe="$2" log
    log="$(mktemp /tmp/tarnwick-gtest-XXXXXX.log)"
    (cd build-win-tests && timeout 900 wine "./$exe" --gtest_brief=1) 2>&1 | tee "$log"
    local rc="${PIPESTATUS[0]}"
    local ran
    ran="$(sed -n 's/^\[==========\] \([0-9][0-9]*\) tests\{0,1\} from .* ran\..*/\1/p' "$log" | tail -1)"
    rm -f "$log"
    if [ "$rc" != 0 ]; then
        fail "$what"
    elif [ "${ran:-0}" -eq 0 ]; then
        fail "$what: no test was run"
    fi
    timeout 20 wineserver -k >/dev/null 2>&1
}

echo "--- unit tests under Wine"
run_gtest_under_wine "unit tests under Wine" tarnwick_tests.exe

echo "--- standard output to a console (a Wine console window on the display)"
# The unit tests above run with their output in a pipe, where the console test
# has no console and is skipped; here it runs inside one and must not be.
(cd build-win-tests && rm -f console.xml \
    && timeout 120 wineconsole tarnwick_tests.exe --gtest_filter='Win32Process.StandardOutputInUtf8*' \
        --gtest_output=xml:console.xml >/dev/null 2>&1
 grep -q 'failures="0"' console.xml && grep -q 'result="completed"' console.xml && ! grep -q '<skipped' console.xml) \
    || fail "standard output to a console"
timeout 20 wineserver -k >/dev/null 2>&1

echo "--- core tests under Wine (headless window, Win32 services)"
run_gtest_under_wine "core tests under Wine" tarnwick_core_tests.exe

echo "--- end to end under Wine"
# The Linux build of the test command (its tarnwick-headless draws the pixels to compare with).
LINUX_BUILD="${TARNWICK_LINUX_BUILD:-build}"
if [ ! -x "$LINUX_BUILD/tarnwick-headless" ]; then
    build_tree "$LINUX_BUILD" -DCMAKE_BUILD_TYPE=RelWithDebInfo || exit 1
fi
ran=0
for script in tests/e2e_windows/windows_*_test.py; do
    [ -f "$script" ] || continue
    echo "$script"
    timeout 300 /usr/bin/python3 "$script" "$LINUX_BUILD" build-win/Tarnwick.exe
    rc=$?
    if [ "$rc" = 77 ]; then
        echo "(skipped)"
    else
        ran=$((ran + 1))
        [ "$rc" != 0 ] && fail "$script"
    fi
done
[ "$ran" -gt 0 ] || fail "no end-to-end script under Wine was run"

exit "$status"
