#!/bin/sh
# SPDX-License-Identifier: MIT
# Seeds for the arguments fuzzer: a mask byte, then words split at NUL.
# usage: args_seeds.sh DIR
set -e
dir=$1
n=0
seed() {
  n=$((n + 1))
  printf "$1" > "$dir/seed$n"
}
seed '\377-qn\000--level\000-3dB\000a.wav'
seed '\377--jobs=4\000--json\000-0\000--\000-x.wav'
seed '\377-fo\000out.wav\000a.wav\000--normalize-lufs=-23\000--album'
seed '\377--skip-in\0001.5s\000--skip-out=400\000--fade-in\0003\000bad\377\376.wav'
seed '\001--output-dir\000out\000--true-peak\000-1\000--bogus'
seed '\377--lang\000ja\000--lang=en\000ja_JP.UTF-8\000JA.eucJP\000de_DE'
