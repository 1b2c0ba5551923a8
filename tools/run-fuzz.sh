#!/usr/bin/env bash
# Builds the fuzz targets with clang (libFuzzer, AddressSanitizer, UndefinedBehaviorSanitizer)
# and runs each for a while. A crash is minimised into fuzz/regressions/TARGET/, where the test
# suite replays it; the inputs found along the way stay in the build folder's corpus.
#
# Usage: tools/run-fuzz.sh [-t SECONDS] [-j PARALLEL] [TARGET...]
#   -t  seconds per target (default 60)
#   -j  targets run at the same time (default 4)
#   TARGET  names in fuzz/CMakeLists.txt (default all)
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
seconds=60
parallel=4
while getopts "t:j:" opt; do
  case $opt in
    t) seconds=$OPTARG ;;
    j) parallel=$OPTARG ;;
    *) sed -n '6,9p' "$0" >&2; exit 2 ;;
  esac
done
shift $((OPTIND - 1))

KELPO_DEPS=fuzz bash tools/install-deps.sh
build=${KELPO_FUZZ_BUILD:-build-fuzz}
CC=clang CXX=clang++ cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DKELPO_FUZZ=ON -DKELPO_TESTS=OFF >/dev/null
# The build shares the machine too: at most three compile jobs.
cmake --build "$build" -j "$(( parallel < 3 ? parallel : 3 ))"

targets=("$@")
if [[ ${#targets[@]} -eq 0 ]]; then
  mapfile -t targets < <(sed -n '/^set(KELPO_FUZZ_TARGETS/,/)/{s/^ *//;s/[()]//g;p}' fuzz/CMakeLists.txt |
    grep -v KELPO_FUZZ_TARGETS | tr ' ' '\n' | grep .)
fi

export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}

# Runs one target: its kept corpus (build folder) grows from the seeds; a crash is minimised
# and kept. Prints one summary line.
run_one() {
  local t=$1 bin=$build/fuzz/kelpo-fuzz-$1 corpus=$build/fuzz-corpus/$1 out=$build/fuzz-out/$1
  mkdir -p "$corpus" "$out"
  rm -f "$out"/crash-* "$out"/leak-* "$out"/timeout-* "$out"/oom-*
  local dict=()
  [[ -f fuzz/dict/$t.dict ]] && dict=(-dict="$root/fuzz/dict/$t.dict")
  # Run in the output folder, where libFuzzer leaves what it finds. One forked worker that
  # goes on after a fault, so that a target runs its whole time whatever it finds.
  (cd "$out" && "$root/$bin" -fork=1 -ignore_crashes=1 -ignore_timeouts=1 -ignore_ooms=1 \
    -max_total_time="$seconds" -max_len=16384 -timeout=10 -rss_limit_mb=2048 "${dict[@]}" \
    "$root/$corpus" "$root/fuzz/corpus/$t" >log.txt 2>&1) || true
  local runs
  runs=$(grep -o '^#[0-9]*' "$out/log.txt" | tail -1 | tr -d '#')
  local found=0 kept_count=0
  for f in "$out"/crash-* "$out"/leak-* "$out"/timeout-* "$out"/oom-*; do
    [[ -e $f ]] || continue
    found=$((found + 1))
    # Most faults are found many times over: the first few inputs are enough to fix them.
    [[ $kept_count -lt 5 ]] || continue
    kept_count=$((kept_count + 1))
    mkdir -p "fuzz/regressions/$t"
    local kept=fuzz/regressions/$t/$(basename "$f")
    "$bin" -minimize_crash=1 -max_total_time=60 -exact_artifact_path="$kept" "$f" \
      >"$out/minimise.txt" 2>&1 || true
    [[ -e $kept ]] || cp "$f" "$kept"
    echo "$t: kept $kept (log: $out/log.txt)"
  done
  echo "$t: ${seconds}s, $runs executions, $found faults"
}

pids=()
for t in "${targets[@]}"; do
  run_one "$t" &
  pids+=($!)
  if [[ ${#pids[@]} -ge $parallel ]]; then
    wait "${pids[0]}"
    pids=("${pids[@]:1}")
  fi
done
wait
