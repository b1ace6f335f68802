#include "foundation/AtomicFile.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <dirent.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <stdexcept>
#include <string_view>
#include <sys/sysmacros.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "foundation/Support/Supportfiles.h"
#include "tests/support/FilePermissions.h"
#include "tests/support/KilledWrite.h"
#include "tests/support/TempDir.h"

namespace ravelo {
namespace {

int EntriesIn(const std::string& folder) {
  int n = 0;
  DIR* d = ::opendir(folder.c_str());
  while (const dirent* e = ::readdir(d)) n += e->d_name[0] != '.';
  ::closedir(d);
  return n;
}

TEST(WriteFileAtomically, ReplacesKeepsModeAndLeavesNoTemporary) {
  test::TempDir dir;
  const std::string path = dir.Write("file", "old");
  ::chmod(path.c_str(), 0640);
  ASSERT_TRUE(WriteFileAtomically(path, "new contents"));
  std::string back;
  ASSERT_TRUE(ReadWholeFile(path, back));
  EXPECT_EQ(back, "new contents");
  struct stat st {};
  ::stat(path.c_str(), &st);
  EXPECT_EQ(st.st_mode & 0777, 0640u);
  EXPECT_EQ(EntriesIn(dir.Path()), 1);
}

TEST(WriteFileAtomically, FailureLeavesTheOldFileWhole) {
  test::TempDir dir;
  const std::string path = dir.Write("sub/file", "old");
  ::chmod((dir.Path() + "sub").c_str(), 0500);
  if (::geteuid() == 0) GTEST_SKIP() << "root ignores folder permissions";
  EXPECT_FALSE(WriteFileAtomically(path, "new"));
  EXPECT_EQ(dir.Read("sub/file"), "old");
  ::chmod((dir.Path() + "sub").c_str(), 0700);
}

// A file the user may not write is refused with the system's reason and kept as it is, mode
// and bytes, although its folder would let a new file take its name.
TEST(WriteFileAtomically, ATargetTheUserMayNotWriteIsRefusedAndKept) {
  test::TempDir dir;
  const struct {
    const char* what;
    mode_t mode;
    bool anotherUsers;
  } cases[] = {{"read-only", 0444, false}, {"another user's", 0644, true}, {"another user's, private", 0600, true}};
  for (const auto& c : cases) {
    const std::string path = dir.Write(std::string(c.what) + ".ini", "the user's");
    ASSERT_EQ(::chmod(path.c_str(), c.mode), 0);
    if (c.anotherUsers && ::chown(path.c_str(), test::kAnotherUser, test::kAnotherUser) != 0) continue;
    test::BoundByFilePermissions bound;
    ASSERT_TRUE(bound.Binding());
    errno = 0;
    EXPECT_FALSE(WriteFileAtomically(path, "replaced")) << c.what;
    EXPECT_EQ(errno, EACCES) << c.what;
    struct stat st {};
    ASSERT_EQ(::stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, c.mode) << c.what;
    ASSERT_EQ(::chmod(path.c_str(), 0644), 0);
    EXPECT_EQ(dir.Read(std::string(c.what) + ".ini"), "the user's") << c.what;
  }
  EXPECT_EQ(EntriesIn(dir.Path()), static_cast<int>(std::size(cases))) << "a temporary file was left";
}

// A target that is a link, as a dotfile manager makes one, is written through: the link stays,
// the file it names takes the bytes with its mode, and the temporary file goes beside that one.
TEST(WriteFileAtomically, ALinkedTargetIsWrittenThroughAndStaysALink) {
  test::TempDir dir;
  const std::string real = dir.Write("dotfiles/Ravelo.ini", "old");
  ASSERT_EQ(::chmod(real.c_str(), 0600), 0);
  const struct {
    const char* link;
    std::string to;
    std::string named;  // the file the bytes reach
  } cases[] = {
      {"relative.ini", "dotfiles/Ravelo.ini", real},
      {"absolute.ini", real, real},
      {"chained.ini", "relative.ini", real},
      {"dangling.ini", "dotfiles/New.ini", dir.Path() + "dotfiles/New.ini"},
  };
  for (const auto& c : cases) {
    const std::string link = dir.Path() + c.link;
    ASSERT_EQ(::symlink(c.to.c_str(), link.c_str()), 0) << c.link;
    for (int write = 0; write < 2; ++write) {
      const std::string bytes = std::string(c.link) + " " + std::to_string(write);
      ASSERT_TRUE(WriteFileAtomically(link, bytes)) << c.link;
      struct stat st {};
      ASSERT_EQ(::lstat(link.c_str(), &st), 0);
      EXPECT_TRUE(S_ISLNK(st.st_mode)) << c.link << ": the link was replaced";
      std::string back;
      ASSERT_TRUE(ReadWholeFile(c.named, back));
      EXPECT_EQ(back, bytes) << c.link;
    }
  }
  struct stat st {};
  ASSERT_EQ(::stat(real.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0600u) << "the linked file's mode";
  EXPECT_EQ(EntriesIn(dir.Path()), 5) << "a temporary file was left beside the links";
  EXPECT_EQ(EntriesIn(dir.Path() + "dotfiles"), 2) << "a temporary file was left beside the linked file";

  // A link to a file the user may not write is refused; the link and the file stay.
  ASSERT_EQ(::chmod(real.c_str(), 0400), 0);
  test::BoundByFilePermissions bound;
  EXPECT_FALSE(WriteFileAtomically(dir.Path() + "relative.ini", "replaced"));
  EXPECT_EQ(errno, EACCES);
  ASSERT_EQ(::lstat((dir.Path() + "relative.ini").c_str(), &st), 0);
  EXPECT_TRUE(S_ISLNK(st.st_mode));

  // Links that go round in a loop name no file: the write is refused as the system refuses it,
  // and the links stay.
  ASSERT_EQ(::symlink("loop.ini", (dir.Path() + "loop.ini").c_str()), 0);
  ASSERT_EQ(::symlink("round.ini", (dir.Path() + "back.ini").c_str()), 0);
  ASSERT_EQ(::symlink("back.ini", (dir.Path() + "round.ini").c_str()), 0);
  for (const char* name : {"loop.ini", "back.ini"}) {
    EXPECT_FALSE(WriteFileAtomically(dir.Path() + name, "replaced")) << name;
    EXPECT_EQ(errno, ELOOP) << name;
    ASSERT_EQ(::lstat((dir.Path() + name).c_str(), &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode)) << name << ": the link was replaced";
  }
}

// In a folder of the program's own files a link is never written through, by any writer: it is
// refused with the system's reason and kept, and the file it names stays as it was.
TEST(WriteFileAtomically, ALinkInAFolderOfTheProgramsOwnFilesIsRefusedAndKept) {
  test::TempDir dir;
  const std::string victim = dir.Write("home/.profile", "umask 022\n");
  const std::string source = dir.Write("source", "catalog");
  dir.Write("own/Thumbs/keep", "");
  RefuseLinksIn(dir.Path() + "own");
  const std::function<bool(const std::string&)> writers[] = {
      [](const std::string& path) { return WriteFileAtomically(path, "catalog"); },
      [&source](const std::string& path) { return CopyFileAtomically(source, path); },
      [](const std::string& path) {
        TAtomicFileWriter writer(path);
        return writer.Write("catalog") && writer.Commit();
      },
  };
  for (const char* name : {"own/Screens.dat", "own/Thumbs/Thumb1.tmb"}) {
    const std::string link = dir.Path() + name;
    ASSERT_EQ(::symlink(victim.c_str(), link.c_str()), 0);
    for (const auto& write : writers) {
      EXPECT_FALSE(write(link)) << name;
      EXPECT_EQ(errno, ELOOP) << name;
      struct stat st {};
      ASSERT_EQ(::lstat(link.c_str(), &st), 0);
      EXPECT_TRUE(S_ISLNK(st.st_mode)) << name;
      EXPECT_EQ(dir.Read("home/.profile"), "umask 022\n") << name;
    }
  }
  // A folder of the program's planted as a link leads out of it as well: nothing is written
  // through it, over a file there or as a new one.
  ASSERT_EQ(::symlink((dir.Path() + "home").c_str(), (dir.Path() + "own/Descriptors").c_str()), 0);
  for (const char* name : {"own/Descriptors/.profile", "own/Descriptors/Desc_1.scl"})
    for (const auto& write : writers) {
      EXPECT_FALSE(write(dir.Path() + name)) << name;
      EXPECT_EQ(errno, ELOOP) << name;
    }
  EXPECT_EQ(dir.Read("home/.profile"), "umask 022\n");
  EXPECT_NE(::access((dir.Path() + "home/Desc_1.scl").c_str(), F_OK), 0) << "a file was made through the link";
  EXPECT_TRUE(WriteFileAtomically(dir.Path() + "own/Extra.dat", "metadata")) << "a plain file is written";
  ASSERT_EQ(::symlink(victim.c_str(), (dir.Path() + "home/link").c_str()), 0);
  EXPECT_TRUE(WriteFileAtomically(dir.Path() + "home/link", "written through")) << "a link elsewhere is followed";
}

TEST(WriteFileAtomically, TargetThatIsAFolderFails) {
  test::TempDir dir;
  dir.Write("folder/inside", "x");
  EXPECT_FALSE(WriteFileAtomically(dir.Path() + "folder", "data"));
  EXPECT_EQ(EntriesIn(dir.Path()), 1);
  std::string out;
  EXPECT_FALSE(ReadWholeFile(dir.Path() + "folder", out));
}

TEST(AtomicFileWriter, PiecesReplaceTheTargetOnlyOnCommit) {
  test::TempDir dir;
  const std::string path = dir.Write("file", "old");
  {
    TAtomicFileWriter writer(path);
    ASSERT_TRUE(writer.Write("half of "));
    EXPECT_EQ(dir.Read("file"), "old");
    EXPECT_EQ(EntriesIn(dir.Path()), 2);
  }  // dropped without a commit
  EXPECT_EQ(dir.Read("file"), "old");
  EXPECT_EQ(EntriesIn(dir.Path()), 1);

  TAtomicFileWriter writer(path);
  ASSERT_TRUE(writer.Write("new "));
  ASSERT_TRUE(writer.Write("contents"));
  ASSERT_TRUE(writer.Commit());
  EXPECT_EQ(dir.Read("file"), "new contents");
  EXPECT_EQ(EntriesIn(dir.Path()), 1);
  EXPECT_FALSE(writer.Write("more"));

  TAtomicFileWriter nowhere(dir.Path() + "no/such/folder");
  EXPECT_FALSE(nowhere.Write("x"));
  EXPECT_EQ(errno, ENOENT);
  EXPECT_FALSE(nowhere.Commit());
}

TEST(AtomicWriteLeftover, OnlyTheTemporaryNamesOfAnInterruptedWrite) {
  const struct {
    std::string_view name;
    bool leftover;
  } cases[] = {
      {"Capture_4.bmp.ravelo-tmp-Ab12Cd", true}, {"Ravelo.ini.ravelo-tmp-0aZ9xQ", true},
      {"s.ravelo-tmp-ZZZZZZ", true},             {".ravelo-tmp-ABCDEF", false},
      {"Capture_4.bmp.ravelo-tmp-", false},      {"Capture_4.bmp", false},
      {"x.ravelo-tmp-ABCDE", false},             {"x.ravelo-tmp-ABCDEFG", false},
      {"x.ravelo-tmp-AB-CDE", false},            {"x.RAVELO-TMP-ABCDEF", false},
      {"x.ravelo-tmp-ABCDEF.bmp", false},        {"x.ravelo-tmp-ABC\xC3\xA9" "D", false},
      // The names of earlier versions, which a user's file may have.
      {"Capture_4.bmp.tmpAb12Cd", false},        {"notes.tmpAbC123", false},
  };
  for (const auto& c : cases) EXPECT_EQ(IsAtomicWriteLeftover(c.name), c.leftover) << c.name;
}

TEST(AtomicWriteLeftover, RemovalTakesOnlyLeftoverFilesAndFollowsNoLink) {
  namespace fs = std::filesystem;
  test::TempDir dir;
  const std::string root = dir.Path() + "data/";
  const std::string outside = dir.Write("outside/kept.ravelo-tmp-ABCDEF", "not ours to judge");
  const std::vector<std::string> gone = {dir.Write("data/Capture_4.bmp.ravelo-tmp-Ab12Cd", "half"),
                                         dir.Write("data/Config/Morvanta/Ravelo.ini.ravelo-tmp-Q1w2E3", "half")};
  const std::vector<std::string> kept = {dir.Write("data/Capture_4.bmp", "whole"),
                                         dir.Write("data/Capture_4.bmp.ravelo-tmp-", "user's"),
                                         dir.Write("data/x.ravelo-tmp-ABCDEFG", "user's"),
                                         dir.Write("data/notes.tmpAbC123", "user's")};
  fs::create_directories(root + "folder.ravelo-tmp-ABCDEF");
  fs::create_symlink(outside, root + "link.ravelo-tmp-ABCDEF");
  fs::create_directory_symlink(dir.Path() + "outside", root + "linked");

  RemoveAtomicWriteLeftovers(root, false);
  EXPECT_FALSE(fs::exists(gone[0]));
  EXPECT_TRUE(fs::exists(gone[1])) << "sub-folders only when recursive";
  RemoveAtomicWriteLeftovers(root, true);
  EXPECT_FALSE(fs::exists(gone[1]));
  for (const std::string& path : kept) EXPECT_TRUE(fs::exists(path)) << path;
  EXPECT_TRUE(fs::is_directory(root + "folder.ravelo-tmp-ABCDEF"));
  EXPECT_TRUE(fs::is_symlink(root + "link.ravelo-tmp-ABCDEF"));
  EXPECT_TRUE(fs::exists(outside));
  RemoveAtomicWriteLeftovers(dir.Path() + "missing/", true);
}

// The temporary files of the files a process was writing when it was killed, wherever they
// were, go with the next start's clean-up; files still being written, by this process or by
// another one, stay, and so does every file of the user's, whatever its name.
TEST(AtomicWriteLeftover, KilledWritesAnywhereGoAtTheNextStart) {
  namespace fs = std::filesystem;
  test::TempDir dir;
  const std::string data = dir.Path() + "data/", exported = dir.Path() + "Esportazioni/";
  const std::string journal = data + "journal/";
  fs::create_directories(data);
  fs::create_directories(exported);
  const std::vector<std::string> users = {dir.Write("Esportazioni/s19.PNG.ravelo-tmp-Ab12Cd.txt", "the user's"),
                                          dir.Write("Esportazioni/notes.ravelo-tmp-Ab12Cd", "the user's, named as ours")};
  // Runs a child that sets the journal, starts writing the file and is then killed; or, with
  // a pipe, tells it has started and waits to be killed.
  const auto writeAndDie = [&](const std::string& target, int ready) {
    const pid_t child = ::fork();
    if (child == 0) {
      SetTemporaryFileJournal(journal);
      TAtomicFileWriter writer(target);
      writer.Write("half a picture");
      if (ready >= 0) {
        (void)!::write(ready, "x", 1);
        ::pause();
      }
      ::raise(SIGKILL);
    }
    return child;
  };
  const auto leftoversIn = [](const std::string& folder) {
    int n = 0;
    for (const auto& entry : fs::directory_iterator(folder)) n += IsAtomicWriteLeftover(entry.path().filename().string());
    return n;
  };
  for (const std::string& target : {exported + "s20.PNG", dir.Path() + "Other/deep/s21.PNG"}) {
    fs::create_directories(fs::path(target).parent_path());
    const pid_t child = writeAndDie(target, -1);
    ASSERT_EQ(::waitpid(child, nullptr, 0), child);
  }
  ASSERT_EQ(leftoversIn(exported), 2);  // the user's file and the killed write's
  ASSERT_EQ(leftoversIn(dir.Path() + "Other/deep/"), 1);

  // Another process still writing into the same folder, and this process too.
  int pipe[2];
  ASSERT_EQ(::pipe(pipe), 0);
  const pid_t writing = writeAndDie(exported + "s22.PNG", pipe[1]);
  char started = 0;
  ASSERT_EQ(::read(pipe[0], &started, 1), 1) << "the writing child did not start";
  SetTemporaryFileJournal(journal);
  TAtomicFileWriter mine(exported + "s23.PNG");
  ASSERT_TRUE(mine.Write("being written"));

  RemoveTemporaryLeftovers(data, {});
  EXPECT_EQ(leftoversIn(dir.Path() + "Other/deep/"), 0);
  EXPECT_EQ(leftoversIn(exported), 3) << "the two files being written and the user's stay, the killed one goes";
  for (const std::string& path : users) EXPECT_TRUE(fs::exists(path)) << path;
  EXPECT_TRUE(mine.Commit());
  EXPECT_EQ(fs::file_size(exported + "s23.PNG"), 13u);

  ::kill(writing, SIGKILL);
  ::waitpid(writing, nullptr, 0);
  ::close(pipe[0]);
  ::close(pipe[1]);
  RemoveTemporaryLeftovers(data, {});
  EXPECT_EQ(leftoversIn(exported), 1) << "the record of the file being written was kept while it stayed";
  for (const std::string& path : users) EXPECT_TRUE(fs::exists(path)) << path;
  EXPECT_EQ(EntriesIn(journal), 0) << "records outlived their files";
  SetTemporaryFileJournal("");
}

// The temporary files of earlier versions (".tmp" and six letters or digits, as a user's file
// may be named) go where a record names them or beside a file the program names, and nowhere
// else.
TEST(AtomicWriteLeftover, EarlierTemporaryNamesGoOnlyWhereTheyAreUnmistakablyOurs) {
  namespace fs = std::filesystem;
  test::TempDir dir;
  const std::string data = dir.Path() + "data/", journal = data + "journal/";
  const std::vector<std::string> gone = {dir.Write("data/Screenshots/Capture_4.bmp.tmpAb12Cd", "half"),
                                         dir.Write("data/Config/Ravelo.ini.tmpQ1w2E3", "half"),
                                         dir.Write("Esportazioni/s20.PNG.tmpZz9Yy8", "half, recorded")};
  const std::vector<std::string> kept = {dir.Write("data/Screenshots/notes.tmpAbC123", "the user's"),
                                         dir.Write("data/Templates/draft.tmpQwErTy", "the user's"),
                                         dir.Write("data/Screenshots/Capture_4.txt.tmpAb12Cd", "the user's"),
                                         dir.Write("Esportazioni/s21.PNG.tmpXx1Ww2", "the user's, not recorded")};
  fs::create_directories(journal);
  std::ofstream(journal + "Zz9Yy8") << gone[2];
  SetTemporaryFileJournal(journal);
  RemoveTemporaryLeftovers(data, {}, {data + "Screenshots/Capture_*.bmp", data + "Config/Ravelo.ini"});
  SetTemporaryFileJournal("");
  for (const std::string& path : gone) EXPECT_FALSE(fs::exists(path)) << path;
  for (const std::string& path : kept) EXPECT_TRUE(fs::exists(path)) << path;
  EXPECT_EQ(EntriesIn(journal), 0);
}

// A writer killed at any step of replacing a file leaves the old file or the new one, and the
// next start's clean-up leaves neither a temporary file nor a record.
TEST(AtomicWriteLeftover, AWriterKilledAtAnyStepLeavesTheOldFileOrTheNew) {
  test::TempDir dir;
  const std::string journal = dir.Path() + "data/journal/";
  const std::string old(100000, 'o');
  std::string fresh(300000, 'n');
  for (std::size_t i = 0; i < fresh.size(); i += 4096) fresh[i] = static_cast<char>(i / 4096);
  const std::string source = dir.Write("source", fresh), target = dir.Path() + "out/target";
  const auto copy = [&] { CopyFileAtomically(source, target); };
  // Recorded, created, a write per 64 KiB piece, flushed, renamed, finished.
  dir.Write("out/target", old);
  SetTemporaryFileJournal(journal);
  ASSERT_EQ(test::CountWriteSteps(copy), 2 + 5 + 3);
  SetTemporaryFileJournal("");
  for (int step = 0; step < 10; ++step) {
    SCOPED_TRACE("killed at step " + std::to_string(step));
    dir.Write("out/target", old);
    EXPECT_TRUE(test::RunKilledAtWriteStep(step, journal, copy));
    const std::string now = dir.Read("out/target");
    EXPECT_EQ(now, step >= 8 ? fresh : old) << "replaced before it was renamed, or not by the rename";
    SetTemporaryFileJournal(journal);
    RemoveTemporaryLeftovers("", {});
    SetTemporaryFileJournal("");
    EXPECT_EQ(EntriesIn(dir.Path() + "out/"), 1) << "a temporary file outlived the clean-up";
    EXPECT_EQ(EntriesIn(journal), 0) << "a record outlived the clean-up";
  }
}

// A copy that cannot read its source, or write its target, leaves the target as it was.
TEST(CopyFileAtomically, AFailedCopyLeavesTheTargetAsItWas) {
  test::TempDir dir;
  const std::string target = dir.Write("target", "old");
  EXPECT_FALSE(CopyFileAtomically(dir.Path() + "missing", target));
  EXPECT_EQ(errno, ENOENT);
  EXPECT_FALSE(CopyFileAtomically(dir.Path(), target)) << "a folder is no file to copy";
  EXPECT_EQ(dir.Read("target"), "old");
  EXPECT_EQ(EntriesIn(dir.Path()), 1);
  EXPECT_TRUE(CopyFileAtomically(target, target)) << "a file copied onto itself stays";
  EXPECT_EQ(dir.Read("target"), "old");
  EXPECT_TRUE(CopyFileAtomically(dir.Write("new", "new contents"), target));
  EXPECT_EQ(dir.Read("target"), "new contents");
}

// Files whose size is not known beforehand, or larger than a read, come back whole.
TEST(ReadWholeFile, FilesOfAnySize) {
  test::TempDir dir;
  std::string big(200000, 'a');
  for (std::size_t i = 0; i < big.size(); i += 7) big[i] = static_cast<char>(i % 251);
  std::string back;
  ASSERT_TRUE(ReadWholeFile(dir.Write("big", big), back));
  EXPECT_EQ(back, big);
  ASSERT_TRUE(ReadWholeFile(dir.Write("empty", ""), back));
  EXPECT_EQ(back, "");
  ASSERT_TRUE(ReadWholeFile("/proc/self/status", back));  // a size of 0 on disk
  EXPECT_EQ(back.rfind("Name:", 0), 0u);
  EXPECT_NE(back.find("\nPid:"), std::string::npos);
}

// A reader whose taker of the pieces throws closes the file all the same.
TEST(ReadFileInPieces, APieceThatThrowsLeavesNoFileOpen) {
  test::TempDir dir;
  const std::string path = dir.Write("big", std::string(200000, 'a'));
  const int before = EntriesIn("/proc/self/fd");
  for (int i = 0; i < 3; ++i) {
    int pieces = 0;
    EXPECT_THROW(ReadFileInPieces(path,
                                  [&pieces, i](std::string_view) {
                                    if (pieces++ == i) throw std::runtime_error("stopped");
                                  }),
                 std::runtime_error);
  }
  EXPECT_EQ(EntriesIn("/proc/self/fd"), before) << "a stopped read kept its file open";
  std::size_t read = 0;
  EXPECT_TRUE(ReadFileInPieces(path, [&read](std::string_view piece) { read += piece.size(); }));
  EXPECT_EQ(read, 200000u);
  EXPECT_EQ(EntriesIn("/proc/self/fd"), before);
}

TEST(WriteFileAtomically, DevicesTakeTheBytesAndOtherSpecialFilesAreRefused) {
  test::TempDir dir;
  // Device nodes of our own, so that a fault cannot replace the system's.
  const std::string full = dir.Path() + "full", null = dir.Path() + "null", fifo = dir.Path() + "fifo";
  if (::mknod(full.c_str(), S_IFCHR | 0666, ::makedev(1, 7)) != 0 ||
      ::mknod(null.c_str(), S_IFCHR | 0666, ::makedev(1, 3)) != 0)
    GTEST_SKIP() << "no device nodes can be made here";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  errno = 0;
  EXPECT_FALSE(WriteFileAtomically(full, "data"));
  EXPECT_EQ(errno, ENOSPC);
  EXPECT_TRUE(WriteFileAtomically(null, "data"));
  EXPECT_FALSE(WriteFileAtomically(fifo, "data"));  // and does not wait for a reader
  for (const std::string& node : {full, null}) {
    struct stat st {};
    ASSERT_EQ(::stat(node.c_str(), &st), 0);
    EXPECT_TRUE(S_ISCHR(st.st_mode)) << node;
  }
  EXPECT_EQ(EntriesIn(dir.Path()), 3);
}

}  // namespace
}  // namespace ravelo
