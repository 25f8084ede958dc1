#!/usr/bin/env bash
# scripts/demo, scripts/test and scripts/fuzz run by a user who is not root
# on a machine that has none of their packages: missing_packages.sh SOURCE_DIR
# Each names everything it needs in one message and stops before any build.
# dpkg-query, dpkg and id are stand-ins; cmake, ctest, cpack and python3
# stand-ins fail, so nothing is built if a script went on.
set -uo pipefail
source_dir=$1
fake=$(mktemp -d)
trap 'rm -rf "$fake"' EXIT
stand_in() {
    printf '#!/bin/sh\n%s\n' "$2" >"$fake/$1"
    chmod +x "$fake/$1"
}
stand_in dpkg-query 'exit 1'
stand_in dpkg 'case "$1" in --print-architecture) echo amd64 ;; esac'
stand_in id 'echo 1000'
for tool in cmake ctest cpack python3; do
    stand_in "$tool" 'echo "went on to $0" >&2; exit 99'
done
failed=0
# each script with a package of each group it needs
check() {
    local script=$1 out status
    shift
    out=$(PATH="$fake:$PATH" timeout 60 "$source_dir/scripts/$script" 2>&1)
    status=$?
    if [ "$status" -ne 1 ] || [ "$(grep -c '^missing packages' <<<"$out")" -ne 1 ] ||
        grep -q 'went on to\|== started' <<<"$out"; then
        echo "scripts/$script: exit $status, printed:"$'\n'"$out"
        failed=1
        return
    fi
    local line
    for line in "$@"; do
        if ! grep -qF -- "$line" <<<"$out"; then
            echo "scripts/$script: no '$line' in:"$'\n'"$out"
            failed=1
        fi
    done
}
check demo "sudo apt-get install -y cmake" "python3-numpy"
check test "sudo dpkg --add-architecture i386" "sudo apt-get update" "sudo apt-get install -y cmake" \
    " help2man" " clang-format-14" " wine32:i386" " valgrind"
check fuzz "sudo apt-get install -y cmake" " clang"
exit $failed
