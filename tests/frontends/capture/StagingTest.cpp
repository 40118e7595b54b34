// SPDX-License-Identifier: GPL-2.0-or-later
// Outputs appear under their names only when complete; abandoned ones leave nothing.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>

#include "apps/render/RenderTestSupport.h"
#include "frontends/capture/CaptureError.h"
#include "frontends/capture/Staging.h"

namespace gw {
namespace {

namespace fs = std::filesystem;
using test::ScratchDir;

// Checks that an output is written under a temporary name and reaches its own name only through
// Commit, while an uncommitted object takes its temporaries away when it is destroyed. A test
// stages a file or folder, writes to Temp(), commits or lets the scope end, and compares the
// scratch folder's listing, which shows dot files too. The inner braces matter, because the checks
// after them rely on the destructors having run.
TEST(StagedFile, AppearsOnlyWhenCommitted) {
  ScratchDir dir;
  {
    StagedFile abandoned(dir / "a.gif");
    std::ofstream(abandoned.Temp()) << "half";
    EXPECT_EQ(abandoned.Temp().parent_path(), dir.Path());
  }
  EXPECT_TRUE(dir.Listing().empty());

  std::ofstream(dir / "b.gif") << "old";
  StagedFile done(dir / "b.gif");
  std::ofstream(done.Temp()) << "new";
  EXPECT_EQ(test::ReadBytes(dir / "b.gif"), "old");
  done.Commit();
  EXPECT_EQ(test::ReadBytes(dir / "b.gif"), "new");
  // The staged object is still alive here, so Commit itself must have cleared away its temporary
  // and lock files.
  EXPECT_EQ(dir.Listing(), std::vector<std::string>{"b.gif"});
}

TEST(StagedFile, RefusesAMissingFolderOrADirectoryTarget) {
  ScratchDir dir;
  fs::create_directory(dir / "c.gif");
  EXPECT_THROW(StagedFile(dir / "missing" / "a.gif"), CaptureError);
  EXPECT_THROW(StagedFile(dir / "c.gif"), CaptureError);
  // A refused constructor leaves no temporary behind and does not create the missing folder.
  EXPECT_EQ(dir.Listing(), std::vector<std::string>{"c.gif"});
}

TEST(StagedDirectory, AbandonedLeavesNothingAndRemovesWhatItCreated) {
  ScratchDir dir;
  {
    StagedDirectory frames(dir / "frames", "frames");
    std::ofstream(frames.Temp() / "frame-000001.png") << "x";
  }
  EXPECT_TRUE(dir.Listing().empty());
  // Unlike the first folder, this one exists before staging, so abandoning the output must leave
  // it in place.
  fs::create_directory(dir / "kept");
  {
    StagedDirectory frames(dir / "kept", "frames");
    std::ofstream(frames.Temp() / "frame-000001.png") << "x";
  }
  EXPECT_EQ(dir.Listing(), std::vector<std::string>{"kept"});
  // Only the last folder of the path is created; a missing parent is an error.
  EXPECT_THROW(StagedDirectory(dir / "missing" / "frames", "frames"), CaptureError);
}

TEST(StagedDirectory, CommitReplacesAnEarlierRunAndKeepsOtherFiles) {
  ScratchDir dir;
  fs::create_directory(dir / "out");
  for (const char* name : {"frame-000001.png", "frame-000002.png", "frame-000003.png", "notes.txt"}) {
    std::ofstream(dir / "out" / name) << "old";
  }
  StagedDirectory frames(dir / "out", "frames");
  std::ofstream(frames.Temp() / "frame-000001.png") << "new";
  std::ofstream(frames.Temp() / "frame-000002.png") << "new";
  // The predicate tells which existing files belong to an earlier run. Old frame-000003.png
  // matches and has no successor, so it goes, while notes.txt does not match and stays. Without
  // this, a shorter run would end with frames of a longer one.
  frames.Commit([](const std::string& name) { return name.rfind("frame-", 0) == 0; });
  EXPECT_EQ(dir.Listing(), (std::vector<std::string>{"out", "out/frame-000001.png", "out/frame-000002.png", "out/notes.txt"}));
  EXPECT_EQ(test::ReadBytes(dir / "out" / "frame-000002.png"), "new");
  EXPECT_EQ(test::ReadBytes(dir / "out" / "notes.txt"), "old");
}

// The message of the CaptureError `make` throws.
template <typename Make>
std::string Refusal(Make make) {
  // Other exception types pass through and fail the test; no exception gives an empty text, which
  // matches none of the expected messages.
  try {
    make();
  } catch (const CaptureError& e) {
    return e.what();
  }
  return "";
}

TEST(OutputLock, ASecondWriterIsRefusedUntilTheFirstEnds) {
  ScratchDir dir;
  fs::create_directory(dir / "out");
  {
    // Both objects must live to the end of the block, as their claim on the outputs ends with
    // them.
    StagedFile first(dir / "a.gif");
    StagedDirectory frames(dir / "out", "frames");
    EXPECT_EQ(Refusal([&] { StagedFile second(dir / "a.gif"); }), "'" + (dir / "a.gif").string() + "' is being written by another render");
    EXPECT_NE(Refusal([&] { StagedDirectory second(dir / "out", "frames"); }).find("is being written by another render"),
              std::string::npos);
    // Another kind of output in the same folder, another file beside it: not the same output.
    StagedDirectory snapshots(dir / "out", "snapshots");
    StagedFile other(dir / "b.gif");
  }
  EXPECT_EQ(dir.Listing(), std::vector<std::string>{"out"});
  // Getting through this constructor without an exception is the check: the first writer's lock is
  // gone.
  StagedFile again(dir / "a.gif");
}

TEST(OutputLock, TemporariesOfAKilledRunAreRemovedAndNothingElse) {
  ScratchDir dir;
  fs::create_directory(dir / "out");
  const std::vector<std::string> left = {".a.gif.gnarfelwump-Ab12Yz", ".a.gif.gnarfelwump-lock", "out/.gnarfelwump-frames-q1W2e3",
                                         "out/.gnarfelwump-frames-q1W2e3/frame-000001.png"};
  // Near misses that must survive: seven characters after the marker instead of six, no marker at
  // all, another target file, and another kind of output.
  const std::vector<std::string> others = {".a.gif.gnarfelwump-backup1", ".a.gif.old1234", ".b.gif.gnarfelwump-Ab12Yz",
                                           "out/.gnarfelwump-snapshots-Ab12Yz"};
  fs::create_directory(dir / "out/.gnarfelwump-frames-q1W2e3");
  for (const std::string& name : left) {
    // The temporary folder already exists by now and is skipped, so only plain files are created
    // here.
    if (!fs::exists(dir / name)) std::ofstream(dir / name) << "x";
  }
  for (const std::string& name : others) std::ofstream(dir / name) << "x";
  {
    // Staging the same two targets again clears the leftovers. Both are then abandoned, so their
    // own temporaries vanish as well.
    StagedFile file(dir / "a.gif");
    StagedDirectory frames(dir / "out", "frames");
  }
  std::vector<std::string> expected = others;
  expected.push_back("out");
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(dir.Listing(), expected);
}

TEST(StagedFile, ALinkIsFollowedAndTheReplacedFileKeepsItsPermissions) {
  ScratchDir dir;
  fs::create_directory(dir / "real");
  std::ofstream(dir / "real" / "a.gif") << "old";
  // Mode 0640 is neither the common 0644 nor a private 0600, so a new file that kept its own
  // permissions would be noticed.
  fs::permissions(dir / "real" / "a.gif", fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
  fs::create_symlink("real/a.gif", dir / "link.gif");
  StagedFile file(dir / "link.gif");
  std::ofstream(file.Temp()) << "new";
  file.Commit();
  // Replacing the link itself would turn it into a plain file and leave real/a.gif with its old
  // content.
  EXPECT_TRUE(fs::is_symlink(dir / "link.gif"));
  EXPECT_EQ(test::ReadBytes(dir / "real" / "a.gif"), "new");
  EXPECT_EQ(fs::status(dir / "real" / "a.gif").permissions(),
            fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);

  fs::create_symlink("nowhere.gif", dir / "dangling.gif");
  EXPECT_EQ(Refusal([&] { StagedFile f(dir / "dangling.gif"); }),
            "cannot write '" + (dir / "dangling.gif").string() + "': it is a symbolic link to 'nowhere.gif', which does not exist");
  fs::create_symlink("nowhere", dir / "dangling");
  EXPECT_EQ(Refusal([&] { StagedDirectory d(dir / "dangling", "frames"); }),
            "cannot write into '" + (dir / "dangling").string() + "': it is a symbolic link to 'nowhere', which does not exist");
}

TEST(StagedFile, ANameThatFitsGetsATemporaryNameThatFits) {
  ScratchDir dir;
  // 255 bytes, the longest name, in two-byte characters and one ASCII letter.
  std::string name = "a";
  while (name.size() < 251) name += "\u00e9";
  // One letter and 125 two-byte characters make 251 bytes, and the ending brings them to 255.
  name += ".gif";
  ASSERT_EQ(name.size(), 255u);
  StagedFile file(dir / name);
  // The full name leaves no room for a marker, so the temporary name has to be built from less
  // than all of it.
  EXPECT_LE(file.Temp().filename().string().size(), 255u);
  std::ofstream(file.Temp()) << "new";
  file.Commit();
  EXPECT_EQ(test::ReadBytes(dir / name), "new");
  EXPECT_EQ(dir.Listing(), std::vector<std::string>{name});
}

}  // namespace
}  // namespace gw
