// SPDX-License-Identifier: GPL-2.0-or-later
// Standard input as the PC saw a redirected one: read one byte at a time, never blocking.
#pragma once

#include <optional>

namespace gw {

class StandardInput {
 public:
  explicit StandardInput(int fd) : fd_(fd) {}

  enum class Result { Byte, NothingReady, Ended };
  // Reads one byte if one is ready right now.
  Result Read(unsigned char& byte);

  // True when `fd` is a file, a pipe or a socket: input redirected to the program. A terminal,
  // or a device such as the /dev/null a desktop launcher gives, leaves the keyboard in charge.
  static bool IsRedirected(int fd);

 private:
  int fd_;
  bool ended_ = false;
};

}  // namespace gw
