#!/bin/sh
# Runs a Windows test program under wine, headless, in a prefix of the
# build's own:  wine-run.sh PREFIX PROGRAM [ARGS...]
#                wine-run.sh PREFIX --stop    stops its wineserver, removes it
#
# The first program creates the prefix and starts a wineserver that stays
# until --stop, with the prefix's services: starting a server costs seconds,
# a program under a running one milliseconds.  The server and services are
# started with their output and the lock closed, so that they never hold
# open the caller's pipes (ctest waits for those) or the lock.  A lock keeps programs started in
# parallel from racing to set the prefix up.
set -eu
prefix=$1
shift
export WINEPREFIX="$prefix" WINEDEBUG=-all
# no downloads or installers for .NET and HTML components
export WINEDLLOVERRIDES="mscoree,mshtml="
unset DISPLAY WAYLAND_DISPLAY

if [ "${1:-}" = --stop ]; then
    if [ -d "$prefix" ]; then
        wineserver -k 2>/dev/null || true
        wineserver -w 2>/dev/null || true
        rm -rf "$prefix" "$prefix.lock"
    fi
    exit 0
fi

mkdir -p "$prefix"
(
    flock 9
    # status 0: no server was running, this one is new
    if wineserver -p </dev/null >/dev/null 2>&1 9>&-; then
        wineboot --init </dev/null >/dev/null 2>&1 9>&-
    fi
) 9>"$prefix.lock"
exec wine "$@"
