# CMake toolchain for Lumora's builds for the handheld's processors: 32-bit ARM with hard float
# (armhf) and 32-bit little-endian MIPS (mipsel), with Debian's cross compilers, against Debian's
# own libraries for that processor unpacked into a private root folder by tools/cross.sh.
#
#   cmake -S . -B build-armhf -DCMAKE_TOOLCHAIN_FILE=tools/cross-toolchain.cmake \
#         -DLUMORA_CROSS_ARCH=armhf -DLUMORA_CROSS_ROOT=$PWD/build-armhf/sysroot
#
# Test programs run under qemu-user-static (CTest takes the emulator from
# CMAKE_CROSSCOMPILING_EMULATOR) with the unpacked root's libraries, the C library included; the
# cross compiler's own copy (/usr/<triplet>/lib) is only linked against.

# Try-compile projects read this file again; hand them the two settings.
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES LUMORA_CROSS_ARCH LUMORA_CROSS_ROOT)

if(NOT LUMORA_CROSS_ARCH)
  message(FATAL_ERROR "cross-toolchain.cmake: set LUMORA_CROSS_ARCH to armhf or mipsel")
endif()
if(LUMORA_CROSS_ARCH STREQUAL "armhf")
  set(LUMORA_CROSS_TRIPLET arm-linux-gnueabihf)
  set(CMAKE_SYSTEM_PROCESSOR arm)
  set(LUMORA_CROSS_QEMU qemu-arm-static)
  set(LUMORA_CROSS_LOADER ld-linux-armhf.so.3)
elseif(LUMORA_CROSS_ARCH STREQUAL "mipsel")
  set(LUMORA_CROSS_TRIPLET mipsel-linux-gnu)
  set(CMAKE_SYSTEM_PROCESSOR mipsel)
  set(LUMORA_CROSS_QEMU qemu-mipsel-static)
  set(LUMORA_CROSS_LOADER ld.so.1)
else()
  message(FATAL_ERROR "cross-toolchain.cmake: unknown architecture ${LUMORA_CROSS_ARCH} (armhf or mipsel)")
endif()
if(NOT LUMORA_CROSS_ROOT OR NOT IS_DIRECTORY "${LUMORA_CROSS_ROOT}")
  message(FATAL_ERROR "cross-toolchain.cmake: LUMORA_CROSS_ROOT must name the unpacked library root (tools/cross.sh makes it)")
endif()

set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_C_COMPILER ${LUMORA_CROSS_TRIPLET}-gcc)
set(CMAKE_CXX_COMPILER ${LUMORA_CROSS_TRIPLET}-g++)

# Headers, libraries and CMake package files of the target come from the unpacked root only;
# programs run at build time are the build machine's.
set(CMAKE_FIND_ROOT_PATH "${LUMORA_CROSS_ROOT}")
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
set(CMAKE_LIBRARY_ARCHITECTURE ${LUMORA_CROSS_TRIPLET})

# pkg-config reads the target's .pc files and puts the root in front of their paths. (Debian's
# libunibreak keeps its library and .pc file in /usr/lib, outside the multiarch folder.)
set(ENV{PKG_CONFIG_LIBDIR} "${LUMORA_CROSS_ROOT}/usr/lib/${LUMORA_CROSS_TRIPLET}/pkgconfig:${LUMORA_CROSS_ROOT}/usr/lib/pkgconfig:${LUMORA_CROSS_ROOT}/usr/share/pkgconfig")
set(ENV{PKG_CONFIG_SYSROOT_DIR} "${LUMORA_CROSS_ROOT}")
set(ENV{PKG_CONFIG_PATH} "")

# The libraries that the media libraries need in turn are found by the linker in the root too, in
# every folder that holds libraries (tools/cross.sh lists them).
file(STRINGS "${LUMORA_CROSS_ROOT}/.lumora-library-path" LUMORA_CROSS_LIBRARY_PATH LIMIT_COUNT 1)
set(CMAKE_EXE_LINKER_FLAGS_INIT "-Wl,-rpath-link,${LUMORA_CROSS_LIBRARY_PATH}")
set(CMAKE_SHARED_LINKER_FLAGS_INIT "-Wl,-rpath-link,${LUMORA_CROSS_LIBRARY_PATH}")

# CTest runs the test programs under user-mode emulation, started through the target's own
# dynamic loader with an explicit library path, as the device bundle starts the program. (qemu's
# prefix option, -L, would also show its prefix folder in place of the root folder "/" to the
# emulated program, and the browser tests list "/".) The C library's character set converters
# are found through GCONV_PATH.
find_program(LUMORA_CROSS_QEMU_PATH ${LUMORA_CROSS_QEMU} REQUIRED)
set(CMAKE_CROSSCOMPILING_EMULATOR
    /usr/bin/env "GCONV_PATH=${LUMORA_CROSS_ROOT}/usr/lib/${LUMORA_CROSS_TRIPLET}/gconv"
    ${LUMORA_CROSS_QEMU_PATH}
    "${LUMORA_CROSS_ROOT}/lib/${LUMORA_CROSS_LOADER}"
    --library-path "${LUMORA_CROSS_LIBRARY_PATH}")

# The C++ runtime and the encoding detector (a C++ library) are linked into the programs
# (CMakeLists.txt): the device then needs no shared C++ runtime, 1.4 MB on ARM and 2.3 MB on MIPS,
# of which the program uses a small part. The compiler's support library (libgcc_s) stays shared:
# the C library loads it itself to end a thread, and SDL's threads end through pthread_exit.
set(LUMORA_STATIC_CXX ON)

# No library search path in the programs: the bundle's start script and the emulator hand the
# loader the library folder, and a path of this machine (the unpacked root) would mean nothing on
# the device.
set(CMAKE_SKIP_RPATH ON)
