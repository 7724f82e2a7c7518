#!/usr/bin/env bash
# Installs the Debian packages the build needs, only those missing.
# As root it runs apt-get itself; otherwise it prints the exact command and fails.
set -euo pipefail

packages=(
  build-essential cmake ninja-build pkg-config clang clang-format libclang-rt-14-dev
  libglm-dev nlohmann-json3-dev libfmt-dev libsqlite3-dev libbullet-dev librecast-dev
  libcurl4-openssl-dev libzip-dev libssl-dev libcli11-dev libcpp-httplib-dev
  libgtest-dev libbenchmark-dev zlib1g-dev
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  "$(dirname "$0")/setup_browser_test.sh"
  exit 0
fi

echo "setup: installing ${missing[*]}"
if [ "$(id -u)" -eq 0 ]; then
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq
  apt-get install -y -qq --no-install-recommends "${missing[@]}"
else
  echo "setup: run this as root, then try again:" >&2
  echo "  sudo apt-get install -y ${missing[*]}" >&2
  exit 1
fi
"$(dirname "$0")/setup_browser_test.sh"
