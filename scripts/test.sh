#!/usr/bin/env bash
# Builds and runs the whole test suite. Usage: scripts/test.sh [release|debug|asan]
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh test
preset="${1:-release}"
cmake --workflow --preset "$preset"
