#!/usr/bin/env bash
# The crowd figures next to the reference loops, measured in one run: builds the two reference
# brains of ../shared/perf-anchors/ (naive object-per-agent and data-oriented C++, with the
# compiler flags of their run.sh), then, pinned to one core, alternates them with zombie_bench,
# one process per crowd size (so that each size's peak memory is its own), and prints the
# medians with the ratios of the zombie brains to both reference loops.
#
#   scripts/crowd_bench.sh [--cpu N] [--runs R] [--sizes "1000 10000 100000"]
#                          [--anchors DIR] [--bench FILE]
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
cpu=3 runs=3 sizes="1000 10000 100000"
anchors="$root/../shared/perf-anchors"
bench="$root/build/release/bench/zombie_bench"
while [[ $# -gt 0 ]]; do
  case "$1" in
    --cpu) cpu="$2"; shift 2 ;;
    --runs) runs="$2"; shift 2 ;;
    --sizes) sizes="$2"; shift 2 ;;
    --anchors) anchors="$2"; shift 2 ;;
    --bench) bench="$2"; shift 2 ;;
    -h|--help) sed -n '2,9p' "$0" | sed 's/^# \{0,1\}//'; exit 0 ;;
    *) echo "crowd_bench.sh: unknown option '$1' (see --help)" >&2; exit 2 ;;
  esac
done
[[ -x "$bench" ]] || { echo "crowd_bench.sh: no benchmark at $bench (build the release preset)" >&2; exit 1; }
[[ -f "$anchors/oop.cpp" && -f "$anchors/dod.cpp" ]] ||
  { echo "crowd_bench.sh: no reference loops in $anchors (give --anchors DIR)" >&2; exit 1; }

out="$(mktemp -d)"; trap 'rm -rf "$out"' EXIT
g++ -std=c++20 -O2 -o "$out/oop" "$anchors/oop.cpp"
g++ -std=c++20 -O3 -march=native -fno-math-errno -fno-trapping-math -o "$out/dod" "$anchors/dod.cpp"

pin=(taskset -c "$cpu")
for run in $(seq "$runs"); do
  for exe in dod oop; do
    "${pin[@]}" "$out/$exe" 10000 600 2>/dev/null | grep '^RESULT' | sed "s/^/$exe /" >> "$out/anchors.txt"
  done
  for n in $sizes; do
    "${pin[@]}" "$bench" --benchmark_filter="^zombieCrowd/zombies:$n/" --benchmark_format=json \
      > "$out/crowd-$n-$run.json"
  done
  "${pin[@]}" "$bench" --benchmark_filter="^zombieStandingCrowd/" --benchmark_format=json \
    > "$out/standing-$run.json"
done

python3 - "$out" <<'EOF'
import glob, json, re, statistics, sys
out = sys.argv[1]
anchor = {"dod": [], "oop": []}
for line in open(f"{out}/anchors.txt"):
    exe, rest = line.split(" ", 1)
    m = re.search(r"ns_per_agent_frame=([0-9.]+)", rest)
    if m:
        anchor[exe].append(float(m.group(1)))
dod, oop = statistics.median(anchor["dod"]), statistics.median(anchor["oop"])
rows = {}
for path in sorted(glob.glob(f"{out}/*.json")):
    for b in json.load(open(path))["benchmarks"]:
        name = b["name"].split("/iterations")[0]
        rows.setdefault(name, []).append(b)
def med(runs, key):
    return statistics.median(r[key] for r in runs)
print(f"reference loops, 10000 agents: data-oriented {dod:.1f} ns, naive {oop:.1f} ns "
      f"per agent-frame (median of {len(anchor['dod'])})")
print(f"{'crowd':<34} {'brains ns':>9} {'frame ns':>9} {'KB/zombie':>9} "
      f"{'brains/dod':>10} {'naive/brains':>12}")
def size(name):
    return int(name.rsplit(":", 1)[1])
for name in sorted(rows, key=lambda n: (n.startswith("zombieStanding"), size(n))):
    runs = rows[name]
    brains, frame = med(runs, "brains_ns"), med(runs, "frame_ns")
    print(f"{name:<34} {brains:9.1f} {frame:9.1f} {med(runs, 'peak_KB_per_zombie'):9.1f} "
          f"{brains / dod:10.1f} {oop / brains:12.1f}")
EOF
