#!/usr/bin/env bash
# Installs what building, running and testing Kelpo needs on Debian.
# As root it uses apt-get; otherwise it names the packages to install and stops.
set -euo pipefail

# package:probe pairs; a probe is a command or a file (pattern) that the package provides
needs=(
  "g++:g++"
  "cmake:cmake"
  "ninja-build:ninja"
  "libncurses-dev:/usr/include/ncursesw/ncurses.h"
  "libgtest-dev:/usr/include/gtest/gtest.h"
  "libgmock-dev:/usr/include/gmock/gmock.h"
  "libbenchmark-dev:/usr/include/benchmark/benchmark.h"
  "libarchive-dev:/usr/include/archive.h"
  "zip:zip"
  "unzip:unzip"
  "arj:arj"
  "arc:arc"
  "lhasa:lha"
  "unar:unar"
  "tmux:tmux"
  "mpack:munpack"
  "pkg-config:pkg-config"
  "libgmime-3.0-dev:/usr/include/gmime-3.0/gmime/gmime.h"
  "ncurses-term:/*/terminfo/x/xterm-256color"  # /lib/terminfo on current Debian
  "vim-tiny:vi"
)
# KELPO_DEPS=fuzz adds what tools/run-fuzz.sh needs: clang and its libFuzzer runtime.
if [[ ${KELPO_DEPS:-} == fuzz ]]; then
  needs+=(
    "clang:clang++"
    "libclang-rt-14-dev:/usr/lib/llvm-14/lib/clang/*/lib/linux/libclang_rt.fuzzer-x86_64.a"
  )
fi

missing=()
for pair in "${needs[@]}"; do
  pkg=${pair%%:*}
  probe=${pair#*:}
  if [[ $probe == /* ]]; then
    compgen -G "$probe" >/dev/null || missing+=("$pkg")
  else
    command -v "$probe" >/dev/null 2>&1 || missing+=("$pkg")
  fi
done

[[ ${#missing[@]} -eq 0 ]] && exit 0

if [[ $(id -u) -ne 0 ]]; then
  echo "Kelpo needs these Debian packages: ${missing[*]}" >&2
  echo "Install them with: sudo apt-get install ${missing[*]}" >&2
  exit 1
fi

export DEBIAN_FRONTEND=noninteractive
apt-get update -q </dev/null
apt-get install -y -q --no-install-recommends "${missing[@]}" </dev/null
