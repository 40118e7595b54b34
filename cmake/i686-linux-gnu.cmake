# SPDX-License-Identifier: GPL-2.0-or-later
# Cross build for 32-bit x86 Linux (Debian i386) with Debian's g++-i686-linux-gnu. long double is
# the x87 format there, so the host type is used; float and double go to SSE2 (see
# CMakeLists.txt). Linked statically for qemu-i386.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR i686)
set(GNARF_CROSS_TRIPLET i686-linux-gnu)
set(CMAKE_CROSSCOMPILING_EMULATOR qemu-i386)
include(${CMAKE_CURRENT_LIST_DIR}/cross-linux-common.cmake)
