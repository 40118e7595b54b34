// Outputs appear under their names only when complete; abandoned ones leave nothing.
#include <gtest/gtest.h>

#include <fstream>

#include "apps/render/RenderTestSupport.h"
#include "frontends/capture/CaptureError.h"
#include "frontends/capture/Staging.h"

namespace gw {
namespace {

namespace fs = std::filesystem;
using test::ScratchDir;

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
  EXPECT_EQ(dir.Listing(), std::vector<std::string>{"b.gif"});
}

TEST(StagedFile, RefusesAMissingFolderOrADirectoryTarget) {
  ScratchDir dir;
  fs::create_directory(dir / "c.gif");
  EXPECT_THROW(StagedFile(dir / "missing" / "a.gif"), CaptureError);
  EXPECT_THROW(StagedFile(dir / "c.gif"), CaptureError);
  EXPECT_EQ(dir.Listing(), std::vector<std::string>{"c.gif"});
}

TEST(StagedDirectory, AbandonedLeavesNothingAndRemovesWhatItCreated) {
  ScratchDir dir;
  {
    StagedDirectory frames(dir / "frames");
    std::ofstream(frames.Temp() / "frame-000001.png") << "x";
  }
  EXPECT_TRUE(dir.Listing().empty());
  fs::create_directory(dir / "kept");
  {
    StagedDirectory frames(dir / "kept");
    std::ofstream(frames.Temp() / "frame-000001.png") << "x";
  }
  EXPECT_EQ(dir.Listing(), std::vector<std::string>{"kept"});
  EXPECT_THROW(StagedDirectory(dir / "missing" / "frames"), CaptureError);
}

TEST(StagedDirectory, CommitReplacesAnEarlierRunAndKeepsOtherFiles) {
  ScratchDir dir;
  fs::create_directory(dir / "out");
  for (const char* name : {"frame-000001.png", "frame-000002.png", "frame-000003.png", "notes.txt"}) {
    std::ofstream(dir / "out" / name) << "old";
  }
  StagedDirectory frames(dir / "out");
  std::ofstream(frames.Temp() / "frame-000001.png") << "new";
  std::ofstream(frames.Temp() / "frame-000002.png") << "new";
  frames.Commit([](const std::string& name) { return name.rfind("frame-", 0) == 0; });
  EXPECT_EQ(dir.Listing(), (std::vector<std::string>{"out", "out/frame-000001.png", "out/frame-000002.png", "out/notes.txt"}));
  EXPECT_EQ(test::ReadBytes(dir / "out" / "frame-000002.png"), "new");
  EXPECT_EQ(test::ReadBytes(dir / "out" / "notes.txt"), "old");
}

}  // namespace
}  // namespace gw
