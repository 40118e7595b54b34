// SPDX-License-Identifier: GPL-2.0-or-later
#include "frontends/sdl/XConnectionLost.h"

#include <X11/Xlib.h>
#include <unistd.h>

namespace gw {

namespace {

void (*gEnd)() = nullptr;

int OnConnectionLost(::Display*) {
  if (gEnd) gEnd();
  // Unlike exit, _exit runs no atexit handlers, which might call into Xlib again from inside its
  // own handler.
  _exit(1);
}

}  // namespace

void WhenXConnectionIsLost(void (*end)()) {
  gEnd = end;
  XSetIOErrorHandler(OnConnectionLost);
}

}  // namespace gw
