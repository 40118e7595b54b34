// SPDX-License-Identifier: GPL-2.0-or-later
#include <gtest/gtest.h>

#include "scenes/Scenes.h"
#include "screen/Services.h"
#include "support/StillPictures.h"
#include "support/TestMachine.h"

namespace gw {
namespace {

using test::CellColour;
using test::ScreenText;
using test::StillPictureRecorder;
using test::TestMachine;

// The screen text of a recorded picture.
std::vector<std::string> TextOf(const OwnedFrame& frame) {
  // `ScreenText` reads a `ScreenState`, so the recorded picture is put into a fresh one that gets
  // just its mode and pixels.
  ScreenState s;
  s.mode = frame.mode == StartupTextMode().number ? &StartupTextMode() : FindMode(frame.mode);
  s.pixels = frame.pixels;
  return ScreenText(s);
}

// Rows `first`..`last` (1-based) from column `from`, as the pictures in the scene descriptions.
std::vector<std::string> Rows(const std::vector<std::string>& text, int first, int last, int from) {
  std::vector<std::string> rows;
  for (int r = first; r <= last; ++r) {
    const std::string& line = text[size_t(r - 1)];
    // A line that ends before column `from` gives an empty string; without the check `substr`
    // could throw. With `from` 13, a line of 12 characters gives "" and one of 13 gives its last
    // character.
    rows.push_back(line.size() >= size_t(from) ? line.substr(size_t(from - 1)) : "");
  }
  return rows;
}

TEST(LoadingScene, SpinnerBoxThenReadyInAlternatingColours) {
  TestMachine t;
  // The recorder has to be attached before the scene runs, because the final screen no longer
  // shows the pictures in between.
  StillPictureRecorder pictures(t.display);
  SetScreenMode(7);
  LoadingScene();
  t.machine.PresentDueFrames();

  // While the spinner turns, the box shows one glyph on both sides of LOADING.
  bool sawEachGlyph[3] = {};
  for (const auto& p : pictures.HeldFor(0.1)) {
    const auto text = TextOf(p.frame);
    // Index 13 is row 14. Pictures without the word there, such as the closing READY screen, are
    // not spinner pictures.
    if (text[13].find("LOADING") == std::string::npos) continue;
    EXPECT_EQ(Rows(text, 13, 15, 13)[0], "*************");
    EXPECT_EQ(Rows(text, 13, 15, 13)[2], "*************");
    const std::string middle = Rows(text, 14, 14, 13)[0];
    ASSERT_EQ(middle.size(), 13u);
    // The 13 characters are one spinner glyph, 11 characters of label and another glyph, so this
    // leaves out both ends.
    EXPECT_EQ(middle.substr(1, 11), "  LOADING  ");
    EXPECT_EQ(middle.front(), middle.back());
    // The position in the string serves as the index: "-" marks 0, the backslash 1 and "/" 2.
    sawEachGlyph[std::string("-\\/").find(middle.front())] = true;
  }
  EXPECT_TRUE(sawEachGlyph[0] && sawEachGlyph[1] && sawEachGlyph[2]);

  const auto text = ScreenText(t.machine.screen);
  for (int row = 1; row <= 25; ++row) {
    // Apart from row 17 every row must be blank, which also proves that the spinner box has been
    // erased.
    EXPECT_EQ(text[size_t(row - 1)], row == 17 ? std::string(14, ' ') + "R E A D Y !" : "") << row;
  }
  const int colours[] = {10, 12, 10, 12, 10, 12};
  // The text starts at column 15 and has a space after each letter, so its six characters stand at
  // columns 15, 17, 19, 21, 23 and 25. The last is in colour 12, which is also the foreground left
  // behind.
  for (int i = 0; i < 6; ++i) EXPECT_EQ(CellColour(t.machine.screen, 17, 15 + 2 * i), colours[i]);
  EXPECT_EQ(t.machine.screen.foreground, 12);
  EXPECT_EQ(t.machine.screen.textRow, 18);
  EXPECT_EQ(t.machine.screen.textColumn, 1);
}

// Only the difference in virtual time counts, so the speed of the computer running the test does
// not matter.
TEST(LoadingScene, LastsAboutTenSecondsOnTheReferencePc) {
  TestMachine t;
  SetScreenMode(7);
  const double start = t.Seconds();
  LoadingScene();
  EXPECT_NEAR(t.Seconds() - start, 10.0, 0.1);
}

TEST(TitleScene, TitleThenCredits) {
  TestMachine t;
  StillPictureRecorder pictures(t.display);
  SetScreenMode(7);
  TitleScene();
  t.machine.PresentDueFrames();
  // The threshold drops short-lived pictures and leaves just the title and the credits, in the
  // order shown.
  const auto held = pictures.HeldFor(2.5);
  ASSERT_EQ(held.size(), 2u);

  // A wait that begins partway through a tick loses up to one tick, about 0.055 s, and the display
  // can be one frame, about 0.014 s, off. Together that is just under the 0.07 s allowed.
  EXPECT_NEAR(held[0].Seconds(), 55 / 18.2065, 0.07);  // 54 to 55 ticks, seen at 70 frames a second
  const auto title = TextOf(held[0].frame);
  EXPECT_EQ(Rows(title, 1, 4, 1), (std::vector<std::string>{"", "Plinkvex presents Gnarfelwump",
                                                             "-_-_-_-_-_-_-_-_-_-_-_-_-_-_-", ""}));

  const auto credits = TextOf(held[1].frame);
  EXPECT_EQ(Rows(credits, 4, 8, 10), (std::vector<std::string>{" ---------------------", "        Coding",
                                                               "-----------------------", "",
                                                               "   Vondo and Tuvbrek"}));
  ScreenState s;
  s.mode = FindMode(7);
  s.pixels = held[1].frame.pixels;
  // Rows and columns count from 1. The texts above begin at column 10, so one leading space puts
  // the first dash of row 4 at column 11, and three spaces put the first letter of row 8 at column
  // 13.
  EXPECT_EQ(CellColour(s, 4, 11), 15);
  EXPECT_EQ(CellColour(s, 6, 10), 15);
  EXPECT_EQ(CellColour(s, 8, 13), 10);
  EXPECT_EQ(t.machine.screen.textRow, 9);
  EXPECT_EQ(t.machine.screen.foreground, 10);
}

TEST(FigureScene, UprightWithCaptionThenThreeOutwardPoses) {
  TestMachine t;
  StillPictureRecorder pictures(t.display);
  SetScreenMode(13);
  // Entry 2 is spoilt on purpose: the figure is drawn in this colour, and the check for (0, 42, 0)
  // below passes only if the scene's change to mode 12 restores the palette.
  CurrentMachine().screen.palette[2] = {63, 0, 0};  // the ring effect left the palette changed
  FigureScene();
  t.machine.PresentDueFrames();

  const std::vector<std::string> upright = {
      "             ***********************",
      "             *                     *",
      "             *    **        **     *",
      "             *    **        **     *",
      "             *         ***         *",
      "     *       *     __________      *      *",
      "     *       *                     *      *",
      "     *       ***********************      *",
      "     *            *          *            *",
      "     *            *          *            *",
      "     **************          **************",
      "                  *          *",
      "                  ************",
      "                   *        *",
      "                   *        *",
      "                   *        *",
      "               *****        *****",
  };
  const std::vector<std::string> outward = {
      "*            *     __________      *            *",
      " *           *                     *           *",
      "  *          ***********************         *",
      "   *              *          *              *",
      "    *             *          *             *",
      "     **************          **************",
  };
  // Each picture in which the caption is still growing stands for less than 0.9 s, so six remain:
  // upright and outward in turn, starting with upright.
  const auto held = pictures.HeldFor(0.9);
  ASSERT_EQ(held.size(), 6u);
  // The first picture also stands through the last caption loop (100 prints of 2.255 ms).
  const double seconds[] = {4.01 + 0.2255, 0.99, 0.99, 0.99, 0.99, 1.98};
  for (size_t i = 0; i < 6; ++i) {
    EXPECT_NEAR(held[i].Seconds(), seconds[i], 0.07) << i;
    EXPECT_EQ(held[i].frame.mode, 12);
    EXPECT_EQ(held[i].frame.palette[2], (Rgb6{0, 42, 0})) << "colour 2 is green again";
    const auto text = TextOf(held[i].frame);
    const bool pose = i % 2 == 1;
    // Element 0 is row 3, so rows 8 to 13 are elements 5 to 10, and the end iterator `begin() +
    // 11` lies one past row 13.
    const auto figure = Rows(text, 3, 19, 15);  // from column 15, as drawn above
    if (pose) {
      // Rows 8 to 13 change; every other row stays as upright.
      const std::vector<std::string> poseRows(figure.begin() + 5, figure.begin() + 11);
      EXPECT_EQ(poseRows, outward) << i;
      // The same six rows are cut from both copies, leaving 11 of the 17 to compare.
      std::vector<std::string> rest = figure, restExpected = upright;
      rest.erase(rest.begin() + 5, rest.begin() + 11);
      restExpected.erase(restExpected.begin() + 5, restExpected.begin() + 11);
      EXPECT_EQ(rest, restExpected) << i;
    } else {
      EXPECT_EQ(figure, upright) << i;
    }
    // The caption stands under the first upright picture and the first pose, and is gone from the
    // second upright picture on. Indexes 22 and 24 are rows 23 and 25.
    const bool caption = i < 2;
    EXPECT_EQ(text[22], caption ? std::string(16, ' ') + "Vondo tries to show his muscles to Melka Brakvisst" : "") << i;
    EXPECT_EQ(text[24], caption ? std::string(15, ' ') + "But Vondo doesn't have any muscles to show Melka :-(" : "") << i;
    for (int row : {20, 21, 22, 24, 26}) EXPECT_EQ(text[size_t(row - 1)], "") << i << " row " << row;
  }
  EXPECT_EQ(t.machine.screen.textRow, 9);
  EXPECT_EQ(t.machine.screen.foreground, 2);
}

TEST(FigureScene, CaptionGrowsWordByWordEarlyWordsHeldLongest) {
  TestMachine t;
  StillPictureRecorder pictures(t.display);
  SetScreenMode(13);
  FigureScene();
  t.machine.PresentDueFrames();
  std::vector<std::pair<std::string, double>> captions;
  // A threshold of zero keeps the brief pictures too, which are the ones that show the caption
  // growing.
  for (const auto& p : pictures.HeldFor(0.0)) {
    if (p.frame.mode != 12) continue;
    const std::string line = TextOf(p.frame)[22];
    if (line.empty()) continue;
    // Successive pictures with the same text in row 23 count as one caption and their times add
    // up, so a change elsewhere on the screen, such as in row 25, starts no new entry.
    if (captions.empty() || captions.back().first != line) captions.push_back({line, 0});
    captions.back().second += p.Seconds();
  }
  // The first caption line has nine words, and each added word makes an entry.
  ASSERT_GE(captions.size(), 9u);
  EXPECT_EQ(captions[0].first, std::string(16, ' ') + "Vondo");
  EXPECT_EQ(captions[1].first, std::string(16, ' ') + "Vondo tries");
  EXPECT_GT(captions[0].second, captions[2].second);
  EXPECT_GT(captions[2].second, captions[4].second);
}

TEST(FigureScene, LastsAboutThirteenSecondsOnTheReferencePc) {
  TestMachine t;
  SetScreenMode(13);
  const double start = t.Seconds();
  FigureScene();
  // The six long pictures checked above take about 10.2 s of this; the growing caption and other
  // short pictures account for the remaining 2.7 s or so.
  EXPECT_NEAR(t.Seconds() - start, 12.9, 0.15);
}

}  // namespace
}  // namespace gw

