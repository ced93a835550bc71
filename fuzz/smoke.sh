#!/usr/bin/env bash
# A smoke run for CI: builds the fuzz targets (the `fuzz` preset) and runs each fuzzer for SECONDS
# (default 60) on a copy of its committed corpus, as many at once as there are cores (at most
# four). Fails when any fuzzer finds a crash, a leak, a timeout or runs out of memory; the finding
# and the log's end are printed, and kept in build-fuzz/smoke/NAME/. The committed seeds are read,
# never written. fuzz/run.sh is the long run.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-60}
[[ "$seconds" =~ ^[0-9]+$ ]] || { echo "usage: fuzz/smoke.sh [SECONDS]" >&2; exit 2; }
bin=build-fuzz/bin
out=build-fuzz/smoke
names=(content contract game play svg)

scripts/install-deps
cmake --preset fuzz -DDRESSUP_WERROR=ON >/dev/null
cmake --build --preset fuzz --target "${names[@]/%/_fuzzer}" game_fuzz_seeds

rm -rf "$out"
common=(-max_total_time="$seconds" -timeout=30 -rss_limit_mb=2048 -print_final_stats=1)
run() {
  local name=$1
  shift
  mkdir -p "$out/$name/corpus"
  cp -R "fuzz/$name/corpus/." "$out/$name/corpus/"
  local dict=(fuzz/"$name"/*.dict)
  "$bin/${name}_fuzzer" -dict="${dict[0]}" -artifact_prefix="$out/$name/" "${common[@]}" "$@" \
    "$out/$name/corpus" >"$out/$name/log.txt" 2>&1
}
args_for() {
  case $1 in
    game) echo "-max_len=2000000 build-fuzz/fuzz/game/seeds" ;;
    svg) echo "-max_len=65536" ;;
    play) echo "-max_len=4096" ;;
    contract) echo "-max_len=8192" ;;
    content) echo "" ;;
  esac
}

jobs=$(nproc)
((jobs > 4)) && jobs=4
((jobs < 1)) && jobs=1
declare -A name_of=()
failed=()
# Waits for the next fuzzer to end and notes it when it failed.
wait_one() {
  local done_pid status=0
  wait -n -p done_pid || status=$?
  ((status == 0)) || failed+=("${name_of[$done_pid]}")
  unset "name_of[$done_pid]"
}
started=$(date +%s)
for name in "${names[@]}"; do
  while ((${#name_of[@]} >= jobs)); do wait_one; done
  # shellcheck disable=SC2046
  run "$name" $(args_for "$name") &
  name_of[$!]=$name
done
while ((${#name_of[@]} > 0)); do wait_one; done

for name in "${names[@]}"; do
  runs=$(grep -m 1 -o 'stat::number_of_executed_units: [0-9]*' "$out/$name/log.txt" | awk '{print $2}')
  echo "$name: ${runs:-?} runs"
done
echo "fuzz smoke: ${#names[@]} fuzzers, ${seconds} s each, $(($(date +%s) - started)) s in all"
if ((${#failed[@]} > 0)); then
  for name in "${failed[@]}"; do
    echo "FAIL: the $name fuzzer found something:"
    for found in "$out/$name"/*; do
      case ${found##*/} in corpus | log.txt) ;; *) echo "  $found" ;; esac
    done
    tail -n 30 "$out/$name/log.txt" | sed 's/^/  /'
  done
  exit 1
fi
