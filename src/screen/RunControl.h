// SPDX-License-Identifier: GPL-2.0-or-later
// Run control: pauses, the end of the program and the failure report.
#pragma once

#include <cstdint>
#include <functional>
#include <string_view>

namespace gw {

class Machine;
class RunObserver;

// The services that can refuse an argument; each reports its own fixed code address.
enum class Service {
  SetScreenMode, SetForeground, Locate,
  DrawCircle, FloodFill, DrawLine, CaptureBlock, PasteBlock, SetPaletteEntry, SelectVideoSegment,
  RoundToInteger, RoundToLong, Arithmetic, RemainderLong, Substring, ConcatStrings,
  AllocateArray,
};

inline constexpr std::string_view kIllegalFunctionCall = "Illegal function call";
inline constexpr std::string_view kOverflow = "Overflow";
inline constexpr std::string_view kDivisionByZero = "Division by zero";
inline constexpr std::string_view kSubscriptOutOfRange = "Subscript out of range";
inline constexpr std::string_view kDuplicateDefinition = "Duplicate definition";
inline constexpr std::string_view kOutOfMemory = "Out of memory";

// Waits `seconds` (18n + n/5 ticks, counted from the next tick) or until a key goes down; the
// key is not taken. Values outside 1 to 131071 wait for a key only.
void Pause(int32_t seconds);

// Ends the program at once with exit status 0.
[[noreturn]] void EndProgram();

// The failure report: prints "<message> in module INTRO_NY at address SSSS:OOOO" and
// "Hit any key to return to system", waits for a new key, and ends the program with status 1.
[[noreturn]] void Refuse(Service service, std::string_view message);

// The address the failure report gives for a refusing service, "SSSS:OOOO".
std::string_view FailureAddress(Service service);

// Runs `program` on `machine` from start to end: installs the machine, restores the start-up
// text mode when the program ends, presents the last frames and returns the exit status.
int RunProgram(Machine& machine, const std::function<void()>& program);

}  // namespace gw
