#!/usr/bin/env bash
# Runs one Windows test program under Wine for CTest. A hung Wine never
# stalls the run: the program is killed after WINE_TEST_TIMEOUT seconds
# (CTest's own timeout stands behind this, and each program has a watchdog
# of its own). The prefix, the display and WINEDEBUG come from CTest.
set -u
limit="${WINE_TEST_TIMEOUT:-120}"
wine_bin=wine
[ -x /usr/lib/wine/wine64 ] && wine_bin=/usr/lib/wine/wine64
exec timeout -k 5 "$limit" "$wine_bin" "$@"
