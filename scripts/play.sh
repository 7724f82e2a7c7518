#!/usr/bin/env bash
# Builds the headless player and plays the bundled campaign. Arguments go to zsim, e.g.
#   scripts/play.sh --seed 3        scripts/play.sh batch --seeds 20        scripts/play.sh --help
# It builds in build/play (Release, without the tests), so it needs only the play packages.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh play
cmake --preset play >/dev/null
cmake --build --preset play
exec build/play/apps/zsim "$@"
