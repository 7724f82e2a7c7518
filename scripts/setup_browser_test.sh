#!/usr/bin/env bash
# Installs the replay page's browser test's npm package (playwright-core, pinned by
# tests/browser/package-lock.json) when it is missing. Chromium itself is a Debian package that
# scripts/setup.sh installs; playwright-core drives it and downloads no browser of its own.
set -euo pipefail
browser_test="$(cd "$(dirname "$0")/../tests/browser" && pwd)"
if [ -d "$browser_test/node_modules/playwright-core" ]; then
  exit 0
fi
if ! command -v npm >/dev/null; then
  echo "setup: npm is missing; the browser test will be skipped" >&2
  exit 0
fi
echo "setup: npm ci in tests/browser"
(cd "$browser_test" && npm ci --no-audit --no-fund --silent)
