// SPDX-License-Identifier: GPL-2.0-or-later
// The long scenes keep their loop's working values in one small struct of their own names, so
// that a checkpoint can keep them where the loop goes round and a run can go on from there:
//
//   RingLoop loop;
//   if (!ResumeLoop(loop)) { ...setup... }
//   for (; loop.pass <= 13; loop.pass += 1) {
//     KeepLoop(loop);
//     ...
//
// KeepLoop stands where the loop goes round: at the top of its body, or at the end of it when the
// loop's test calls a service (a resumed run then makes that test first, as the loop would).
// Neither is a service: they take no virtual time and change nothing the run computes.
#pragma once

#include <any>
#include <utility>

#include "screen/Machine.h"

namespace gw {

// True when the run resumes this scene at its loop's top: `loop` then holds the values kept
// there, and the scene skips its setup (the machine already is as the setup left it).
template <class Loop>
bool ResumeLoop(Loop& loop) {
  Machine& m = CurrentMachine();
  if (!m.resumeLoop.has_value()) return false;
  loop = std::any_cast<Loop>(std::exchange(m.resumeLoop, {}));
  return true;
}

// Where the loop goes round: everything the rest of the scene needs is in `loop` and the machine.
template <class Loop>
void KeepLoop(const Loop& loop) {
  Machine& m = CurrentMachine();
  if (m.loopKeeper && m.loopKeeper->Due(m.Now())) m.loopKeeper->Keep(std::any(loop));
}

// Where the loop has come round to its very start, the same values as the last time there:
// from here the run can repeat itself exactly, which a checkpoint of each such moment shows.
template <class Loop>
void KeepLoopCameRound(const Loop& loop) {
  Machine& m = CurrentMachine();
  if (!m.loopKeeper) return;
  m.loopKeeper->KeepRound(std::any(loop), [](const std::any& a, const std::any& b) {
    return std::any_cast<const Loop&>(a) == std::any_cast<const Loop&>(b);
  });
}

}  // namespace gw
