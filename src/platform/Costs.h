// SPDX-License-Identifier: GPL-2.0-or-later
// What each service costs on the reference PC, a 486-class machine. Every service charges its
// cost on the virtual clock when it returns; tuning the pacing means changing this file alone.
// Costs are kept in nanoseconds; "per pixel" means pixels actually written.
#pragma once

#include <cstdint>

namespace gw::cost {

using Ns = int64_t;
constexpr Ns Us(int64_t microseconds) { return microseconds * 1000; }

constexpr Ns kModeChange = Us(30'000);
constexpr Ns kModeUnchanged = Us(10);
constexpr Ns kClearScreen = Us(500);
constexpr Ns kClearScreenPerPixel = 30;  // not charged in the start-up text mode
constexpr Ns kSetForeground = Us(15);
constexpr Ns kLocate = Us(25);
constexpr Ns kPrint = Us(150);
constexpr Ns kPrintPerSmallCell = Us(20);  // an 8x8 cell
constexpr Ns kPrintPerTallCell = Us(40);   // an 8x16 cell
constexpr Ns kScrollPerPixelMoved = 20;
constexpr Ns kDrawCircle = Us(40);
constexpr Ns kDrawCirclePerPass = Us(2);
constexpr Ns kFloodFill = Us(40);
constexpr Ns kFloodFillPerRun = Us(5);
constexpr Ns kFloodFillPerPixel = Us(1);
constexpr Ns kDrawLine = Us(15);
constexpr Ns kDrawLinePerPixel = 50;
constexpr Ns kCaptureBlock = Us(20);
constexpr Ns kCaptureBlockPerPixel = 100;
constexpr Ns kPasteBlock = Us(25);
constexpr Ns kPasteBlockPerPixel = 100;
constexpr Ns kSetPaletteEntry = Us(8);
constexpr Ns kSelectVideoSegment = Us(2);
constexpr Ns kVideoByte = Us(1);  // ReadVideoByte, WriteVideoByte
constexpr Ns kPixelProcedure = Us(3);  // PlotPixel, ReadPixel, on top of the services they call
constexpr Ns kRandom = Us(5);
constexpr Ns kSeedRandom = Us(20);
constexpr Ns kClockSeconds = Us(30);
constexpr Ns kRounding = Us(2);  // IntegerPart, RoundToInteger, RoundToLong
constexpr Ns kTrigonometry = Us(6);  // Sine, Cosine
constexpr Ns kLongArithmetic = Us(1);  // CompareLong, MultiplyLong, RemainderLong
constexpr Ns kString = Us(5);
constexpr Ns kStringPerByte = 100;  // bytes produced or compared
constexpr Ns kArray = Us(50);  // AllocateArray, FreeArray
constexpr Ns kPollKey = Us(30);
constexpr Ns kEndProgram = Us(30'000);  // with the return to the start-up text mode

}  // namespace gw::cost
