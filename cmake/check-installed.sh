#!/bin/sh
# Installs the build tree into a scratch prefix, then builds and runs a C
# program against one package with nothing but `pkg-config --cflags --libs`.
# usage: check-installed.sh BUILD_DIR PACKAGE SOURCE.c
set -eu
build=$1 pkg=$2 src=$3
prefix=$(mktemp -d)
trap 'rm -rf "$prefix"' EXIT
cmake --install "$build" --prefix "$prefix" >/dev/null
export PKG_CONFIG_PATH="$prefix/lib/pkgconfig"
# shellcheck disable=SC2046
${CC:-cc} -o "$prefix/check" "$src" $(pkg-config --cflags --libs "$pkg")
LD_LIBRARY_PATH="$prefix/lib" "$prefix/check"
echo "$pkg: installed header, library and pkg-config file work"
