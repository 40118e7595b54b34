# SPDX-License-Identifier: GPL-2.0-or-later
# Cross build for 64-bit Arm Linux with Debian's cross compiler (g++-aarch64-linux-gnu), where
# long double is 128-bit quad: the build picks the software extended type by itself. Programs
# are linked statically so that qemu-aarch64 runs them without an arm64 root.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR aarch64)
set(GNARF_CROSS_TRIPLET aarch64-linux-gnu)
set(CMAKE_CROSSCOMPILING_EMULATOR qemu-aarch64)
include(${CMAKE_CURRENT_LIST_DIR}/cross-linux-common.cmake)
