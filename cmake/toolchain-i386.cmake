# Toolchain for the 32-bit x86 build on a 64-bit Debian host:
#   cmake -S . -B build-32 -DCMAKE_TOOLCHAIN_FILE=cmake/toolchain-i386.cmake
# The host compiler builds with -m32 against Debian's i386 multiarch
# packages (scripts/install-deps32 installs them). The results run on the
# host itself, so this is not treated as cross-compiling: tests run
# directly, and Qt's build tools (moc, ...) are the host's own.

set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR i686)
set(CMAKE_CROSSCOMPILING FALSE)
set(CMAKE_LIBRARY_ARCHITECTURE i386-linux-gnu)

set(CMAKE_C_COMPILER gcc)
set(CMAKE_CXX_COMPILER g++)

# Large-file interfaces everywhere, so that off_t, stat and friends are
# 64-bit in every translation unit, ours and the tests'.
set(_orv_i386_flags "-m32 -D_FILE_OFFSET_BITS=64")
set(CMAKE_C_FLAGS_INIT "${_orv_i386_flags}")
set(CMAKE_CXX_FLAGS_INIT "${_orv_i386_flags}")
set(CMAKE_EXE_LINKER_FLAGS_INIT "-m32")
set(CMAKE_SHARED_LINKER_FLAGS_INIT "-m32")
set(CMAKE_MODULE_LINKER_FLAGS_INIT "-m32")

set(_orv_i386_libdir /usr/lib/i386-linux-gnu)

# Libraries from the i386 directories only; never the host's lib64.
set_property(GLOBAL PROPERTY FIND_LIBRARY_USE_LIB64_PATHS FALSE)
set_property(GLOBAL PROPERTY FIND_LIBRARY_USE_LIB32_PATHS TRUE)
list(APPEND CMAKE_LIBRARY_PATH ${_orv_i386_libdir})

# pkg-config sees the i386 .pc files and the architecture-independent ones,
# never the host's. Set in the environment of this CMake run, which the
# configure step and its checks share.
set(ENV{PKG_CONFIG_LIBDIR} "${_orv_i386_libdir}/pkgconfig:/usr/share/pkgconfig")
unset(ENV{PKG_CONFIG_PATH})

# The package configurations of the i386 builds of Qt 6, GoogleTest and
# Google Benchmark, so that find_package never settles on the host's.
foreach(_orv_pkg Qt6 GTest benchmark)
    if(EXISTS "${_orv_i386_libdir}/cmake/${_orv_pkg}")
        set(${_orv_pkg}_DIR "${_orv_i386_libdir}/cmake/${_orv_pkg}" CACHE PATH
            "i386 package configuration of ${_orv_pkg}")
    endif()
endforeach()
list(PREPEND CMAKE_PREFIX_PATH "${_orv_i386_libdir}/cmake")

# Without an i386 build of the benchmark library the benchmarks are left out.
if(NOT EXISTS "${_orv_i386_libdir}/cmake/benchmark")
    set(ORV_BUILD_BENCH OFF CACHE BOOL "Build the benchmarks" FORCE)
endif()
