#!/usr/bin/env bash
# Builds the libFuzzer targets of the file readers with clang and the address and undefined
# behaviour sanitizers into build-fuzz/, then runs each target in turn, one process each, on a
# copy of its checked-in corpus.
#
#   bash scripts/fuzz.sh [SECONDS_PER_TARGET] [TARGET...]
#
# SECONDS_PER_TARGET defaults to 600; the targets default to all of them (indexfiles,
# notebodies, settings). Findings (crash-*, leak-*, timeout-*, oom-* files) are kept in
# build-fuzz/findings/<target>/; the grown corpus is in build-fuzz/corpus/<target>/ and the log
# in build-fuzz/logs/<target>.log.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)

seconds=${1:-600}
shift || true
targets=("$@")
[[ ${#targets[@]} -gt 0 ]] || targets=(indexfiles notebodies settings)

# clang, its sanitizer and libFuzzer runtimes and llvm-symbolizer for readable stacks.
missing=()
for package in clang libclang-rt-14-dev llvm; do
  status=$(dpkg-query -W -f='${Status}' "$package" 2>/dev/null || true)
  [[ "$status" == "install ok installed" ]] || missing+=("$package")
done
if [[ ${#missing[@]} -gt 0 ]]; then
  sudo=()
  [[ $(id -u) -eq 0 ]] || sudo=(sudo)
  echo "Installing: ${missing[*]}"
  "${sudo[@]}" apt-get update -qq
  DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
bash scripts/deps.sh

build=$root/build-fuzz
# Other builds may share the machine: one build at a time, on at most two cores.
CC=clang CXX=clang++ flock /tmp/quillory-build.lock \
  cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQUILLORY_FUZZ=ON >/dev/null
flock /tmp/quillory-build.lock \
  cmake --build "$build" -j2 --target "${targets[@]/#/fuzz_}"

# The targets write and sync files on every input; a memory-backed folder keeps that cheap.
# A target that stops on a finding leaves its temporary folder behind: this one holds them all.
tmpbase=/tmp
[[ -d /dev/shm && -w /dev/shm ]] && tmpbase=/dev/shm
TMPDIR=$(mktemp -d "$tmpbase/quillory-fuzz-run.XXXXXX")
export TMPDIR
trap 'rm -rf "$TMPDIR"' EXIT
export ASAN_OPTIONS=${ASAN_OPTIONS:-abort_on_error=1:detect_leaks=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}

summary=()
for target in "${targets[@]}"; do
  corpus=$build/corpus/$target
  findings=$build/findings/$target
  log=$build/logs/$target.log
  mkdir -p "$corpus" "$findings" "$(dirname "$log")"
  cp -n fuzz/corpus/"$target"/* "$corpus"/ 2>/dev/null || true
  echo "== $target: ${seconds}s"
  before=$(find "$findings" -type f | sort)
  status=0
  # One process: no -jobs or -workers.
  "$build/fuzz/fuzz_$target" "$corpus" -max_total_time="$seconds" -max_len=8192 \
    -timeout=30 -rss_limit_mb=4096 -print_final_stats=1 -artifact_prefix="$findings/" \
    >"$log" 2>&1 || status=$?
  executions=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -1)
  if [[ -z "$executions" ]]; then
    executions=$(grep -o '#[0-9]*' "$log" | tail -1 | tr -d '#')
  fi
  new=$(comm -13 <(printf '%s\n' "$before") <(find "$findings" -type f | sort) | sed '/^$/d')
  count=$(printf '%s' "$new" | grep -c . || true)
  line="$target: ${executions:-0} executions, $count new finding(s), exit $status"
  echo "$line"
  if [[ -n "$new" ]]; then
    printf '  %s\n' $new
    grep -E 'ERROR:|invariant broken|SUMMARY:' "$log" | head -5 | sed 's/^/  /' || true
  fi
  summary+=("$line")
done

echo "== summary"
printf '%s\n' "${summary[@]}"
