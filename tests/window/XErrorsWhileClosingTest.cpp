// SPDX-License-Identifier: GPL-2.0-or-later
// The player's X error handler, against a real X server: while the player plays, Xlib's own
// handling (the process ends); while the window closes, the wakeup that missed the destroyed
// window is passed over and any other error is one line.
#include "frontends/sdl/XErrorsWhileClosing.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "window/PlayerProcess.h"

#include <X11/Xlib.h>

namespace gw::test {
namespace {

// A client message to a window that has just been destroyed, as SDL's wakeup can be.
void SendToDestroyedWindow(::Display* d) {
  const Window gone = XCreateSimpleWindow(d, DefaultRootWindow(d), 0, 0, 8, 8, 0, 0, 0);
  XDestroyWindow(d, gone);
  XEvent event{};
  event.xclient.type = ClientMessage;
  event.xclient.window = gone;
  event.xclient.format = 32;
  XSendEvent(d, gone, False, NoEventMask, &event);
  XSync(d, False);
}

TEST(XErrorsWhileClosing, OnlyWhileTheWindowClosesAnErrorLeavesThePlayerRunning) {
  if (!OnPath("Xvfb")) GTEST_SKIP() << "Xvfb is not installed";
  XvfbServer x(64, 48);
  ASSERT_TRUE(x.Ok()) << "Xvfb did not start";
  const std::string name = x.Display();

  // During play the error ends the process as Xlib's default handler does.
  EXPECT_EXIT(
      {
        CatchXErrors();
        ::Display* own = XOpenDisplay(name.c_str());
        if (own == nullptr) std::exit(3);
        SendToDestroyedWindow(own);
        std::exit(0);
      },
      testing::ExitedWithCode(1), "BadWindow");

  ::Display* d = XOpenDisplay(name.c_str());
  ASSERT_NE(d, nullptr);
  CatchXErrors();
  ClosingWindow();
  testing::internal::CaptureStderr();
  SendToDestroyedWindow(d);  // passed over
  XMapWindow(d, 0x7fffff);   // no such window either: reported
  XSync(d, False);
  const std::string err = testing::internal::GetCapturedStderr();
  RestoreXErrors();
  XCloseDisplay(d);
  EXPECT_EQ(err, "gnarfelwump: X error while closing the window: BadWindow (invalid Window parameter) (request 8)\n");
}

}  // namespace
}  // namespace gw::test
