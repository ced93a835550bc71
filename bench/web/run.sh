#!/usr/bin/env bash
# Times the page on a phone (see bench.mjs): bench/web/run.sh [--play-seconds N] [--runs N]
# LABEL=SITE_FOLDER[:PAGE] ...; with no site given, this build's site alone.
set -euo pipefail
cd "$(dirname "$0")/../.."
if [ ! -d web/node_modules/playwright-core ]; then
  (cd web && PLAYWRIGHT_SKIP_BROWSER_DOWNLOAD=1 npm ci --no-audit --no-fund --loglevel=error)
fi
unset NODE_OPTIONS
if [ $# -eq 0 ] || [[ "$*" != *=* ]]; then
  set -- "$@" "this=build-web/site"
fi
exec node bench/web/bench.mjs "$@"
