// SPDX-License-Identifier: GPL-2.0-or-later
#include <gtest/gtest.h>

#include "screen/Services.h"
#include "support/TestMachine.h"

namespace gw {
namespace {

using test::CatchRefusal;
using test::ScreenText;
using test::TestMachine;

// Checks text output and mode changes through what they leave behind: characters read back from
// the pixels, the cursor, the palette and the time charged. Printing moves a text that does not
// fit down a row, wraps longer ones, and scrolls at the viewport's bottom. The cursor counts rows
// and columns from 1, and its column can stand one past the row's end, a pending wrap that the
// next print resolves. Mode tests compare the state before and after a switch, and the last tests
// probe the limits on either side.
struct Cursor {
  int row, column;
};
Cursor TextCursor() { return {CurrentMachine().screen.textRow, CurrentMachine().screen.textColumn}; }

TEST(Printing, FittingRuleMovesAWholeTextThatDoesNotFitToTheNextRow) {
  TestMachine t;
  SetScreenMode(7);
  Locate(1, 20);
  PrintLine("Plinkvex presents Gnarfelwump");  // 29 characters, 21 columns left
  const auto text = ScreenText(t.machine.screen);
  EXPECT_EQ(text[0], "");
  EXPECT_EQ(text[1], "Plinkvex presents Gnarfelwump");
  // The text moved from row 1 to row 2, and the line end of PrintLine then leads to row 3.
  EXPECT_EQ(TextCursor().row, 3);
  EXPECT_EQ(TextCursor().column, 1);
}

TEST(Printing, TextThatExactlyFillsTheRowStaysAndLeavesThePendingWrap) {
  TestMachine t;
  SetScreenMode(7);
  Locate(5, 20);
  PrintText("abcdefghijklmnopqrstu");  // 21 characters into columns 20 to 40
  EXPECT_EQ(ScreenText(t.machine.screen)[4], std::string(19, ' ') + "abcdefghijklmnopqrstu");
  EXPECT_EQ(TextCursor().row, 5);
  // Column 41 does not exist on a 40-column row. It records that the row is full while the move to
  // the next row is put off.
  EXPECT_EQ(TextCursor().column, 41);
  PrintLine("");  // a line end from the pending wrap moves down one row only
  EXPECT_EQ(TextCursor().row, 6);
  EXPECT_EQ(TextCursor().column, 1);
}

TEST(Printing, PendingWrapThenTextStartsTheNextRowWithoutASecondLineEnd) {
  TestMachine t;
  SetScreenMode(7);
  Locate(3, 39);
  PrintText("ab");
  ASSERT_EQ(TextCursor().column, 41);
  PrintText("c");  // fits nowhere on the row: column is past the end, so the fitting rule ends the line
  const auto text = ScreenText(t.machine.screen);
  EXPECT_EQ(text[2], std::string(38, ' ') + "ab");
  EXPECT_EQ(text[3], "c");
  // Row 4 and not 5: the pending wrap and the fitting rule together end the line once.
  EXPECT_EQ(TextCursor().row, 4);
  EXPECT_EQ(TextCursor().column, 2);
}

TEST(Printing, TextLongerThanARowContinuesOnTheFollowingRows) {
  TestMachine t;
  SetScreenMode(7);
  Locate(2, 1);
  const std::string longText(45, 'x');
  // At 45 characters no row could hold the text, so it starts where the cursor is: 40 characters
  // on row 2, 5 on row 3, and the line end leads to row 4.
  PrintLine(longText);
  const auto text = ScreenText(t.machine.screen);
  EXPECT_EQ(text[1], std::string(40, 'x'));
  EXPECT_EQ(text[2], std::string(5, 'x'));
  EXPECT_EQ(TextCursor().row, 4);
}

TEST(Printing, PrintTextThenAnEmptyPrintLineOnlyEndsTheLine) {
  TestMachine t;
  SetScreenMode(7);
  Locate(2, 20);
  PrintText("-_-_-_-_-_-_-_-_-_-_-_-_-_-_-");
  // The 29 characters do not fit in the 21 columns from 20 on, so they start at column 1 of row 3
  // and leave the cursor in column 30.
  EXPECT_EQ(TextCursor().row, 3);
  EXPECT_EQ(TextCursor().column, 30);
  // A full copy, not a reference, so that the pixels can be compared after the call.
  const ScreenState before = t.machine.screen;
  PrintLine("");
  EXPECT_EQ(t.machine.screen.pixels, before.pixels);
  EXPECT_EQ(TextCursor().row, 4);
  EXPECT_EQ(TextCursor().column, 1);
}

TEST(Printing, LineEndOnTheViewportBottomScrollsRowsOneToTwentyFourOnly) {
  TestMachine t;
  SetScreenMode(7);
  for (int16_t row = 1; row <= 25; ++row) {
    Locate(row, 1);
    // Marks rows 1 to 25 with A to Y, so that the letters show which row moved where. PrintText
    // ends no line, so even row 25 is filled without scrolling.
    PrintText(std::string(1, char('A' + row - 1)));
  }
  Locate(24, 5);
  PrintLine("end");
  const auto text = ScreenText(t.machine.screen);
  EXPECT_EQ(text[0], "B");   // row 1 now holds what row 2 held
  EXPECT_EQ(text[22], "X   end");  // row 23 holds what row 24 held
  EXPECT_EQ(text[23], "");   // row 24 is filled with attribute 0
  EXPECT_EQ(text[24], "Y");  // row 25 never scrolls
  EXPECT_EQ(TextCursor().row, 24);
  EXPECT_EQ(TextCursor().column, 1);
}

TEST(Printing, PrintLineOnTheLastRowDrawsThereThenScrollsFromRowTwentyFour) {
  TestMachine t;
  SetScreenMode(7);
  Locate(24, 1);
  PrintText("row24");
  Locate(25, 1);
  // The text is drawn on row 25 and stays there. Its line end scrolls the viewport above, moving
  // row 24 to row 23, and leaves the cursor on row 24.
  PrintLine("last");
  const auto text = ScreenText(t.machine.screen);
  EXPECT_EQ(text[24], "last");
  EXPECT_EQ(text[22], "row24");
  EXPECT_EQ(text[23], "");
  EXPECT_EQ(TextCursor().row, 24);
}

TEST(Printing, CellsAreRepaintedWholeInTheForegroundOnAttributeZero) {
  TestMachine t;
  SetScreenMode(13);
  SetForeground(200);
  Locate(1, 1);
  PrintText("\xdb");  // full block
  // The block fills the cell's eight columns, and the ninth, outside it, stays 0.
  EXPECT_EQ(test::PixelRows(t.machine.screen, 0, 0, 9, 1)[0], "########.");
  EXPECT_EQ(t.machine.screen.At(7, 7), 200);
  SetForeground(3);
  Locate(1, 1);
  // A space has no foreground pixels, so it clears the cell only because the background is painted
  // as well. Otherwise the block would still show.
  PrintText(" ");
  EXPECT_EQ(test::PixelRows(t.machine.screen, 0, 0, 8, 8), std::vector<std::string>(8, "........"));
}

TEST(Printing, ModeTwelveUsesTallCellsAndEightyColumns) {
  TestMachine t;
  SetScreenMode(12);
  SetForeground(2);
  // This is the last cell of the screen. The character stays on row 30 because PrintText alone
  // does not scroll.
  Locate(30, 80);
  PrintText("*");
  EXPECT_EQ(ScreenText(t.machine.screen)[29], std::string(79, ' ') + "*");
  EXPECT_EQ(test::CellColour(t.machine.screen, 30, 80), 2);
}

TEST(Printing, CostsOnePrintPlusEachCellPlusScrolledPixels) {
  TestMachine t;
  SetScreenMode(7);
  int64_t before = t.machine.Now();
  PrintText("abc");
  EXPECT_EQ(t.machine.Now() - before, 150'000 + 3 * 20'000);
  Locate(24, 1);
  // Read again so that the cost of Locate is left out.
  before = t.machine.Now();
  PrintLine("");
  // Scrolling moves rows 2 to 24, which is 23 rows of 8 lines by 320 pixels at 20 ns each,
  // 1,177,600 ns. The emptied row adds nothing.
  EXPECT_EQ(t.machine.Now() - before, 150'000 + 23 * 8 * 320 * 20);
  SetScreenMode(12);
  before = t.machine.Now();
  PrintText("ab");
  EXPECT_EQ(t.machine.Now() - before, 150'000 + 2 * 40'000);
}

TEST(Modes, SelectingTheCurrentModeChangesNothing) {
  TestMachine t;
  SetScreenMode(13);
  SetForeground(77);
  Locate(3, 4);
  PrintText("x");
  // Written straight into the state so that a reset to the default palette would be noticed.
  CurrentMachine().screen.palette[5] = {1, 2, 3};
  const ScreenState before = t.machine.screen;
  const int64_t at = t.machine.Now();
  SetScreenMode(13);
  const ScreenState& after = t.machine.screen;
  EXPECT_EQ(after.pixels, before.pixels);
  EXPECT_EQ(after.palette, before.palette);
  EXPECT_EQ(after.foreground, 77);
  EXPECT_EQ(after.textColumn, before.textColumn);
  // Re-selecting costs 10 us against the 30 ms of a real change, so the time also shows that no
  // reset took place.
  EXPECT_EQ(t.machine.Now() - at, 10'000);
}

TEST(Modes, AChangeOfModeResetsEverything) {
  TestMachine t;
  SetScreenMode(12);
  SetForeground(4);
  Locate(9, 9);
  PrintText("x");
  const int64_t at = t.machine.Now();
  SetScreenMode(13);
  const ScreenState& s = t.machine.screen;
  EXPECT_EQ(t.machine.Now() - at, 30'000'000);
  EXPECT_EQ(s.mode->number, 13);
  EXPECT_EQ(s.foreground, 15);
  EXPECT_EQ(s.textRow, 1);
  EXPECT_EQ(s.textColumn, 1);
  // The graphics position starts at the centre of the screen: 160, 100 in mode 13 and 320, 240 in
  // mode 12.
  EXPECT_EQ(s.graphicsX, 160);
  EXPECT_EQ(s.graphicsY, 100);
  EXPECT_EQ(s.palette, DefaultPalette());
  EXPECT_TRUE(std::all_of(s.pixels.begin(), s.pixels.end(), [](uint8_t p) { return p == 0; }));
  SetScreenMode(12);
  EXPECT_EQ(t.machine.screen.graphicsX, 320);
  EXPECT_EQ(t.machine.screen.graphicsY, 240);
}

TEST(Modes, DefaultPaletteHoldsTheStandardColoursGreysAndHueCycles) {
  const auto& p = DefaultPalette();
  EXPECT_EQ(p[9], (Rgb6{21, 21, 63}));
  EXPECT_EQ(p[6], (Rgb6{42, 21, 0}));
  EXPECT_EQ(p[3], (Rgb6{0, 42, 42}));
  EXPECT_EQ(p[16], (Rgb6{0, 0, 0}));
  EXPECT_EQ(p[23], (Rgb6{24, 24, 24}));
  EXPECT_EQ(p[31], (Rgb6{63, 63, 63}));
  EXPECT_EQ(p[32], (Rgb6{0, 0, 63}));      // cycle 1 starts blue
  EXPECT_EQ(p[44], (Rgb6{63, 63, 0}));     // cycle 1, entry 12: (a4, a4, a0)
  // Cycles have 24 entries and start at 32, so cycle 2 begins at 56 and its entry 1 is 57. The
  // ninth ends at 32 + 9 * 24 - 1 = 247, and the entries from 248 on are black.
  EXPECT_EQ(p[57], (Rgb6{39, 31, 63}));    // cycle 2, entry 1: (a1, a0, a4)
  EXPECT_EQ(p[247], (Rgb6{11, 12, 16}));   // cycle 9, last entry: (a0, a1, a4)
  EXPECT_EQ(p[248], (Rgb6{0, 0, 0}));
  EXPECT_EQ(p[255], (Rgb6{0, 0, 0}));
}

TEST(Modes, ClearScreenKeepsModePaletteAndForeground) {
  TestMachine t;
  SetScreenMode(7);
  SetForeground(9);
  Locate(5, 5);
  PrintText("abc");
  const int64_t at = t.machine.Now();
  ClearScreen();
  // A fixed 500,000 ns plus 30 ns for each of the 320 * 200 = 64,000 pixels, 2,420,000 ns in all.
  EXPECT_EQ(t.machine.Now() - at, 500'000 + 30 * 64'000);
  EXPECT_EQ(ScreenText(t.machine.screen)[4], "");
  EXPECT_EQ(t.machine.screen.foreground, 9);
  EXPECT_EQ(t.machine.screen.textRow, 1);
  EXPECT_EQ(t.machine.screen.textColumn, 1);
}

TEST(Refusals, TextServicesRefuseWhatTheModeDoesNotHave) {
  struct Case {
    const char* what;
    int16_t mode;
    std::function<void()> call;
  };
  // The limits depend on the mode: foreground 16 is refused in modes 7 and 12 but accepted in 13,
  // and row 26 is too far in mode 7 while mode 12 goes to 30.
  const Case cases[] = {
      {"mode 14", 7, [] { SetScreenMode(14); }},
      {"mode 0", 7, [] { SetScreenMode(0); }},
      {"foreground 16 in mode 12", 12, [] { SetForeground(16); }},
      {"foreground 16 in mode 7", 7, [] { SetForeground(16); }},
      {"foreground 256 in mode 13", 13, [] { SetForeground(256); }},
      {"foreground -1", 13, [] { SetForeground(-1); }},
      {"row 26 in mode 7", 7, [] { Locate(26, 1); }},
      {"row 0", 7, [] { Locate(0, 1); }},
      {"column 41 in mode 7", 7, [] { Locate(1, 41); }},
      {"column 0", 7, [] { Locate(1, 0); }},
      {"row 31 in mode 12", 12, [] { Locate(31, 1); }},
      {"negative column", 12, [] { Locate(1, -3); }},
      {"column 256", 12, [] { Locate(1, 256); }},
  };
  for (const Case& c : cases) {
    TestMachine t;
    // Selected outside CatchRefusal, so that only the call under test can supply the refusal.
    SetScreenMode(c.mode);
    const test::Refusal r = CatchRefusal(c.call);
    EXPECT_TRUE(r.refused) << c.what;
    EXPECT_EQ(r.status, 1) << c.what;
    // With position 0, rfind looks only at the start of the text. The address after it differs
    // between services and is not compared here.
    EXPECT_EQ(r.report.rfind("Illegal function call in module INTRO_NY at address ", 0), 0u) << c.what << ": " << r.report;
  }
}

TEST(Refusals, AcceptedLimits) {
  TestMachine t;
  // These calls take the largest values allowed, one short of what the test above refuses, along
  // with foreground 16, which mode 13 does have.
  EXPECT_NO_THROW({
    SetScreenMode(7);
    Locate(25, 1);
    Locate(1, 40);
    SetForeground(15);
    SetScreenMode(13);
    SetForeground(16);
    SetForeground(255);
    SetScreenMode(12);
    Locate(30, 80);
  });
  // Shows that the last Locate took effect and was not merely tolerated.
  EXPECT_EQ(t.machine.screen.textRow, 30);
}

}  // namespace
}  // namespace gw
