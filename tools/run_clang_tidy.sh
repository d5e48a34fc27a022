#!/bin/sh
# run_clang_tidy.sh [BUILD_DIR] [FILE...]
#
# Checks the naming rules of .clang-tidy on the program's sources (all of
# them, or the files given) with the compile commands of BUILD_DIR (default
# build-test, as ./test configures it). Prints the findings and exits 1 when
# there are any. Not part of ./test: run it before sending a branch.
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-build-test}
[ $# -gt 0 ] && shift
case $build in /*) ;; *) build=$root/$build ;; esac
tidy=${CLANG_TIDY:-clang-tidy}
if ! command -v "$tidy" >/dev/null 2>&1; then
  echo "run_clang_tidy.sh: $tidy is not installed (package clang-tidy)" >&2
  exit 2
fi
if [ ! -f "$build/compile_commands.json" ]; then
  echo "run_clang_tidy.sh: no $build/compile_commands.json; configure the build first" >&2
  exit 2
fi
cd "$root"
if [ $# -gt 0 ]; then
  files="$*"
else
  # Every source the build compiles, without generated files.
  files=$(git ls-files '*.cpp' '*.c' | grep -v '^fuzz/')
fi
jobs=${LUMORA_JOBS:-4}
log=$(mktemp)
trap 'rm -f "$log"' EXIT
# The GCC build's sanitizer flags mean nothing to clang; drop them.
printf '%s\n' $files | xargs -P "$jobs" -n 8 "$tidy" -p "$build" --quiet \
  --extra-arg=-Wno-unknown-warning-option --extra-arg=-fno-sanitize=all 2>/dev/null >"$log" || true
grep -E 'warning:|error:' "$log" | sort -u || true
count=$(grep -cE 'warning:|error:' "$log" || true)
echo "clang-tidy: $count findings"
[ "$count" -eq 0 ]
