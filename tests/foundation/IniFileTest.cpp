#include "foundation/IniFile.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <functional>
#include <grp.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "tests/support/TempDir.h"

namespace ravelo {
namespace {

class IniFileTest : public ::testing::Test {
 protected:
  std::string Make(const std::string& bytes) { return dir_.Write("test.ini", bytes); }
  std::string Contents() const { return dir_.Read("test.ini"); }
  test::TempDir dir_;
};

TEST_F(IniFileTest, ReadsTheWayTheProfileFunctionsDo) {
  const TIniFile ini(Make(
      "[Main]\r\n"
      "Name = Ravelo \r\n"
      "quoted=\"  kept blanks  \"\r\n"
      "single='x'\r\n"
      "unbalanced=\"abc\r\n"
      "name=second occurrence\r\n"
      "; comment=ignored\r\n"
      "[main]\r\n"
      "Other=from duplicate section\r\n"
      "[Unix]\n"
      "Lf=line feed only\n"));
  struct Case {
    const char* section;
    const char* key;
    const char* value;
  } cases[] = {
      {"MAIN", "NAME", "Ravelo"},              // names without case, value trimmed
      {"Main", "quoted", "  kept blanks  "},   // one pair of quotes removed
      {"Main", "single", "x"},
      {"Main", "unbalanced", "\"abc"},
      {"main", "Other", "<default>"},          // first section of a name wins
      {"Main", "; comment", "<default>"},
      {"Unix", "Lf", "line feed only"},
      {"Missing", "Name", "<default>"},
  };
  for (const auto& c : cases) EXPECT_EQ(ini.ReadString(c.section, c.key, "<default>"), c.value) << c.key;
  EXPECT_EQ(ini.ReadSections().Texts(), (std::vector<std::string>{"Main", "main", "Unix"}));
  EXPECT_EQ(ini.ReadSection("Main").Texts(), (std::vector<std::string>{"Name", "quoted", "single", "unbalanced", "name"}));
}

// Cut as the profile functions cut them, at a character: "\xE8" is one byte of the file and
// two of the text read. Whole when asked.
TEST_F(IniFileTest, LongValuesAreCut) {
  const TIniFile ini(Make("[S]\r\nK=" + std::string(3000, 'v') + "\r\nE=" + std::string(3000, '\xE8') + "\r\n"));
  EXPECT_EQ(ini.ReadString("S", "K", ""), std::string(2047, 'v'));
  EXPECT_EQ(ini.ReadWholeString("S", "K"), std::string(3000, 'v'));
  EXPECT_EQ(ini.ReadWholeString("S", "Missing"), std::nullopt);
  EXPECT_EQ(ini.ReadSectionValues("S")[0], "K=" + std::string(2047, 'v'));
  EXPECT_EQ(ini.ReadSectionWholeValues("S")[0], "K=" + std::string(3000, 'v'));
  std::string accented;
  for (int i = 0; i < 2047; ++i) accented += "\xC3\xA8";
  EXPECT_EQ(ini.ReadString("S", "E", ""), accented);
}

TEST_F(IniFileTest, WritesKeepOrderAndReplaceTheFirstMatch) {
  TIniFile ini(Make("; header\r\n[A]\r\nx=1\r\nX=2\r\n\r\n[B]\r\ny=3\r\n"));
  ASSERT_TRUE(ini.WriteString("a", "X", "10"));
  ASSERT_TRUE(ini.WriteString("A", "z", "new"));
  ASSERT_TRUE(ini.WriteString("C", "w", "4"));
  EXPECT_EQ(Contents(),
            "; header\r\n[A]\r\nX=10\r\nX=2\r\nz=new\r\n\r\n[B]\r\ny=3\r\n\r\n[C]\r\nw=4\r\n");
  ASSERT_TRUE(ini.DeleteKey("A", "x"));
  ASSERT_TRUE(ini.EraseSection("b"));
  EXPECT_EQ(Contents(), "; header\r\n[A]\r\nX=2\r\nz=new\r\n\r\n[C]\r\nw=4\r\n");
}

TEST_F(IniFileTest, NewFileIsPrivateAndStoredAsWindows1252) {
  TIniFile ini(dir_.Path() + "new.ini");
  EXPECT_EQ(ini.ReadString("S", "K", "d"), "d");
  ASSERT_TRUE(ini.WriteString("S", "K", "caf\xC3\xA9 \xC2\xA7"));  // "café §" in UTF-8
  EXPECT_EQ(dir_.Read("new.ini"), "[S]\r\nK=caf\xE9 \xA7\r\n");
  EXPECT_EQ(ini.ReadString("s", "k", ""), "caf\xC3\xA9 \xC2\xA7");
  struct stat st {};
  ASSERT_EQ(::stat(ini.FileName().c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
}

TEST_F(IniFileTest, TextsOutsideWindows1252RoundTripAndOtherFilesStayAsTheyWere) {
  // A schema-like file: sections of objects with their properties.
  const std::string windows = "[Oggetto1]\r\nTipo=Freccia\r\nTesto=caf\xE9 \xA7 fine\r\n\r\n[Oggetto2]\r\nTipo=Testo\r\n";
  TIniFile ini(Make(windows));
  ASSERT_TRUE(ini.WriteString("Oggetto1", "Tipo", "Freccia"));
  EXPECT_EQ(Contents(), windows);

  for (const std::string path : {"/home/\xD0\x98\xD0\xB2\xD0\xB0\xD0\xBD/\xD0\xA1\xD0\xBD\xD0\xB8\xD0\xBC\xD0\xBA\xD0\xB8/",
                                 "/home/\xE5\xB1\xB1\xE7\x94\xB0/\xE5\x9B\xBE\xE7\x89\x87/"}) {
    ASSERT_TRUE(ini.WriteString("Oggetto2", "Immagine", path));
    EXPECT_EQ(Contents().substr(0, 3), "\xEF\xBB\xBF") << path;
    const TIniFile reread(dir_.Path() + "test.ini");
    EXPECT_EQ(reread.ReadString("Oggetto2", "Immagine", ""), path);
    EXPECT_EQ(reread.ReadString("Oggetto1", "Testo", ""), "caf\xC3\xA9 \xC2\xA7 fine");
    EXPECT_EQ(reread.ReadSections().Texts(), (std::vector<std::string>{"Oggetto1", "Oggetto2"}));
  }
  // Read behind its mark now, the file keeps it, as a file saved so by an editor does.
  ASSERT_TRUE(ini.DeleteKey("Oggetto2", "Immagine"));
  EXPECT_EQ(Contents(), "\xEF\xBB\xBF[Oggetto1]\r\nTipo=Freccia\r\nTesto=caf\xC3\xA9 \xC2\xA7 fine\r\n\r\n[Oggetto2]\r\nTipo=Testo\r\n");
}

// A file edited by hand in UTF-8, without the byte-order mark, is read as UTF-8 and written back
// byte for byte as it was, its line ends included, apart from the key changed.
TEST_F(IniFileTest, AHandEditedUtf8FileIsReadAndWrittenBackAsItWas) {
  const std::string utf8 = "; a mano\n[Utente]\nNome=niccol\xC3\xB2\nCitta = Forl\xC3\xAC\n\n[Altro]\nx=1\n";
  const struct {
    const char* bytes;
    const char* section;
    const char* key;
    const char* value;
    const char* after;
  } cases[] = {
      {"", "Altro", "x", "2", "; a mano\n[Utente]\nNome=niccol\xC3\xB2\nCitta = Forl\xC3\xAC\n\n[Altro]\nx=2\n"},
      {"", "Utente", "Nome", "Niccol\xC3\xB2 \xD0\x98", "; a mano\n[Utente]\nNome=Niccol\xC3\xB2 \xD0\x98\nCitta = Forl\xC3\xAC\n\n[Altro]\nx=1\n"},
      {"", "Nuova", "k", "caf\xC3\xA9", "; a mano\n[Utente]\nNome=niccol\xC3\xB2\nCitta = Forl\xC3\xAC\n\n[Altro]\nx=1\n\n[Nuova]\nk=caf\xC3\xA9\n"},
      {"[U]\r\nN=\xC3\xA8\r\ny=1", "U", "y", "2", "[U]\r\nN=\xC3\xA8\r\ny=2"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.section) + "." + c.key);
    TIniFile ini(Make(*c.bytes ? c.bytes : utf8));
    if (!*c.bytes) {
      EXPECT_EQ(ini.ReadString("Utente", "Nome", ""), "niccol\xC3\xB2");
      EXPECT_EQ(ini.ReadString("Utente", "Citta", ""), "Forl\xC3\xAC");
    }
    ASSERT_TRUE(ini.WriteString(c.section, c.key, c.value));
    EXPECT_EQ(Contents(), c.after);
    EXPECT_EQ(ini.ReadString(c.section, c.key, ""), c.value);
  }
  Make(utf8);
  TMemIniFile held(dir_.Path() + "test.ini");
  EXPECT_EQ(held.ReadString("Utente", "Nome", ""), "niccol\xC3\xB2");
  held.WriteString("Altro", "x", "2");
  ASSERT_TRUE(held.UpdateFile());
  EXPECT_EQ(Contents(), cases[0].after);
}

// The bytes of an ASCII or Latin-1 text as UTF-16, little- or big-endian, behind its mark.
std::string Utf16(std::u16string_view text, bool big) {
  std::string bytes = big ? "\xFE\xFF" : "\xFF\xFE";
  for (char16_t unit : text) {
    const char high = static_cast<char>(unit >> 8), low = static_cast<char>(unit & 0xFF);
    bytes += big ? high : low;
    bytes += big ? low : high;
  }
  return bytes;
}

// A file that Windows editors saved as UTF-16 or UTF-8 behind a byte-order mark is read, and
// written back in the same encoding behind the same mark.
TEST_F(IniFileTest, AFileBehindAMarkIsWrittenBackInItsEncoding) {
  const std::u16string before = u"[Mail]\r\nNome=niccol\u00F2\r\n", after = u"[Mail]\r\nNome=niccol\u00F2\r\nServer=smtp.example\r\n";
  const struct {
    const char* what;
    std::string bytes, written;
  } cases[] = {
      {"UTF-16 little-endian", Utf16(before, false), Utf16(after, false)},
      {"UTF-16 big-endian", Utf16(before, true), Utf16(after, true)},
      {"UTF-8 with a mark", "\xEF\xBB\xBF[Mail]\r\nNome=niccol\xC3\xB2\r\n",
       "\xEF\xBB\xBF[Mail]\r\nNome=niccol\xC3\xB2\r\nServer=smtp.example\r\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TIniFile ini(Make(c.bytes));
    EXPECT_EQ(ini.ReadError(), 0);
    EXPECT_EQ(ini.ReadString("Mail", "Nome", ""), "niccol\xC3\xB2");
    ASSERT_TRUE(ini.WriteString("Mail", "Server", "smtp.example"));
    EXPECT_EQ(Contents(), c.written);
    Make(c.bytes);
    TMemIniFile held(dir_.Path() + "test.ini");
    held.WriteString("Mail", "Server", "smtp.example");
    ASSERT_TRUE(held.UpdateFile());
    EXPECT_EQ(Contents(), c.written);
  }
}

// A file in an encoding the program cannot read is never written over.
TEST_F(IniFileTest, AFileInAnEncodingTheProgramCannotReadIsLeftAsItIs) {
  for (const std::string& bytes : {std::string("\xFF\xFE\0\0[\0\0\0", 8), std::string("[\0M\0]\0", 6),
                                  std::string("\xFF\xFE[\0M", 5), std::string("\xFF\xFE\x00\xDC", 4)}) {
    TIniFile ini(Make(bytes));
    EXPECT_EQ(ini.ReadError(), EILSEQ);
    EXPECT_FALSE(ini.WriteString("Mail", "Server", "smtp.example"));
    EXPECT_EQ(Contents(), bytes);
  }
}

TEST_F(IniFileTest, NumbersAndFlags) {
  TIniFile ini(Make("[S]\r\nhex=$10\r\nbad=12a\r\nbool=0\r\n"));
  EXPECT_EQ(ini.ReadInteger("S", "hex", 0), 16);
  EXPECT_EQ(ini.ReadInteger("S", "bad", -1), -1);
  EXPECT_FALSE(ini.ReadBool("S", "bool", true));
  EXPECT_TRUE(ini.ReadBool("S", "missing", true));
  ASSERT_TRUE(ini.WriteInteger("S", "n", -5));
  EXPECT_EQ(ini.ReadInteger("S", "n", 0), -5);
}

TEST_F(IniFileTest, FailedWriteIsReportedAndLeavesTheFile) {
  TIniFile ini(dir_.Path() + "no-such-folder/x.ini");
  EXPECT_FALSE(ini.WriteString("S", "K", "v"));
}

// Runs check in a child process as a user other than the file's owner, as the program of a user
// whose settings file root made (0600) runs; true when check returned true there.
bool AsAnotherUser(const std::function<bool()>& check) {
  const pid_t child = ::fork();
  if (child == 0) {
    constexpr uid_t kNobody = 65534;
    if (::geteuid() == 0 && (::setgroups(0, nullptr) != 0 || ::setresgid(kNobody, kNobody, kNobody) != 0 ||
                             ::setresuid(kNobody, kNobody, kNobody) != 0))
      ::_exit(2);
    ::_exit(check() ? 0 : 1);
  }
  int status = 0;
  return child > 0 && ::waitpid(child, &status, 0) == child && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// A settings file that exists but cannot be read reads as empty, and no write replaces it: the
// user's values in it are kept byte for byte, whatever the folder allows.
TEST_F(IniFileTest, AFileThatCannotBeReadIsNeverWrittenOver) {
  const std::string bytes = "[Interfaccia]\r\nLingua=English\r\n[EMail]\r\nMittente=anna@prova.it\r\n";
  const std::string file = Make(bytes);
  ASSERT_EQ(::chmod(file.c_str(), ::geteuid() == 0 ? 0600 : 0), 0);
  ASSERT_EQ(::chmod(dir_.Path().c_str(), 0777), 0);  // a folder the writer may write into
  EXPECT_TRUE(AsAnotherUser([&] {
    TIniFile ini(file);
    TMemIniFile held(file);
    held.WriteString("FormRaveloMain", "Left", "10");
    const bool refused = !ini.WriteString("FormRaveloMain", "Left", "10") && errno == EACCES &&
                         !ini.DeleteKey("EMail", "Mittente") && !ini.EraseSection("EMail") && !held.UpdateFile() &&
                         errno == EACCES;
    return ini.ReadError() == EACCES && ini.ReadString("Interfaccia", "Lingua", "Italiano") == "Italiano" && refused;
  })) << "read or written as another user";
  EXPECT_EQ(Contents(), bytes);
  EXPECT_EQ(TIniFile(file).ReadError(), 0);
  EXPECT_EQ(TIniFile(dir_.Path() + "missing.ini").ReadError(), 0) << "a file not made yet is no error";
}

// The file is read once, when the object is made, and written once, by UpdateFile, only when a
// write changed it; what else the file holds stays as it was.
TEST_F(IniFileTest, AFileHeldInMemoryIsReadOnceAndWrittenOnceWhenChanged) {
  const std::string junk(200000, 'j');
  const std::string file = Make("[Damaged]\r\n" + junk + "\r\n[Quembi]\r\nLeft=10\r\nTop=20\r\n");
  TMemIniFile ini(file);
  std::remove(file.c_str());
  EXPECT_EQ(ini.ReadString("quembi", "LEFT", ""), "10");
  ini.WriteString("Quembi", "Left", "10");
  ASSERT_TRUE(ini.UpdateFile());
  EXPECT_FALSE(std::filesystem::exists(file)) << "written without a change";
  ini.WriteString("Quembi", "Top", "30");
  ini.WriteString("Quembi", "Width", "640");
  ASSERT_TRUE(ini.UpdateFile());
  EXPECT_EQ(Contents(), "[Damaged]\r\n" + junk + "\r\n[Quembi]\r\nLeft=10\r\nTop=30\r\nWidth=640\r\n");
  TMemIniFile broken(dir_.Path() + "no-such-folder/x.ini");
  broken.WriteString("S", "K", "v");
  EXPECT_FALSE(broken.UpdateFile());
}

}  // namespace
}  // namespace ravelo
