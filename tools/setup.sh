#!/bin/sh
# Installs the Debian packages the planner needs to build, test and run.
# Idempotent: does nothing when everything is already present.
set -eu

# libexpat1-dev and zlib1g-dev: vector drawings read and inflated for exported plans;
# libtbb-dev: oneTBB, the peer the benchmarks weigh the planner's own pool of threads against;
# poppler-utils: the tests check exported PDF files (pdfinfo, pdffonts, pdftotext);
# libxtst-dev: the tests press real keys on the virtual display (XTest).
PACKAGES="g++ cmake ninja-build ccache make pkg-config git \
libgtest-dev libgmock-dev libbenchmark-dev libfmt-dev \
libimgui-dev libglfw3-dev libgl-dev libgl1-mesa-dri xvfb xauth \
libfreetype-dev libharfbuzz-dev libfribidi-dev \
fonts-inter fonts-noto-core fonts-noto-cjk \
libicu-dev rapidjson-dev libzip-dev libexpat1-dev zlib1g-dev libhowardhinnant-date-dev libtbb-dev \
libstb-dev libwebp-dev libtiff-dev \
librsvg2-dev libcairo2-dev libfontconfig-dev libgtk-3-dev xdg-utils \
poppler-utils libxtst-dev"

missing=""
for p in $PACKAGES; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing="$missing $p"
  fi
done

[ -z "$missing" ] && exit 0

echo "Installing missing packages:$missing"
if [ "$(id -u)" -eq 0 ]; then
  SUDO=""
else
  SUDO="sudo"
fi
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -q
# shellcheck disable=SC2086
$SUDO apt-get install -y -q --no-install-recommends $missing
