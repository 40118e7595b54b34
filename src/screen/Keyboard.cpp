// SPDX-License-Identifier: GPL-2.0-or-later
#include "screen/Keyboard.h"

#include "screen/Machine.h"
#include "screen/RunControl.h"

namespace gw {

std::string PollKey() {
  Machine& m = BeginCall();
  if (m.observer) m.observer->KeyPolled(m.Now());
  std::string key;
  if (std::optional<StandardInput>& input = m.Stdin()) {
    // Redirected standard input stands in for the keyboard, one byte a poll, never waiting.
    unsigned char byte = 0;
    switch (input->Read(byte)) {
      case StandardInput::Result::Byte: key.assign(1, char(byte)); break;
      case StandardInput::Result::NothingReady: break;
      case StandardInput::Result::Ended: EndProgram();
    }
  } else {
    m.CollectKeys(m.Now());
    key = m.keys.Take();
  }
  m.Charge(cost::kPollKey);
  return key;
}

}  // namespace gw
