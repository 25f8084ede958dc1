#!/bin/sh
# Runs a Windows test program under wine, headless, in a prefix of the
# build's own:  wine-run.sh PREFIX PROGRAM [ARGS...]
#                wine-run.sh PREFIX --stop    stops its wineserver, removes it
#
# The first program creates the prefix, then starts a wineserver that stays
# until --stop, with the prefix's services: starting a server costs seconds,
# a program under a running one milliseconds.  A lock keeps programs started
# in parallel from racing to set the prefix up.  Wine starts further
# processes of its own on demand (services, a desktop) that outlive the
# program and inherit its output: the program writes into files, copied to
# the caller's output once it has exited, so that nothing left running holds
# the caller's pipes open (ctest waits for those).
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
    # a new prefix: created by a server of its own, complete when it exits
    if [ ! -f "$prefix/system.reg" ]; then
        wineboot --init </dev/null >/dev/null 2>&1 9>&-
        wineserver -w 9>&-
    fi
    # status 0: no server was running, this one is new; boot its services
    if wineserver -p </dev/null >/dev/null 2>&1 9>&-; then
        wineboot </dev/null >/dev/null 2>&1 9>&-
    fi
) 9>"$prefix.lock"
out=$(mktemp) err=$(mktemp)
status=0
wine "$@" </dev/null >"$out" 2>"$err" || status=$?
cat "$out"
cat "$err" >&2
rm -f "$out" "$err"
exit $status
