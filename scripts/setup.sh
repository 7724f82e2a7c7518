#!/usr/bin/env bash
# Installs the Debian packages that the given tasks need, only those missing:
#
#   scripts/setup.sh play     build and play zsim (scripts/play.sh runs this)
#   scripts/setup.sh test     build and run the tests and benchmarks, also under the sanitizers
#                             (scripts/test.sh runs this); the default
#   scripts/setup.sh fuzz     the libFuzzer targets (the fuzz preset, clang)
#   scripts/setup.sh format   clang-format, for the checked-in .clang-format
#
# As root it runs apt-get itself; as another user it runs the same through sudo (one password
# prompt) when sudo is there, and otherwise prints the exact commands to run as root. apt-get's
# and dpkg's output goes to a log file whose path is printed if anything fails.
set -euo pipefail

# One package a line, in alphabetical order, so that branches adding packages merge cleanly.
# Building and playing: the compiler, CMake and every library zsim links.
play_packages=(
  build-essential
  cmake
  libbullet-dev
  libcli11-dev
  libcpp-httplib-dev
  libcurl4-openssl-dev
  libfmt-dev
  libglm-dev
  librecast-dev
  libsimdjson-dev
  libsqlite3-dev
  libssl-dev
  libzip-dev
  ninja-build
  nlohmann-json3-dev
  pkg-config
  zlib1g-dev
)
# The test suite and benchmarks, on top of playing. python3 runs scripts/make_content.py, which
# a test compares with content/. The sanitizer runtimes come with the compiler.
test_packages=(
  libbenchmark-dev
  libgtest-dev
  python3
)
# The replay page's browser test: Debian's chromium, driven by the npm package playwright-core
# (scripts/setup_browser_test.sh). Node and npm are asked for only when their commands are
# missing, so a Node installed another way is left alone.
browser_packages=(chromium)
command -v npm >/dev/null 2>&1 || browser_packages+=(nodejs npm)
# The fuzz preset, on top of playing: clang and its libFuzzer runtime.
fuzz_packages=(
  clang
  libclang-rt-14-dev
)
format_packages=(
  clang-format
)

usage() {
  sed -n '2,12s/^# \{0,1\}//p' "$0" >&2
  exit 2
}

tasks=("$@")
[ ${#tasks[@]} -gt 0 ] || tasks=(test)
wanted=()
for task in "${tasks[@]}"; do
  case "$task" in
    play) wanted+=("${play_packages[@]}") ;;
    test) wanted+=("${play_packages[@]}" "${test_packages[@]}" "${browser_packages[@]}") ;;
    fuzz) wanted+=("${play_packages[@]}" "${fuzz_packages[@]}") ;;
    format) wanted+=("${format_packages[@]}") ;;
    -h | --help) usage ;;
    *) echo "setup: unknown task '$task'" >&2; usage ;;
  esac
done

missing=()
for p in $(printf '%s\n' "${wanted[@]}" | sort -u); do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done
install_missing() {
  # The same flags whoever runs them: no recommended extras, no questions.
  update=(apt-get update -qq)
  install=(apt-get install -y -qq --no-install-recommends -o Dpkg::Use-Pty=0 "${missing[@]}")

  echo "setup: missing Debian packages: ${missing[*]}"
  if [ "$(id -u)" -eq 0 ]; then
    as_root=(env DEBIAN_FRONTEND=noninteractive)
  elif command -v sudo >/dev/null 2>&1; then
    echo "setup: installing them with sudo"
    as_root=(sudo env DEBIAN_FRONTEND=noninteractive)
  else
    echo "setup: run these as root (for example after su -), then try again:" >&2
    echo "  ${update[*]}" >&2
    echo "  DEBIAN_FRONTEND=noninteractive ${install[*]}" >&2
    exit 1
  fi

  log=$(mktemp "${TMPDIR:-/tmp}/zs-setup.XXXXXX.log")
  run_step() {
    local what="$1"
    shift
    echo "setup: $what"
    if ! "$@" >>"$log" 2>&1; then
      echo "setup: failed while $what; the output is in $log, ending with:" >&2
      tail -n 15 "$log" >&2
      exit 1
    fi
  }
  noun=packages
  [ ${#missing[@]} -gt 1 ] || noun=package
  # One sudo call for both steps, so that sudo asks for a password once at most.
  run_step "updating the package lists and installing ${#missing[@]} $noun" \
    "${as_root[@]}" sh -c "${update[*]} && ${install[*]}"
  rm -f "$log"
  echo "setup: done"
}

if [ ${#missing[@]} -gt 0 ]; then
  install_missing
fi
case " ${tasks[*]} " in
  *" test "*) "$(dirname "$0")/setup_browser_test.sh" ;;
esac
