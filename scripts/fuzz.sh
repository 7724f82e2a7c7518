#!/usr/bin/env bash
# Runs every libFuzzer target in parallel, each from its seed corpus (fuzz/corpus/<name>) with
# its dictionary (fuzz/<name>.dict) and flags (fuzz/<name>.options), and prints each one's
# executions and coverage.
#
# Usage: scripts/fuzz.sh [--seconds N | --runs N] [--jobs N] [TARGET...]
#   --seconds N  run each target for N seconds (default 60)
#   --runs N     run each target for N executions instead
#   --jobs N     targets run at once (default 4), each on one core, niced
#   TARGET       only these targets (e.g. prefs_values); all by default
# What a run finds stays in build/fuzz/runs/<name>/: the grown corpus, the log, and any input
# that failed (crash-*, leak-*, timeout-*), which the target replays when given it as argument.
set -euo pipefail
cd "$(dirname "$0")/.."

seconds=60
runs=""
jobs=4
targets=()
while (($#)); do
    case "$1" in
        --seconds) seconds="$2"; shift 2 ;;
        --runs) runs="$2"; shift 2 ;;
        --jobs) jobs="$2"; shift 2 ;;
        -h|--help) sed -n '2,11p' "$0" | sed 's/^# \{0,1\}//'; exit 0 ;;
        -*) echo "fuzz.sh: unknown option $1 (see --help)" >&2; exit 2 ;;
        *) targets+=("$1"); shift ;;
    esac
done
for value in "$seconds" "$jobs" ${runs:+"$runs"}; do
    if ! [[ "$value" =~ ^[1-9][0-9]*$ ]]; then
        echo "fuzz.sh: counts must be whole numbers of at least 1, not '$value'" >&2
        exit 2
    fi
done

scripts/setup.sh fuzz
cmake --preset fuzz >/dev/null
cmake --build --preset fuzz -j8 >/dev/null

if ((${#targets[@]} == 0)); then
    for source in fuzz/*_fuzz.cpp; do
        name="$(basename "$source" .cpp)"
        targets+=("${name%_fuzz}")
    done
fi

limit=(-max_total_time="$seconds")
if [[ -n "$runs" ]]; then
    limit=(-runs="$runs")
fi

run_one() {
    local name="$1"
    local binary="build/fuzz/fuzz/${name}_fuzz"
    local work="build/fuzz/runs/$name"
    if [[ ! -x "$binary" ]]; then
        echo "fuzz.sh: no target $binary" >&2
        return 1
    fi
    mkdir -p "$work/corpus"
    local dict=()
    if [[ -f "fuzz/$name.dict" ]]; then
        dict=(-dict="fuzz/$name.dict")
    fi
    # fuzz/<name>.options: the target's own libFuzzer flags, on one line.
    local options=()
    if [[ -f "fuzz/$name.options" ]]; then
        read -r -a options <"fuzz/$name.options"
    fi
    # The grown corpus comes first, so new inputs land there and the seeds stay as checked in.
    nice -n 10 "$binary" "${dict[@]}" "${options[@]}" "${limit[@]}" -print_final_stats=1 \
        -artifact_prefix="$work/" "$work/corpus" "fuzz/corpus/$name" >"$work/log.txt" 2>&1 || true
}

for name in "${targets[@]}"; do
    while (($(jobs -rp | wc -l) >= jobs)); do
        wait -n || true
    done
    run_one "$name" &
done
wait

status=0
printf '%-16s %14s %8s %8s %10s  %s\n' target executions cov ft exec/s result
for name in "${targets[@]}"; do
    log="build/fuzz/runs/$name/log.txt"
    executions="$(grep -o 'stat::number_of_executed_units: *[0-9]*' "$log" | tail -1 | grep -o '[0-9]*$' || true)"
    speed="$(grep -o 'stat::average_exec_per_sec: *[0-9]*' "$log" | tail -1 | grep -o '[0-9]*$' || true)"
    cov="$(grep -o 'cov: [0-9]*' "$log" | tail -1 | grep -o '[0-9]*$' || true)"
    ft="$(grep -o 'ft: [0-9]*' "$log" | tail -1 | grep -o '[0-9]*$' || true)"
    result="ok"
    if compgen -G "build/fuzz/runs/$name/crash-*" >/dev/null ||
        compgen -G "build/fuzz/runs/$name/leak-*" >/dev/null ||
        compgen -G "build/fuzz/runs/$name/timeout-*" >/dev/null ||
        grep -q 'ERROR: libFuzzer\|==ERROR\|runtime error' "$log"; then
        result="FAILED, see $log"
        status=1
    fi
    printf '%-16s %14s %8s %8s %10s  %s\n' "$name" "${executions:-?}" "${cov:-?}" "${ft:-?}" \
        "${speed:-?}" "$result"
done
exit "$status"
