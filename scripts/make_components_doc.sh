#!/usr/bin/env bash
# Writes docs/components.md, the level designer's reference, from the component registry
# (`zsim components`). Run it after adding or changing a component's fields or operations, and
# after merging branches that did; then commit docs/components.md.
set -euo pipefail
cd "$(dirname "$0")/.."
cmake --preset release >/dev/null
cmake --build --preset release --target zsim >/dev/null
build/release/apps/zsim components >docs/components.md
echo "wrote docs/components.md"
