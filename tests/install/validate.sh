#!/usr/bin/env bash
# Runs a validator on files given as patterns: validate.sh TOOL [ARGS...] PATTERN...
# Exits 77 (skipped) when the validator is not installed (scripts/install-deps installs it), 1
# when a pattern matches no file, else with the validator's status.
set -uo pipefail
tool=$1
if ! command -v "$tool" >/dev/null; then
  echo "$tool is not installed: skipping"
  exit 77
fi
args=()
for arg in "${@:2}"; do
  if [[ $arg == *'*'* ]]; then
    matches=($arg)  # the test passes the pattern unexpanded
    [ -e "${matches[0]}" ] || { echo "FAIL: nothing matches $arg"; exit 1; }
    args+=("${matches[@]}")
  else
    args+=("$arg")
  fi
done
"$tool" "${args[@]}"
