# Shared by scripts/demo, scripts/fuzz and scripts/test.  Sourced, not run.

# need_packages PKG...: installs the Debian packages that are missing.  As
# root it runs apt-get (non-interactive); as anyone else it notes them for
# missing_packages_stop, so that one run names everything a script needs.
ZAVO_MISSING_PACKAGES=()
ZAVO_MISSING_ARCHITECTURES=()
need_packages() {
    local missing=() p
    for p in "$@"; do
        if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
            missing+=("$p")
        fi
    done
    [ ${#missing[@]} -eq 0 ] && return 0
    if [ "$(id -u)" -eq 0 ]; then
        echo "installing: ${missing[*]}"
        export DEBIAN_FRONTEND=noninteractive
        if [ -z "${ZAVO_APT_UPDATED:-}" ]; then
            apt-get -o DPkg::Lock::Timeout=600 update -q
            ZAVO_APT_UPDATED=1
        fi
        apt-get -o DPkg::Lock::Timeout=600 install -y -q --no-install-recommends "${missing[@]}"
    else
        for p in "${missing[@]}"; do
            [[ " ${ZAVO_MISSING_PACKAGES[*]} " == *" $p "* ]] || ZAVO_MISSING_PACKAGES+=("$p")
        done
    fi
}

# need_architecture ARCH: lets apt-get install packages of another
# architecture (wine32 is i386).  As root it adds the architecture and has
# the next need_packages update the lists; as anyone else it notes it for
# missing_packages_stop.
need_architecture() {
    if [ "$(dpkg --print-architecture)" = "$1" ] || dpkg --print-foreign-architectures | grep -qx "$1"; then
        return 0
    fi
    if [ "$(id -u)" -eq 0 ]; then
        echo "adding architecture $1"
        dpkg --add-architecture "$1"
        unset ZAVO_APT_UPDATED
    else
        ZAVO_MISSING_ARCHITECTURES+=("$1")
    fi
}

# missing_packages_stop: after a script's need_architecture and need_packages,
# when not root and anything is missing, prints the commands that install
# all of it and stops.
missing_packages_stop() {
    [ ${#ZAVO_MISSING_PACKAGES[@]} -eq 0 ] && [ ${#ZAVO_MISSING_ARCHITECTURES[@]} -eq 0 ] && return 0
    echo "missing packages; install them with:" >&2
    local a
    for a in "${ZAVO_MISSING_ARCHITECTURES[@]}"; do
        echo "  sudo dpkg --add-architecture $a" >&2
    done
    [ ${#ZAVO_MISSING_ARCHITECTURES[@]} -eq 0 ] || echo "  sudo apt-get update" >&2
    [ ${#ZAVO_MISSING_PACKAGES[@]} -eq 0 ] || echo "  sudo apt-get install -y ${ZAVO_MISSING_PACKAGES[*]}" >&2
    exit 1
}

# The packages every build needs.
ZAVO_BASE_PACKAGES=(cmake ninja-build gcc g++ binutils pkg-config libgtest-dev libbenchmark-dev)

# The layout check of the sources (the test source_layout): clang-format 14.
ZAVO_FORMAT_PACKAGES=(clang-format-14)

# The sanitizer and fuzzing builds: clang with its sanitizer and libFuzzer
# runtimes, llvm-symbolizer (llvm) for readable reports; valgrind for the
# memcheck run of the loader test.
ZAVO_HARDEN_PACKAGES=(clang libclang-rt-14-dev llvm valgrind)

# The packages the reference host (host/) needs, and the tools its tests
# open the plots with (file; pdfinfo and pdftotext in poppler-utils).
ZAVO_HOST_PACKAGES=(libceres-dev libcli11-dev nlohmann-json3-dev libplplot-dev plplot-driver-cairo
                    nettle-dev libssl-dev file poppler-utils libcpp-httplib-dev)

# The tests of `zavo view` (tests/view/run.sh): its API through an HTTP
# client in pytest, its page in headless Chromium driven by Selenium.
ZAVO_VIEW_TEST_PACKAGES=(python3-pytest chromium chromium-driver python3-selenium)

# The amd64 package: help2man writes the man page at build time,
# dpkg-shlibdeps (dpkg-dev) and file compute its dependencies, lintian
# checks it.
ZAVO_PACKAGE_PACKAGES=(help2man dpkg-dev file lintian)

# The Python module (python/): built against Debian's Python 3.11 and
# pybind11, tested with pytest; NumPy, Dask's distributed, lmfit and
# matplotlib for the module's conveniences, its tests and its example; venv,
# pip, setuptools and wheel for `pip install ./python`.
ZAVO_PYTHON_PACKAGES=(python3 python3-dev pybind11-dev python3-pybind11 python3-numpy python3-pytest
                      python3-distributed python3-lmfit python3-matplotlib
                      python3-venv python3-pip python3-setuptools python3-wheel)

# The fit benchmark's peers (bench/fit_peers.py): scipy's least_squares and
# lmfit beside `zavo fit`; the benchmark only, no test needs them.
ZAVO_BENCH_PACKAGES=(python3-numpy python3-scipy python3-lmfit time)

# The 32-bit targets: gcc -m32, the mingw-w64 cross compiler, GoogleTest's
# sources to build for both, and wine to run the Windows tests (wine32 needs
# the i386 architecture, see need_architecture).
ZAVO_CROSS_PACKAGES=(gcc-multilib g++-multilib g++-mingw-w64-i686 binutils-mingw-w64-i686 googletest
                     wine wine32:i386)

# configure_and_build PRESET: configure and build one preset.
configure_and_build() {
    cmake --preset "$1"
    cmake --build --preset "$1"
}

# Steps run at once.  start_step NAME COMMAND [ARG...] runs the command (a
# function or a program) in the background, with -e, its output into
# build/logs/NAME.log.  wait_steps waits for every started step, reporting
# each as it ends (with its log if it failed), and fails if any failed.
declare -A ZAVO_STEPS=()
start_step() {
    local name=$1 log=build/logs/$1.log
    shift
    mkdir -p build/logs
    echo "== started $name (log: $log)"
    (
        set +e
        start=$SECONDS
        (set -e; "$@")
        status=$?
        echo "$((SECONDS - start))" >"$log.seconds"
        exit $status
    ) </dev/null >"$log" 2>&1 &
    ZAVO_STEPS[$!]=$name
}

wait_steps() {
    local pid status name log failed=()
    while [ ${#ZAVO_STEPS[@]} -gt 0 ]; do
        status=0
        wait -n -p pid "${!ZAVO_STEPS[@]}" || status=$?
        name=${ZAVO_STEPS[$pid]}
        unset "ZAVO_STEPS[$pid]"
        log=build/logs/$name.log
        if [ "$status" -eq 0 ]; then
            echo "== ok $name ($(cat "$log.seconds") s)"
        else
            echo "== FAILED $name (status $status); its log, $log:"
            cat "$log"
            echo "== end of $log"
            failed+=("$name")
        fi
    done
    if [ ${#failed[@]} -gt 0 ]; then
        echo "failed: ${failed[*]}" >&2
        return 1
    fi
}

# check_package_contents PACKAGE PATH...: the .deb or .zip holds a file
# whose path ends in each PATH.
check_package_contents() {
    local package=$1 listing path
    shift
    case "$package" in
        *.deb) listing=$(dpkg-deb --contents "$package" | awk '{print $6}') ;;
        *) listing=$(cmake -E tar tf "$package") ;;
    esac
    for path in "$@"; do
        if ! awk -v p="/$path" '{ l = "/" $0 } substr(l, length(l) - length(p) + 1) == p { found = 1 }
                               END { exit !found }' <<<"$listing"; then
            echo "$package lacks $path" >&2
            exit 1
        fi
    done
    echo "$package holds $*"
}

# The lintian tags the amd64 package keeps, each explained in README.md
# ("Installing"); any other warning or error fails the check.
ZAVO_LINTIAN_EXPLAINED=(library-not-linked-against-libc malformed-contact no-changelog no-copyright-file
                        link-to-shared-library-in-wrong-package maintscript-calls-ldconfig
                        package-name-doesnt-match-sonames)

# check_installed_package DEB: lintian finds nothing unexplained, and the
# package extracted into a temporary root fits and plots the example with
# the program, plug-in and plot module from there, none named on the command
# line.
check_installed_package() {
    local deb=$1 root status=0
    local IFS=,
    lintian --fail-on error,warning --suppress-tags "${ZAVO_LINTIAN_EXPLAINED[*]}" "$deb"
    unset IFS
    root=$(mktemp -d)
    dpkg-deb -x "$deb" "$root"
    env -u ZAVO_PLUGIN -u LD_LIBRARY_PATH "$root/usr/bin/zavo" fit 0 examples/n87-ferrite/n87_25C.csv \
        --params examples/n87-ferrite/params.json --out "$root/result.json" --plot "$root/plot.png" \
        >/dev/null || status=$?
    if [ "$status" -eq 0 ] && grep -q '"converged": true' "$root/result.json" && [ -s "$root/plot.png" ]; then
        echo "$deb: extracted into $root, zavo fit converged on the example and plotted it"
    else
        echo "$deb: zavo fit from the extracted package failed (status $status)" >&2
        status=1
    fi
    rm -rf "$root"
    return "$status"
}

# pip_install_module VENV: `pip install ./python` into a fresh venv over
# Debian's /usr/bin/python3 and its packages (--system-site-packages; no
# index is reached).  Independent of the presets: pip builds in a CMake tree
# of its own.
pip_install_module() {
    rm -rf "$1"
    /usr/bin/python3 -m venv --system-site-packages "$1"
    PIP_NO_INDEX=1 "$1/bin/pip" install --quiet ./python
}

# test_view BUILD_DIR: the tests of `zavo view` (tests/view/run.sh), the
# page's in headless Chromium among them (a skip fails here, where the
# packages are installed), against a build of the program and the plug-in
# alone in BUILD_DIR: independent of the presets, it runs beside them.
test_view() {
    cmake -S . -B "$1" -G Ninja -DCMAKE_BUILD_TYPE=Release -DZAVO_WARNINGS_AS_ERRORS=ON \
        -DZAVO_BUILD_TESTS=OFF -DZAVO_BUILD_BENCH=OFF -DZAVO_BUILD_EXAMPLES=OFF -DZAVO_INSTALL=OFF
    # the program does not depend on the plug-in it loads: both are named
    cmake --build "$1" --target zavo_cli zavo
    ZAVO_VIEW_NEED_BROWSER=1 tests/view/run.sh "$1"
}

# test_installed_module VENV: the module's tests against the module that
# pip installed in VENV (which loads the plug-in installed beside it),
# compared with build/default's zavo.
test_installed_module() {
    (cd "$1" && env -u PYTHONPATH ZAVO_PROGRAM="$OLDPWD/build/default/host/zavo" ZAVO_SOURCE_DIR="$OLDPWD" \
        MPLBACKEND=Agg bin/python -m pytest -q -p no:cacheprovider "$OLDPWD/python/tests")
}
