// SPDX-License-Identifier: GPL-2.0-or-later
#include "platform/StandardInput.h"

#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace gw {

// Polls the descriptor with a zero timeout and reads one byte only when poll reports an event. End
// of input or a hard error sets ended_, after which each call returns Ended without polling.
StandardInput::Result StandardInput::Read(unsigned char& byte) {
  if (ended_) return Result::Ended;
  pollfd p{fd_, POLLIN, 0};
  int ready = 0;
  do {
    ready = poll(&p, 1, 0);
  } while (ready < 0 && errno == EINTR);
  if (ready <= 0) return Result::NothingReady;
  // A hang-up also goes on to read, since a closed pipe may still hold unread bytes.
  if ((p.revents & (POLLIN | POLLHUP | POLLERR | POLLNVAL)) == 0) return Result::NothingReady;
  ssize_t n = 0;
  do {
    n = read(fd_, &byte, 1);
  } while (n < 0 && errno == EINTR);
  if (n == 1) return Result::Byte;
  if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return Result::NothingReady;
  ended_ = true;  // end of input, or an error that ends it as surely
  return Result::Ended;
}

bool StandardInput::IsRedirected(int fd) {
  struct stat st {};
  if (fstat(fd, &st) != 0 || isatty(fd) == 1) return false;
  return S_ISREG(st.st_mode) || S_ISFIFO(st.st_mode) || S_ISSOCK(st.st_mode);
}

}  // namespace gw
