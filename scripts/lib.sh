# Shared by scripts/demo and scripts/test.  Sourced, not run.

# need_packages PKG...: installs the Debian packages that are missing.  As
# root it runs apt-get (non-interactive); as anyone else it prints the
# apt-get line to run and stops.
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
        echo "missing packages; install them with:" >&2
        echo "  sudo apt-get install -y ${missing[*]}" >&2
        exit 1
    fi
}

# The packages every build needs.
ZAVO_BASE_PACKAGES=(cmake ninja-build gcc g++ binutils pkg-config libgtest-dev libbenchmark-dev)

# The sanitizer and fuzzing builds: clang with its sanitizer and libFuzzer
# runtimes, llvm-symbolizer (llvm) for readable reports; valgrind for the
# memcheck run of the loader test.
ZAVO_HARDEN_PACKAGES=(clang libclang-rt-14-dev llvm valgrind)

# The packages the reference host (host/) needs.
ZAVO_HOST_PACKAGES=(libceres-dev libcli11-dev nlohmann-json3-dev libplplot-dev plplot-driver-cairo)

# configure_and_build PRESET: configure and build one preset.
configure_and_build() {
    cmake --preset "$1"
    cmake --build --preset "$1"
}
