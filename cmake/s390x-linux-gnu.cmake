# SPDX-License-Identifier: GPL-2.0-or-later
# Cross build for IBM Z Linux (Debian s390x, big-endian) with Debian's g++-s390x-linux-gnu.
# long double is 128-bit quad there: the software extended type. Linked statically for
# qemu-s390x.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR s390x)
set(GNARF_CROSS_TRIPLET s390x-linux-gnu)
set(CMAKE_CROSSCOMPILING_EMULATOR qemu-s390x)
include(${CMAKE_CURRENT_LIST_DIR}/cross-linux-common.cmake)
