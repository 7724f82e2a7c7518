#!/usr/bin/env bash
# Kills preference-store writers with SIGKILL at random moments and checks after each kill that
# every flushed value is in the file and that the file opens in place (never moved aside).
# Usage: scripts/store_kill.sh [KILLS] [SEED]   (default 1000 kills, seed 1; release build)
set -euo pipefail
cd "$(dirname "$0")/.."
kills="${1:-1000}"
seed="${2:-1}"
cmake --preset release >/dev/null
cmake --build --preset release -j8 --target store_kill >/dev/null
dir="$(mktemp -d)"
trap 'rm -rf "$dir"' EXIT
build/release/tests/store_kill --kills "$kills" --seed "$seed" --dir "$dir"
