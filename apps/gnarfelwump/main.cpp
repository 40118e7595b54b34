// SPDX-License-Identifier: GPL-2.0-or-later
// gnarfelwump: the demo in a full-screen window.
#include <unistd.h>

#include "Options.h"
#include "PlayWindow.h"
#include "common/StandardDescriptors.h"
#include "platform/StandardInput.h"

int main(int argc, char** argv) {
  gw::FillClosedStandardDescriptors();
  // Judged now, before SDL opens anything.
  const bool standardInputRedirected = gw::StandardInput::IsRedirected(STDIN_FILENO);
  const gw::ParsedPlayerOptions parsed = gw::ParsePlayerOptions(argc, argv);
  if (!parsed.options) return parsed.status;
  return gw::PlayInWindow(*parsed.options, standardInputRedirected);
}
