#!/usr/bin/env bash
# Runs the four whole-path fuzzers side by side, one core each, for SECONDS (default 1200), after
# `cmake --preset fuzz && cmake --build --preset fuzz`. Working corpora, logs and any crashing
# inputs go to build-fuzz/run/NAME/; the committed seeds are read, never written.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-1200}
bin=build-fuzz/bin
run=build-fuzz/run
common=(-timeout=30 -max_total_time="$seconds" -print_final_stats=1)
start() {
  local name=$1
  shift
  mkdir -p "$run/$name/corpus"
  "$bin/${name}_fuzzer" -dict="fuzz/$name/$name.dict" -artifact_prefix="$run/$name/" \
    "${common[@]}" "$@" "$run/$name/corpus" "fuzz/$name/corpus" >"$run/$name/log.txt" 2>&1 &
  echo "$name: pid $!, log $run/$name/log.txt"
}
# The real package is the one input that gets through the art contract; the build copies it.
start game -max_len=2000000 -rss_limit_mb=3000 build-fuzz/fuzz/game/seeds
start svg -max_len=65536 -rss_limit_mb=2048
start play -max_len=4096 -rss_limit_mb=2048
start contract -max_len=8192 -rss_limit_mb=2048
wait
