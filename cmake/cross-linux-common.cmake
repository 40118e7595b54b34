# SPDX-License-Identifier: GPL-2.0-or-later
# What the cross toolchain files share: Debian's cross compiler for GNARF_CROSS_TRIPLET, its
# libraries and headers only from the target's root, static programs for qemu-user.
set(CMAKE_C_COMPILER ${GNARF_CROSS_TRIPLET}-gcc)
set(CMAKE_CXX_COMPILER ${GNARF_CROSS_TRIPLET}-g++)
set(CMAKE_FIND_ROOT_PATH /usr/${GNARF_CROSS_TRIPLET})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_EXE_LINKER_FLAGS_INIT -static)
