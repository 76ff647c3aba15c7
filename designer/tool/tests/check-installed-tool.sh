#!/bin/sh
# Installs the build tree into a scratch prefix and runs the installed
# formproject there with no library path set: the program must find the
# project model and the host library of the prefix by itself.
# usage: check-installed-tool.sh BUILD_DIR
set -eu
build=$1
prefix=$(mktemp -d)
trap 'rm -rf "$prefix"' EXIT
cmake --install "$build" --prefix "$prefix" >/dev/null
tool=$prefix/bin/formproject
if [ ! -x "$tool" ]; then
    echo "check-installed-tool: $tool was not installed" >&2
    exit 1
fi
# The program loads its commands from lib/orvsuite beside its own bin/, and
# they load the model and the host library of the same directory.
commands=$prefix/lib/orvsuite/libformproject-commands.so
if [ ! -f "$commands" ]; then
    echo "check-installed-tool: $commands was not installed" >&2
    exit 1
fi
for lib in orvsuite/libdesignerhost.so orvsuite/libformproject.so; do
    if ! env -u LD_LIBRARY_PATH ldd "$commands" | grep -q " => $prefix/lib/$lib"; then
        echo "check-installed-tool: $commands does not load lib/$lib of its prefix:" >&2
        env -u LD_LIBRARY_PATH ldd "$commands" >&2
        exit 1
    fi
done
unset LD_LIBRARY_PATH QT_QPA_PLATFORM DISPLAY WAYLAND_DISPLAY
mkdir -m 700 "$prefix/runtime" "$prefix/work"
export XDG_RUNTIME_DIR="$prefix/runtime"
cd "$prefix/work"
"$tool" new p.pro
"$tool" add-form p.pro a.ui
if ! "$tool" show p.pro --json | grep -q '"a.ui"'; then
    echo "check-installed-tool: the installed program did not record the form" >&2
    exit 1
fi
echo "formproject: the installed program runs from $prefix/bin"
