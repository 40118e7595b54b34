// SPDX-License-Identifier: GPL-2.0-or-later
#include "frontends/sdl/XErrorsWhileClosing.h"

#include <X11/Xlib.h>
#include <X11/Xproto.h>

#include <cstdio>

namespace gw {

namespace {

using XErrorHandler = int (*)(Display*, XErrorEvent*);

XErrorHandler previous = nullptr;
bool caught = false;
bool closing = false;

int OnXError(Display* display, XErrorEvent* error) {
  if (!closing) return previous ? previous(display, error) : 0;
  // Both codes must match: a BadWindow from another request is still reported below.
  if (error->error_code == BadWindow && error->request_code == X_SendEvent) return 0;
  char text[200] = "";
  XGetErrorText(display, error->error_code, text, sizeof text);
  std::fprintf(stderr, "gnarfelwump: X error while closing the window: %s (request %d)\n", text,
               int(error->request_code));
  return 0;
}

}  // namespace

void CatchXErrors() {
  // A second call would get OnXError back as the previous handler, which would then call itself
  // without end until ClosingWindow.
  if (caught) return;
  // SDL's X11 driver loads this same libX11, whose handler is one for the whole process.
  previous = XSetErrorHandler(OnXError);
  caught = true;
  closing = false;
}

void ClosingWindow() { closing = true; }

void RestoreXErrors() {
  // Without a catch to undo, `previous` may be null, which makes Xlib install its default handler
  // in place of whichever is set.
  if (!caught) return;
  XSetErrorHandler(previous);
  caught = false;
  closing = false;
}

}  // namespace gw
