#!/usr/bin/env bash
# Installs the Debian packages a make target needs, touching apt only for what is missing:
#   --program  what building and running the program needs (`make run`)
#   --test     that, and what the tests build with and check against (`make test`)
#   --bench    that, and Google Benchmark with the outside peers it measures against (`make bench`)
#   --fuzz     that, and clang with its sanitizer and libFuzzer runtimes (`make fuzz`)
# Without an option: all of them but clang.
set -euo pipefail

PROGRAM=(
  cmake ninja-build g++ make pkg-config
  libpng-dev zlib1g-dev libjpeg62-turbo-dev libgif-dev
  qt6-base-dev
)
# GoogleTest, PROJ (the projections' reference), and the outside readers that check the
# program's files: images, scenes, rasters and contours, atlas pages.
TEST=(
  libgtest-dev libgmock-dev
  proj-bin libproj-dev
  imagemagick pngcheck view3dscene gdal-bin
  tidy chromium
)
BENCH=(libbenchmark-dev libnoise-dev proj-bin libproj-dev)
FUZZ=(clang libclang-rt-dev)

case "${1:-}" in
  --program) PACKAGES=("${PROGRAM[@]}") ;;
  --test) PACKAGES=("${PROGRAM[@]}" "${TEST[@]}") ;;
  --bench) PACKAGES=("${PROGRAM[@]}" "${BENCH[@]}") ;;
  --fuzz) PACKAGES=("${PROGRAM[@]}" "${FUZZ[@]}") ;;
  "") PACKAGES=("${PROGRAM[@]}" "${TEST[@]}" "${BENCH[@]}") ;;
  *) echo "install-deps: unknown option $1 (use --program, --test, --bench or --fuzz)" >&2; exit 2 ;;
esac

missing=()
for p in "${PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done

[ ${#missing[@]} -eq 0 ] && exit 0

SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
echo "install-deps: installing ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -qq
$SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
