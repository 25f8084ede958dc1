#!/usr/bin/env bash
# The tests of `zavo view`: its API through an HTTP client, its page in
# headless Chromium driven by Selenium (tests/view/*.py, pytest).
#
#   tests/view/run.sh [BUILD_DIR]     default: build/default
#
# The page's tests are skipped, each with the reason, only when Chromium or
# its driver cannot start; the run then says so on its last line, and fails
# with ZAVO_VIEW_NEED_BROWSER=1 (scripts/test, which installs them).
set -euo pipefail
cd "$(dirname "$0")/../.."
build=${1:-build/default}
export ZAVO_PROGRAM="$PWD/$build/host/zavo"
if [ ! -x "$ZAVO_PROGRAM" ]; then
    echo "tests/view/run.sh: $ZAVO_PROGRAM is not built" >&2
    exit 1
fi
# Debian's python3, which has pytest and selenium (scripts/lib.sh installs them)
python=/usr/bin/python3
export PYTHONDONTWRITEBYTECODE=1
report=$(mktemp)
trap 'rm -f "$report"' EXIT
status=0
"$python" -m pytest -p no:cacheprovider -q -rs --junitxml="$report" tests/view || status=$?
if [ "$status" -eq 0 ] && grep -q 'chromium cannot start' "$report"; then
    echo "tests/view/run.sh: the page's tests were SKIPPED: chromium cannot start (reason above); the API tests passed"
    if [ "${ZAVO_VIEW_NEED_BROWSER:-0}" = 1 ]; then
        echo "tests/view/run.sh: failed: ZAVO_VIEW_NEED_BROWSER=1 asks for the page's tests to run"
        status=1
    fi
fi
exit "$status"
