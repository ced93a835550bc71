#!/usr/bin/env bash
# Builds the Debian package from the build tree into a fresh folder, as OUT/dressup.deb.
# Usage: deb_build.sh CPACK BUILD_DIR OUT
set -euo pipefail
cpack=$1 build=$2 out=$3
rm -rf "$out"
mkdir -p "$out"
"$cpack" -G DEB --config "$build/CPackConfig.cmake" -B "$out" >"$out/cpack.log" ||
  { cat "$out/cpack.log"; exit 1; }
debs=("$out"/dressup_*.deb)
[ -f "${debs[0]}" ] || { echo "FAIL: CPack wrote no package"; cat "$out/cpack.log"; exit 1; }
mv "${debs[0]}" "$out/dressup.deb"
