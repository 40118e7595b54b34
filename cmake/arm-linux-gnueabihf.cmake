# SPDX-License-Identifier: GPL-2.0-or-later
# Cross build for 32-bit Arm Linux, hard float (Raspberry Pi OS, Debian armhf), with Debian's
# g++-arm-linux-gnueabihf. long double is double there: the software extended type. Linked
# statically for qemu-arm.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR armv7l)
set(GNARF_CROSS_TRIPLET arm-linux-gnueabihf)
set(CMAKE_CROSSCOMPILING_EMULATOR qemu-arm)
include(${CMAKE_CURRENT_LIST_DIR}/cross-linux-common.cmake)