namespace gw {
namespace {

TEST(FaceScene, EightChainedCirclesMouthAndCaption) {
  test::TestMachine t;
  SetScreenMode(7);
  // The circles are chained from the graphics cursor, so a leftover x of 5 would shift them all if
  // the scene did not reset it.
  CurrentMachine().screen.graphicsX = 5;  // ClearScreen puts the cursor back at the centre
  FaceScene();
  const ScreenState& s = t.machine.screen;
  const auto text = test::ScreenText(s);
  EXPECT_EQ(text[4], "     Tuvbrek's face operation failed");
  EXPECT_EQ(text[5], "     -------------------------------");
  EXPECT_EQ(text[6], "             Too bad (NOT)");
  // `substr` counts from 0, so this is columns 18 to 21 of row 19, the mouth's first line. Only
  // these four cells are compared.
  EXPECT_EQ(text[18].substr(17, 4), "----");  // the head outline crosses the cells further right
  EXPECT_EQ(text[19].substr(17, 4), "----");
  EXPECT_EQ(test::CellColour(s, 5, 6), 10);
  EXPECT_EQ(test::CellColour(s, 19, 18), 14);

  // Each circle's extreme points: r pixels to each side, S(r) = (213r + 128) div 256 rows up and down.
  struct Circle {
    int x, y, r;
  };
  const Circle circles[] = {{161, 120, 60}, {181, 84, 6}, {143, 82, 8}, {163, 122, 20},
                            {173, 121, 3},  {153, 122, 3}, {180, 85, 1}, {142, 83, 1}};
  for (const Circle& c : circles) {
    // Vertical radii are scaled by 213/256 because the pixels of this mode are taller than wide;
    // adding 128 rounds to the nearest row. Radius 60 gives 12,908 / 256 = 50 rows, radius 8 gives
    // 7 and radius 1 gives 1.
    const int sy = (213 * c.r + 128) / 256;
    EXPECT_EQ(s.pixels[size_t(c.y * 320 + c.x + c.r)], 14) << c.x << "," << c.y;
    EXPECT_EQ(s.pixels[size_t(c.y * 320 + c.x - c.r)], 14) << c.x << "," << c.y;
    EXPECT_EQ(s.pixels[size_t((c.y - sy) * 320 + c.x)], 14) << c.x << "," << c.y;
    EXPECT_EQ(s.pixels[size_t((c.y + sy) * 320 + c.x)], 14) << c.x << "," << c.y;
    // The pixel just right of the outline must be black, so a circle drawn one pixel too wide
    // fails as well.
    EXPECT_EQ(s.pixels[size_t(c.y * 320 + c.x + c.r + 1)], 0) << c.x << "," << c.y;
  }
  EXPECT_EQ(s.pixels[size_t(83 * 320 + 142)], 0);  // a radius-1 circle leaves its centre
  // The graphics cursor ends on the centre of the last circle in the table, where a following
  // relative move would start.
  EXPECT_EQ(s.graphicsX, 142);
  EXPECT_EQ(s.graphicsY, 83);
  // The text cursor ends below the caption in row 7, not below the mouth in rows 19 and 20.
  EXPECT_EQ(s.textRow, 8);
}

}  // namespace
}  // namespace gw
