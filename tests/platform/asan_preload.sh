# Sourced by the tests that run a program on a virtual X screen.
#
# Under AddressSanitizer the leak check stays on. SDL loads the X and GL libraries with dlopen and
# unloads them at exit, which leaves their allocations without names; loaded first, they stay,
# and system_leaks.supp names them (system libraries that keep what they allocate until exit).

asan_suppressions="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)/system_leaks.supp"

# asan_preload PROGRAM [--gl]: the LD_PRELOAD list for PROGRAM (the sanitizer's runtime, the X
# libraries and, with --gl, the GL ones), or nothing where PROGRAM is built without it. The GL
# ones only for a program that loads them itself: one that must not map them is run without.
asan_preload() {
  local asan lib pinned
  local libs=(libX11.so.6 libXext.so.6 libXcursor.so.1 libXi.so.6 libXfixes.so.3 libXrandr.so.2
    libXss.so.1)
  # The runtime's name from the program's own list of libraries. awk reads to the end: leaving
  # early would end objdump with SIGPIPE, a failure under pipefail.
  asan=$(objdump -p "$1" | awk '/NEEDED/ && /libasan/ && !found {print $2; found = 1}')
  if [ -z "$asan" ]; then return 0; fi
  if [ "${2:-}" = --gl ]; then
    libs+=(libGL.so.1 libEGL.so.1 libGLX_mesa.so.0 /usr/lib/x86_64-linux-gnu/dri/swrast_dri.so)
  fi
  pinned=$asan
  for lib in "${libs[@]}"; do pinned+=":$lib"; done
  echo "$pinned"
}
