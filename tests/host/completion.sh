#!/usr/bin/env bash
# The bash completion against the built program: completion.sh ZAVO COMPLETION
# Each case: the words typed (the last one being completed) and the
# candidates expected, in any order.
set -uo pipefail
zavo=$1
# shellcheck source=/dev/null
source "$2"
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
touch "$dir/a.csv" "$dir/b.tsv" "$dir/p.json"
failed=0
expect() {
    local want=$1
    shift
    COMP_WORDS=("$zavo" "$@")
    COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
    COMPREPLY=()
    _zavo
    local got
    got=$(printf '%s\n' "${COMPREPLY[@]}" | sort | xargs)
    if [ "$got" != "$want" ]; then
        echo "zavo $*<TAB>: got '$got', expected '$want'"
        failed=1
    fi
}
expect "--help --version describe eval fit guess list view" ""
expect "fit" f
expect "--weight" fit --we
expect "log modulus proportional unit" fit --weight ""
expect "modulus sigma" eval --with ""
expect "0 1" fit ""
expect "0 1" --plugin "$ZAVO_PLUGIN_PATH" describe ""
expect "0 1" fit --jobs 3 ""
expect "$dir/a.csv" fit 0 "$dir/a"
expect "--max-iterations" fit 0 --max
expect "view" v
expect "--no-browser" view 0 --no
expect "log modulus proportional unit" view --weight ""
expect "$dir/a.csv" view 0 "$dir/a"
# an option's value that is a number is not completed as the function or a file
expect "" fit --starts ""
expect "" fit 0 --fmin ""
expect "" fit 0 --entry ""
exit $failed
