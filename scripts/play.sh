#!/usr/bin/env bash
# Builds the headless player and plays the bundled campaign. Arguments go to zsim, e.g.
#   scripts/play.sh --seed 3        scripts/play.sh batch --seeds 20        scripts/play.sh --help
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
cmake --preset release >/dev/null
cmake --build --preset release --target zsim
exec build/release/apps/zsim "$@"
