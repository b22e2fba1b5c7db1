#!/bin/sh
# SPDX-License-Identifier: MIT
# How much of the chunk walk and the metadata scan the fuzzer reaches: the
# walker, wave/Chunks.cpp and jobs/Metadata.cpp are built with clang's
# source coverage into the fuzzer (the rest comes from an ordinary build's
# libraries), fuzzed from the seeds for a while, and reported by llvm-cov.
# usage: fuzz/coverage.sh BUILD_DIR SECONDS WORKDIR
set -e
src=$(cd "$(dirname "$0")/.." && pwd)
build=$1 seconds=$2 work=$3
rm -rf "$work"
mkdir -p "$work/corpus" "$work/seeds"
flags="-std=c++20 -O1 -g -I$src -fsanitize=fuzzer -fprofile-instr-generate -fcoverage-mapping"
c++ -std=c++20 -O1 -o "$work/make_seeds" "$src/fuzz/MakeSeeds.cpp"
"$work/make_seeds" "$work/seeds"
clang++ $flags -o "$work/fuzzer" "$src/fuzz/ReadFuzzer.cpp" "$src/wave/Chunks.cpp" \
  "$src/platform/ChunkWalker.cpp" "$src/jobs/Metadata.cpp" \
  "$build/jobs/libkadrune_jobs.a" "$build/wave/libkadrune_wave.a" \
  "$build/platform/libkadrune_audio.a" "$build/platform/libkadrune_platform.a" -ldl -lpthread
LLVM_PROFILE_FILE="$work/fuzz-%p.profraw" "$work/fuzzer" "$work/corpus" "$work/seeds" \
  -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -max_len=65536 -print_final_stats=1 \
  > "$work/fuzz.log" 2>&1
llvm-profdata merge -o "$work/fuzz.profdata" "$work"/fuzz-*.profraw
llvm-cov report "$work/fuzzer" -instr-profile="$work/fuzz.profdata" \
  "$src/wave/Chunks.cpp" "$src/platform/ChunkWalker.cpp" "$src/jobs/Metadata.cpp"
