# SPDX-License-Identifier: GPL-2.0-or-later
# Cross build for Motorola 68k Linux (Debian m68k, big-endian) with Debian's g++-m68k-linux-gnu.
# long double has a 64-bit significand there, but in the 68881's layout, not the x87's: the
# software extended type. Linked statically for qemu-m68k.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR m68k)
set(GNARF_CROSS_TRIPLET m68k-linux-gnu)
set(CMAKE_CROSSCOMPILING_EMULATOR qemu-m68k)
include(${CMAKE_CURRENT_LIST_DIR}/cross-linux-common.cmake)
