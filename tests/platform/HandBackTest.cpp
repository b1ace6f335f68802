#include "platform/HandBack.h"

#include <QCoreApplication>
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "tests/platform/X11TestWindows.h"
#include "tests/support/EventPump.h"
#include "tests/support/TempDir.h"

namespace ravelo::platform {
namespace {

// A private runtime folder per test.
class HandBackTest : public ::testing::Test {
 protected:
  void SetUp() override { ::setenv("XDG_RUNTIME_DIR", runtime_.Path().c_str(), 1); }
  void TearDown() override { ::unsetenv("XDG_RUNTIME_DIR"); }
  std::string File(const std::string& name) const { return HandBackFolder() + "/" + name; }
  static int Mode(const std::string& path) {
    struct stat st {};
    ::lstat(path.c_str(), &st);
    return st.st_mode & 0777;
  }
  // The names in the hand-back folder, sorted.
  static std::vector<std::string> Names() {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(HandBackFolder()))
      names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
  }
  test::TempDir runtime_;
};

TEST_F(HandBackTest, SenderWritesTheLowestFreeNumberPrivately) {
  const std::string folder = HandBackFolder();
  ASSERT_FALSE(folder.empty());
  EXPECT_EQ(Mode(folder), 0700);
  std::ofstream(File("Quembi_0")) << "taken";
  std::ofstream(File("Quembi_1.bmp")) << "another name";
  EXPECT_EQ(WriteHandBackFile("page one").value_or(HandBackId{}).Number, 1);
  EXPECT_EQ(WriteHandBackFile("page two").value_or(HandBackId{}).Number, 2);
  EXPECT_EQ(Mode(File("Quembi_1")), 0600);
  std::string bytes;
  ASSERT_EQ(ReadHandBackFile(2, bytes, 100), HandBackRead::kRead);
  EXPECT_EQ(bytes, "page two");
  RemoveHandBackFile(1);
  EXPECT_EQ(WriteHandBackFile("again").value_or(HandBackId{}).Number, 1);
}

// The receiver reads only the file the sender told of: one left under its name by a sender
// that was killed, or found in another runtime folder's hand-back folder, reads as missing
// and stays where it is.
TEST_F(HandBackTest, OnlyTheFileSentIsReadUnderItsName) {
  const std::optional<HandBackId> sent = WriteHandBackFile("the page");
  ASSERT_TRUE(sent.has_value());
  std::string bytes;
  ASSERT_EQ(ReadHandBackFile(*sent, bytes, 100), HandBackRead::kRead);
  EXPECT_EQ(bytes, "the page");

  // The file sent is moved aside (it still exists, so no other file can share its identity)
  // and an empty one left by a killed sender takes its name.
  ASSERT_EQ(::rename(File("Quembi_0").c_str(), File("aside").c_str()), 0);
  std::ofstream(File("Quembi_0")) << "";
  bytes = "old";
  EXPECT_EQ(ReadHandBackFile(*sent, bytes, 100), HandBackRead::kMissing);
  EXPECT_EQ(bytes, "");
  EXPECT_TRUE(std::ifstream(File("Quembi_0")).good());

  test::TempDir otherRuntime;
  ::setenv("XDG_RUNTIME_DIR", otherRuntime.Path().c_str(), 1);
  std::ofstream(File("Quembi_0")) << "";
  EXPECT_EQ(ReadHandBackFile(*sent, bytes, 100), HandBackRead::kMissing);
  EXPECT_EQ(ReadHandBackFile(0, bytes, 100), HandBackRead::kRead) << "read by its number alone, it is there";
}

// A file written in place has no name until it is kept, so a sender killed while it writes
// leaves nothing behind; kept, it takes the lowest number free by then.
TEST_F(HandBackTest, AFileWrittenInPlaceIsNamedOnlyWhenKept) {
  std::ofstream(File("Quembi_1")) << "taken";
  std::optional<HandBackId> kept;
  {
    HandBackFile dropped;
    ASSERT_GE(dropped.Descriptor(), 0);
    HandBackFile file;
    ASSERT_GE(file.Descriptor(), 0);
    ASSERT_EQ(::pwrite(file.Descriptor(), "page", 4, 4), 4);
    ASSERT_EQ(::pwrite(file.Descriptor(), "one ", 4, 0), 4);
    EXPECT_EQ(file.Read(), "one page");
    EXPECT_EQ(Names(), std::vector<std::string>{"Quembi_1"}) << "a file still being written has a name";
    EXPECT_EQ(WriteHandBackFile("meanwhile").value_or(HandBackId{}).Number, 0);
    ASSERT_TRUE(file.Keep());
    kept = file.Id();
    EXPECT_EQ(kept->Number, 2);
    EXPECT_EQ(Mode(File("Quembi_2")), 0600);
  }
  EXPECT_EQ(Names(), (std::vector<std::string>{"Quembi_0", "Quembi_1", "Quembi_2"}))
      << "a file not kept was left behind, or a kept one was not";
  std::string bytes;
  ASSERT_EQ(ReadHandBackFile(*kept, bytes, 100), HandBackRead::kRead);
  EXPECT_EQ(bytes, "one page");
}

TEST_F(HandBackTest, OnlyRegularFilesOfOneNameAreRead) {
  const std::string outside = runtime_.Path() + "outside.bmp";
  std::ofstream(outside) << "secret";
  HandBackFolder();
  ::symlink(outside.c_str(), File("Quembi_1").c_str());
  ::mkdir(File("Quembi_2").c_str(), 0700);
  ::mkfifo(File("Quembi_3").c_str(), 0600);
  ::link(outside.c_str(), File("Quembi_4").c_str());
  std::ofstream(File("Quembi_5")) << "0123456789";
  std::ofstream(File("Quembi_6")) << "";
  struct Case {
    std::int64_t number;
    HandBackRead expected;
  } const cases[] = {{1, HandBackRead::kRefused}, {2, HandBackRead::kRefused}, {3, HandBackRead::kRefused},
                     {4, HandBackRead::kRefused}, {5, HandBackRead::kRefused}, {6, HandBackRead::kRead},
                     {7, HandBackRead::kMissing}, {-1, HandBackRead::kMissing}};
  for (const Case& c : cases) {
    std::string bytes = "old";
    EXPECT_EQ(ReadHandBackFile(c.number, bytes, 9), c.expected) << c.number;
    if (c.expected != HandBackRead::kRead) {
      EXPECT_EQ(bytes, "") << c.number;
    }
  }
  // Removing a link removes the link only.
  RemoveHandBackFile(1);
  EXPECT_FALSE(std::ifstream(File("Quembi_1")).good());
  EXPECT_TRUE(std::ifstream(outside).good());
}

TEST_F(HandBackTest, FolderIsMadePrivateOrRefused) {
  const std::string folder = runtime_.Path() + "Ravelo-handback";
  ::mkdir(folder.c_str(), 0755);
  EXPECT_EQ(HandBackFolder(), folder);
  EXPECT_EQ(Mode(folder), 0700);
  ::rmdir(folder.c_str());
  const std::string elsewhere = runtime_.Path() + "elsewhere";
  ::mkdir(elsewhere.c_str(), 0700);
  ::symlink(elsewhere.c_str(), folder.c_str());
  EXPECT_EQ(HandBackFolder(), "");
  EXPECT_EQ(WriteHandBackFile("x"), std::nullopt);
  EXPECT_EQ(errno, ELOOP) << "the sender cannot say why";
  EXPECT_LT(HandBackFile().Descriptor(), 0);
  EXPECT_EQ(HandBackFile().Error(), ELOOP);
}

// Every number arrives with the whole identity of its file, words with the top bit set too.
TEST_F(HandBackTest, ReceiverGetsEveryFileSent) {
  X11_TEST_SETUP();
  std::vector<HandBackId> received;
  auto receiver = CreateX11HandBackReceiver([&](const HandBackId& file) { received.push_back(file); });
  ASSERT_NE(receiver->Window(), 0u);
  const HandBackId large{4, 0xFFFFFFFF80000001u, 0x80000000u}, small{0, 12, 34};
  EXPECT_TRUE(SendHandBack(receiver->Window(), large));
  EXPECT_TRUE(SendHandBack(receiver->Window(), small));
  EXPECT_FALSE(SendHandBack(receiver->Window(), {-1, 12, 34}));
  EXPECT_TRUE(test::PumpUntil([&] { return received.size() >= 2; })) << "the two hand-backs never arrived";
  EXPECT_EQ(received, (std::vector<HandBackId>{large, small}));
  const Window gone = x.CreateWindow(QRect(0, 0, 5, 5));
  XDestroyWindow(x.display(), gone);
  XSync(x.display(), False);
  EXPECT_FALSE(SendHandBack(gone, small));
}

// A receiver's window can be sent to through another connection as soon as it is made: a program
// hands its window to a companion at once.
TEST_F(HandBackTest, AReceiverTakesMessagesFromItsFirstMoment) {
  X11_TEST_SETUP();
  int refused = 0;
  for (int i = 0; i < 300; ++i) {
    auto receiver = CreateX11HandBackReceiver([](const HandBackId&) {});
    refused += !SendHandBack(receiver->Window(), {0, 12, 34});
  }
  EXPECT_EQ(refused, 0) << "messages sent to a new receiver were refused as sent to no window";
}

}  // namespace
}  // namespace ravelo::platform
