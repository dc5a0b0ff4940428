#!/usr/bin/env bash
# Installs the build into a fresh prefix and uses it as a user would: the
# tool from P/bin on the bundled example, a C program built with the flags
# of pkg-config, and a CMake project that finds the package.
#   check_install.sh BUILD_DIR SOURCE_DIR
set -euo pipefail
build=$1
source=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
prefix=$work/prefix

cmake --install "$build" --prefix "$prefix" >/dev/null

# The tool runs from the prefix alone (no build folder on any path).
out=$(env -u LD_LIBRARY_PATH "$prefix/bin/boolsplit" search "$source/examples/planted.csv" --response sbp --quiet)
grep -q "expression:  (smoker AND diabetic) OR obese" <<<"$out" || {
  echo "the installed tool did not print the bundled example's model:"; echo "$out"; exit 1; }

# The library's SONAME carries the major version.
soname=$(objdump -p "$prefix"/lib*/libboolsplit.so | awk '/SONAME/ {print $2}')
[[ "$soname" =~ ^libboolsplit\.so\.[0-9]+$ ]] || { echo "unexpected SONAME: $soname"; exit 1; }

cat >"$work/host.c" <<'C'
#include <stdio.h>
#include <string.h>
#include "boolsplit_fit.h"
int main(void) {
  boolsplit_options o;
  boolsplit_options_default(&o);
  printf("%s %d\n", boolsplit_version(), (int)o.max_terms);
  return strlen(boolsplit_version()) > 0 ? 0 : 1;
}
C

export PKG_CONFIG_PATH=$(dirname "$(find "$prefix" -name boolsplit.pc)")
# shellcheck disable=SC2046
cc "$work/host.c" -o "$work/host_pc" $(pkg-config --cflags --libs boolsplit)
LD_LIBRARY_PATH=$(pkg-config --variable=libdir boolsplit) "$work/host_pc" >"$work/pc.out"
expected="$(pkg-config --modversion boolsplit) 2"
[[ "$(cat "$work/pc.out")" == "$expected" ]] || {
  echo "pkg-config host printed '$(cat "$work/pc.out")', not '$expected'"; exit 1; }

mkdir -p "$work/cmake_host"
cp "$work/host.c" "$work/cmake_host/"
cat >"$work/cmake_host/CMakeLists.txt" <<'CM'
cmake_minimum_required(VERSION 3.16)
project(host C)
find_package(boolsplit 0 REQUIRED CONFIG)
add_executable(host host.c)
target_link_libraries(host PRIVATE boolsplit::boolsplit)
CM
cmake -S "$work/cmake_host" -B "$work/cmake_host/build" -DCMAKE_PREFIX_PATH="$prefix" >/dev/null
cmake --build "$work/cmake_host/build" >/dev/null
"$work/cmake_host/build/host" >"$work/cmake.out"
[[ "$(cat "$work/cmake.out")" == "$expected" ]] || {
  echo "CMake host printed '$(cat "$work/cmake.out")', not '$expected'"; exit 1; }
echo "installed under a fresh prefix: tool, pkg-config ($expected) and find_package(boolsplit) work"
