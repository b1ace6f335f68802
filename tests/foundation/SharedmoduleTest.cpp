#include "foundation/Sharedmodule.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "foundation/Configurazione.h"
#include "foundation/Exception.h"
#include "foundation/Settings.h"
#include "foundation/StringList.h"
#include "foundation/Support/Supportfiles.h"
#include "foundation/Support/Supportlanguage.h"
#include "foundation/Support/Supportmsg.h"
#include "foundation/SystemError.h"
#include "tests/foundation/ErrorBoxRecorder.h"
#include "tests/support/FilePermissions.h"
#include "tests/support/TempDir.h"

namespace ravelo {
namespace {

class SharedmoduleTest : public ::testing::Test {
 protected:
  // A language is loaded, as when the program runs: its boxes are shown at once.
  SharedmoduleTest() {
    ::setenv("XDG_DATA_HOME", (home_.Path() + "data").c_str(), 1);
    LoadMessageLines(TStringList());
  }
  ~SharedmoduleTest() override {
    FreeMessages();
    FreeSharedConfig();
    SetUserDataDir("");
  }
  std::string PerUser() const { return home_.Path() + "data/" + GetExeName() + "/"; }

  test::TempDir home_;
};

// A folder of exactly length characters, made of short names, ending in "/".
std::string FolderOfLength(std::size_t length) {
  std::string folder;
  while (folder.size() < length) folder += "/dati";
  folder.resize(length);
  folder.back() = '/';
  return folder;
}

constexpr std::size_t kLongestUserDir = kMaxCaptureFolderCharacters - std::string_view("Screenshots/").size();

TEST_F(SharedmoduleTest, UserDirTokensAndFolders) {
  struct Case {
    std::string value, folder;
  } cases[] = {
      {"<UserAppData>", PerUser()},
      {"<userappdata>", PerUser()},
      {"<SharedAppData>", GetCommonAppDataFolder() + GetExeName() + "/"},
      {"<appdir>", GetAppFolder() + "User/"},
      {"/srv/Data/", "/srv/Data/"},
      {"/srv/Data", "/srv/Data/"},
      // With a name longer than the system takes, or too long for the default capture folder
      // "Screenshots/" below it: the per-user folder.
      {"/srv/" + std::string(300, 'n') + "/", PerUser()},
      {FolderOfLength(kLongestUserDir + 1), PerUser()},
      {FolderOfLength(kLongestUserDir), FolderOfLength(kLongestUserDir)},
  };
  for (const auto& c : cases) EXPECT_EQ(ResolveUserDataDir(c.value), c.folder) << c.value;
}

TEST_F(SharedmoduleTest, StartWithoutApplicationConfigurationUsesThePerUserFolder) {
  InitSharedConfig("Morvanta/Ravelo");
  EXPECT_EQ(UserDataDir(), PerUser());
  ASSERT_NE(UserConfig(), nullptr);
  EXPECT_EQ(UserConfig()->GetIniFileName(), PerUser() + "Config/Morvanta/Ravelo.ini");
  EXPECT_EQ(UserConfig()->GetSeedFile(), PerUser() + "Support.dat");
  EXPECT_TRUE(FileExists(PerUser() + "Support.dat"));
  EXPECT_EQ(UserSubFolder("Temp/Attachments"), PerUser() + "Temp/Attachments/");
  EXPECT_TRUE(DirectoryExists(PerUser() + "Temp/Attachments"));
}

TEST_F(SharedmoduleTest, RandomFileIsPrivateAndNeverRewritten) {
  SetUserDataDir(home_.Path() + "user/");
  const std::string path = SupportFile();
  struct stat st {};
  ASSERT_EQ(::stat(path.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  EXPECT_GE(st.st_size, 4096);
  EXPECT_LE(st.st_size, 6140);
  EXPECT_EQ(st.st_size % 4, 0);
  const std::string first = home_.Read("user/Support.dat");
  EXPECT_EQ(SupportFile(), path);
  EXPECT_EQ(home_.Read("user/Support.dat"), first);
  ::unlink(path.c_str());
  SupportFile();
  EXPECT_NE(home_.Read("user/Support.dat"), first);
}

TEST_F(SharedmoduleTest, RandomFileOfAnotherSizeIsReportedAndWrittenAgain) {
  SetUserDataDir(home_.Path() + "user/");
  const std::string path = home_.Path() + "user/Support.dat";
  struct Case {
    off_t size;
    bool kept;
  } cases[] = {{4096, true}, {6140, true}, {0, false}, {4092, false}, {6144, false}, {off_t{1} << 30, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.size);
    test::ErrorBoxRecorder boxes;
    home_.Write("user/Support.dat", "");
    ASSERT_EQ(::truncate(path.c_str(), c.size), 0);  // sparse: a gibibyte costs no disk
    EXPECT_EQ(SupportFile(), path);
    struct stat st {};
    ASSERT_EQ(::stat(path.c_str(), &st), 0);
    if (c.kept) {
      EXPECT_EQ(st.st_size, c.size);
      EXPECT_TRUE(boxes.boxes.empty());
    } else {
      EXPECT_GE(st.st_size, 4096);
      EXPECT_LE(st.st_size, 6140);
      ASSERT_EQ(boxes.boxes.size(), 1u);
      EXPECT_NE(boxes.boxes[0].text.find(path + " ha una dimensione non valida (" + std::to_string(c.size)),
                std::string::npos)
          << boxes.boxes[0].text;
    }
  }
}

TEST_F(SharedmoduleTest, RandomFileThatCannotBeWrittenIsReportedOnce) {
  test::ErrorBoxRecorder boxes;
  home_.Write("blocked", "a file where the folder should be");
  SetUserDataDir(home_.Path() + "blocked/");
  EnsureRandomDataFile("Support.dat");
  EnsureRandomDataFile("Support.dat");
  UserSubFolder("Config");
  // The folder that cannot be made is named once with the reason, and not the files in it.
  ASSERT_EQ(boxes.boxes.size(), 1u);
  EXPECT_NE(boxes.boxes[0].text.find(home_.Path() + "blocked/ (" + SystemErrorText(ENOTDIR) + ")"), std::string::npos)
      << boxes.boxes[0].text;

  // A folder that is there but may not be written: the random file is named once.
  boxes.boxes.clear();
  SetUserDataDir(home_.Path() + "readonly/");
  UserDataFolder();
  ASSERT_EQ(::chmod((home_.Path() + "readonly").c_str(), 0500), 0);
  {
    test::BoundByFilePermissions bound;
    ASSERT_TRUE(bound.Binding());
    EnsureRandomDataFile("Support.dat");
    EnsureRandomDataFile("Support.dat");
  }
  ASSERT_EQ(::chmod((home_.Path() + "readonly").c_str(), 0700), 0);
  ASSERT_EQ(boxes.boxes.size(), 1u);
  EXPECT_NE(boxes.boxes[0].text.find("readonly/Support.dat (" + SystemErrorText(EACCES) + ")"), std::string::npos)
      << boxes.boxes[0].text;

  // A damaged file that may not be written is not said to be recreated: it is named with the
  // reason, and kept.
  boxes.boxes.clear();
  SetUserDataDir(home_.Path() + "damaged/");
  const std::string damaged = home_.Write("damaged/Support.dat", "short");
  ASSERT_EQ(::chmod(damaged.c_str(), 0400), 0);
  {
    test::BoundByFilePermissions bound;
    EnsureRandomDataFile("Support.dat");
  }
  ASSERT_EQ(boxes.boxes.size(), 1u);
  EXPECT_EQ(boxes.boxes[0].text.find("ricreato"), std::string::npos) << boxes.boxes[0].text;
  EXPECT_NE(boxes.boxes[0].text.find("damaged/Support.dat (" + SystemErrorText(EACCES) + ")"), std::string::npos)
      << boxes.boxes[0].text;
  EXPECT_EQ(home_.Read("damaged/Support.dat"), "short");
}

// A folder that cannot be made before the language is loaded (the start makes its folders
// first): its box waits for the language and gives the reason in it.
TEST_F(SharedmoduleTest, AFolderThatCannotBeMadeBeforeTheLanguageIsToldInIt) {
  FreeMessages();
  test::ErrorBoxRecorder boxes;
  home_.Write("blocked", "a file where the folder should be");
  SetUserDataDir(home_.Path() + "blocked/");
  UserSubFolder("Config");
  EXPECT_TRUE(boxes.boxes.empty()) << "told before the language is known";
  TStringList english;
  english.Add("*Messages.CartellaDatiNonCreata=The folder {0} cannot be made ({1}).");
  english.Add("*Messages.MotivoNonCartella=a part of the path is not a folder");
  LoadMessageLines(english);
  EXPECT_EQ(TakeHeldErrorBoxes(), std::vector<std::string>{"The folder " + home_.Path() +
                                                           "blocked/Config/ cannot be made (a part of the path is "
                                                           "not a folder)."});
  EXPECT_EQ(TakeHeldErrorBoxes(), std::vector<std::string>{});
  EXPECT_TRUE(boxes.boxes.empty());
}

// A random file that is there but cannot be read is named once with the reason, and kept: it
// holds the key of the passwords stored so far.
TEST_F(SharedmoduleTest, RandomFileThatCannotBeReadIsNamedOnceAndKept) {
  SetUserDataDir(home_.Path() + "unreadable/");
  const std::string path = SupportFile();
  const std::string before = home_.Read("unreadable/Support.dat");
  ASSERT_EQ(::chmod(path.c_str(), 0), 0);
  test::ErrorBoxRecorder boxes;
  {
    test::BoundByFilePermissions bound;
    ASSERT_TRUE(bound.Binding());
    EXPECT_EQ(RandomDataFileReadError(path), EACCES);
    EXPECT_EQ(SupportFile(), path);
    EXPECT_EQ(SupportFile(), path);
  }
  ASSERT_EQ(boxes.boxes.size(), 1u);
  EXPECT_NE(boxes.boxes[0].text.find(path + " non pu\xC3\xB2 essere letto (" + SystemErrorText(EACCES) + ")"),
            std::string::npos)
      << boxes.boxes[0].text;
  ASSERT_EQ(::chmod(path.c_str(), 0600), 0);
  EXPECT_EQ(home_.Read("unreadable/Support.dat"), before);
  EXPECT_EQ(RandomDataFileReadError(path), 0);
}

TEST(UserDataFolder, FailsBeforeTheFolderIsKnown) {
  SetUserDataDir("");
  EXPECT_THROW(UserDataFolder(), Exception);
}

}  // namespace
}  // namespace ravelo
