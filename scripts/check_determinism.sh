#!/usr/bin/env bash
# Plays seeds 1..N twice each, recording both runs, and checks that the two recordings are the
# same byte for byte (inputs, every frame's snapshot and the world digest of every second).
# With --cold, each seed is recorded on an empty pack cache instead, so the run downloads
# Level3's pack, and its recording is verified with `zsim replay --verify` on another empty
# cache: two downloads take different numbers of frames, so two cold runs are not compared with
# each other; what the game saw of the download is in the recording, and the replay must repeat it.
# Usage: scripts/check_determinism.sh [--cold] [seeds=1000] [parallel runs=6] [extra zsim options...]
# Not part of CI: a thousand seeds take a few minutes. Needs a Release build.
set -euo pipefail
if [ "${1:-}" = "-h" ] || [ "${1:-}" = "--help" ]; then
  sed -n '2,9p' "$0" | sed 's/^# \{0,1\}//'
  exit 0
fi
cold=0
if [ "${1:-}" = "--cold" ]; then
  cold=1
  shift
fi
seeds=${1:-1000}
jobs=${2:-6}
shift $(( $# < 2 ? $# : 2 ))
here=$(cd "$(dirname "$0")/.." && pwd)
zsim="$here/build/release/apps/zsim"
[ -x "$zsim" ] || { echo "check_determinism: build first (cmake --build --preset release)" >&2; exit 2; }
# Under the build tree: a shared /tmp may be swept while the check runs.
mkdir -p "$here/build/release"
work=$(mktemp -d "$here/build/release/determinism.XXXXXX")
trap 'rm -rf "$work"' EXIT
# A copy, so a rebuild while the check runs does not change the program under test.
cp "$zsim" "$work/zsim"
zsim="$work/zsim"
# And of the content, which a merge may change meanwhile.
cp -r "$here/content" "$work/content"
if [ "$cold" = 0 ]; then
  # The level packs come from a cache filled first: how many frames a download takes is up to
  # the machine, so only runs that take the packs from the cache repeat exactly.
  "$zsim" --quiet --content "$work/content/build.json" --cache "$work/cache" > /dev/null
fi
export zsim work cold
extra="$*"
export extra

one() {
  local s=$1
  if [ "$cold" = 1 ]; then
    # shellcheck disable=SC2086
    "$zsim" --seed "$s" --quiet --content "$work/content/build.json" --cache "$work/cold-$s.a" --record "$work/$s.a" $extra > "$work/$s.log" 2>&1 || { echo "FAILED $s: $(tail -3 "$work/$s.log" | tr '\n' ' ')"; return; }
    if "$zsim" replay "$work/$s.a" --verify --content "$work/content/build.json" --cache "$work/cold-$s.b" > "$work/$s.log" 2>&1; then
      echo "same $s"
    else
      echo "DIFFERENT $s: $(tail -1 "$work/$s.log")"
    fi
    rm -rf "$work/$s.a" "$work/$s.log" "$work/cold-$s.a" "$work/cold-$s.b"
    return
  fi
  # shellcheck disable=SC2086
  "$zsim" --seed "$s" --quiet --content "$work/content/build.json" --cache "$work/cache" --record "$work/$s.a" $extra > "$work/$s.log" 2>&1 || { echo "FAILED $s: $(tail -3 "$work/$s.log" | tr '\n' ' ')"; return; }
  # shellcheck disable=SC2086
  "$zsim" --seed "$s" --quiet --content "$work/content/build.json" --cache "$work/cache" --record "$work/$s.b" $extra > "$work/$s.log" 2>&1 || { echo "FAILED $s: $(tail -3 "$work/$s.log" | tr '\n' ' ')"; return; }
  if cmp -s "$work/$s.a" "$work/$s.b"; then
    echo "same $s"
  else
    echo "DIFFERENT $s"
  fi
  rm -f "$work/$s.a" "$work/$s.b" "$work/$s.log"
}
export -f one

start=$(date +%s)
seq 1 "$seeds" | nice -n 10 xargs -P "$jobs" -I{} bash -c 'one {}' > "$work/results"
elapsed=$(( $(date +%s) - start ))
same=$(grep -c '^same' "$work/results" || true)
different=$(grep -E '^(DIFFERENT|FAILED)' "$work/results" | sort -k2 -n || true)
if [ "$cold" = 1 ]; then
  echo "seeds: $seeds, cold-cache runs: $seeds, replays that verified: $same, in ${elapsed} s"
else
  echo "seeds: $seeds, runs: $(( seeds * 2 )), identical pairs: $same, in ${elapsed} s"
fi
if [ -n "$different" ]; then
  echo "seeds whose runs differ or fail:"
  echo "$different"
  exit 1
fi
if [ "$cold" = 1 ]; then
  echo "every cold-cache run replayed bit for bit from its recording"
else
  echo "every pair of runs gave identical recordings and digests"
fi
