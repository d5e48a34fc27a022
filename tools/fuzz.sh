#!/usr/bin/env bash
# Builds the fuzz targets with clang (build-fuzz/, sanitizers on) and runs
# every one of them for SECONDS (60 by default), one after the other. Each
# starts from its corpus in build-fuzz/corpus/TARGET, seeded from the
# build's seeds and kept between runs, with its dictionary from
# fuzz/dicts/ where there is one. Prints the last coverage line of each;
# a crash stops the run with the fuzzer's report, and its input is left
# in build-fuzz/crashes/TARGET/. Not part of ./test.
#
#   tools/fuzz.sh [SECONDS] [TARGET...]
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)

seconds=${1:-60}
if ! [[ $seconds =~ ^[0-9]+$ ]] || ((seconds == 0)); then
  echo "usage: tools/fuzz.sh [SECONDS] [TARGET...]" >&2
  exit 2
fi
shift $(($# > 0 ? 1 : 0))
for tool in clang clang++; do
  command -v "$tool" >/dev/null || { echo "tools/fuzz.sh needs $tool (apt-get install clang)" >&2; exit 1; }
done

build=${LUMORA_FUZZ_BUILD:-build-fuzz}
CC=clang CXX=clang++ cmake -S . -B "$build" -DLUMORA_FUZZ=ON -DLUMORA_SANITIZE=ON -DLUMORA_UI=OFF \
  -DLUMORA_TESTS=OFF -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" -j"${LUMORA_JOBS:-4}" --target fuzz_all >/dev/null

if (($#)); then
  targets=("$@")
else
  mapfile -t targets <"$build/fuzz_targets.txt"
fi

failed=0
for t in "${targets[@]}"; do
  [[ -x "$build/bin/$t" ]] || { echo "$t: no such fuzz target" >&2; exit 2; }
  corpus="$build/corpus/$t"
  crashes="$build/crashes/$t"
  mkdir -p "$corpus" "$crashes"
  args=(-max_total_time="$seconds" -print_final_stats=1 -artifact_prefix="$crashes/")
  [[ -f "fuzz/dicts/$t.dict" ]] && args+=(-dict="$root/fuzz/dicts/$t.dict")
  seeds=()
  [[ -d "$build/seeds/$t" ]] && seeds=("$build/seeds/$t")
  log="$build/$t.log"
  if "$build/bin/$t" "${args[@]}" "$corpus" "${seeds[@]}" >"$log" 2>&1; then
    # The last status line carries the edges covered (cov:) and features (ft:).
    status=$(grep -E '^#[0-9]+' "$log" | tail -n1 | sed -E 's/^#([0-9]+)[[:space:]]+[A-Z]+[[:space:]]+/\1 runs, /')
    printf '%-24s %s\n' "$t" "$status"
  else
    failed=1
    printf '%-24s FAILED, see %s\n' "$t" "$log"
    grep -E '^(==[0-9]+==|SUMMARY|    #[0-9])' "$log" | head -n 20 >&2 || true
  fi
done
exit "$failed"
