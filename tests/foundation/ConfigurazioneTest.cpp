/*
 * Runs a settings store in ini mode against real files in a temporary folder and compares its
 * answers with the bytes on disk. A read looks first at the stored text, then at the template's
 * default, then at the caller's, and distinct values tell which one answered. Writes go to the ini
 * file, enciphered ones with the help of a random file, while backup and restore carry the stored
 * texts to Settings.bkp and back. Several tests replace these files under a living store, so its
 * answers must follow the disk.
 */
#include "foundation/Configurazione.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include "foundation/SimpleCrypt.h"
#include "foundation/Support/Supportfiles.h"
#include "tests/support/TempDir.h"

namespace ravelo {
namespace {

// Keys such as Intero, with a default, and InteroVuoto, without one, let a test tell the
// template's default from the caller's. Changing a default here changes expected values below, and
// another section or another key in Altro changes the counts and lists that FieldTypesAndWidths
// expects.
constexpr const char* kTemplate =
    "[Sezione]\r\n"
    "Testo=FieldType=STRING,DefaultValue=Sleep\r\n"
    "TestoVuoto=FieldType=STRING\r\n"
    "Flag=FieldType=BOOL,DefaultValue=True\r\n"
    "FlagVuoto=FieldType=Boolean\r\n"
    "Intero=FieldType=INT,DefaultValue=200,FieldWidth=60\r\n"
    "InteroVuoto=FieldType=integer\r\n"
    "InteroStorto=FieldType=INT,DefaultValue=abc\r\n"
    "Reale=FieldType=FLOAT,DefaultValue=2.5\r\n"
    "RealeVuoto=FieldType=DOUBLE\r\n"
    "Password=FieldType=CRYPTEDSTRING,FieldWidth=abc\r\n"
    "Tasto=FieldType=STRING \"DefaultValue=Ctrl + F8\"\r\n"
    "TastoNudo=FieldType=STRING,DefaultValue=Ctrl + F8\r\n"
    "Colore=FieldType=COLOR,DefaultValue=255\r\n"
    "Data=FieldType=DATE\r\n"
    "Cartella=FieldType=DIRECTORY\r\n"
    "\r\n"
    "[Altro]\r\n"
    "Ora=FieldType=Time\r\n"
    "Colour=FieldType=COLOUR\r\n";

class ConfigurazioneTest : public ::testing::Test {
 protected:
  // Write returns the path of the file it makes, so the random file and the template are on disk
  // before the store is built. The ini file is left to the tests.
  ConfigurazioneTest()
      : config_(dir_.Path() + "Config/", "Morvanta/Ravelo", TConfigurazione::kModeIni,
                dir_.Write("Support.dat", std::string(5000, 'r')), dir_.Write("Settings.tpl", kTemplate)) {}

  // Replaces the whole ini file, so keys stored by an earlier call are gone. Each line passed in
  // has to bring its own line end.
  void Store(const std::string& lines) { dir_.Write("Config/Morvanta/Ravelo.ini", "[Sezione]\r\n" + lines); }

  // Must stay declared before config_: members are built in declaration order, and the arguments
  // for config_ already call dir_.
  test::TempDir dir_;
  TConfigurazione config_;
};

TEST_F(ConfigurazioneTest, FileLivesBelowTheFolderUnderItsName) {
  // The folder part of the name goes into the file's path but not into GetConfigFolder, which is
  // why the backup is found in Config/ and not beside the ini file.
  EXPECT_EQ(config_.GetIniFileName(), dir_.Path() + "Config/Morvanta/Ravelo.ini");
  EXPECT_EQ(config_.GetConfigFolder(), dir_.Path() + "Config/");
  EXPECT_EQ(config_.GetRegistryKey(), "");
}

TEST_F(ConfigurazioneTest, ReadOnlyStoreReadsButCreatesAndWritesNothing) {
  const std::string folder = dir_.Path() + "Shared/";
  auto shared = TConfigurazione::OpenReadOnly(folder, "Morvanta/Ravelo");
  // Checked before the file is made below, since dir_.Write would create the folder itself.
  EXPECT_FALSE(DirectoryExists(folder));
  EXPECT_EQ(shared->ReadString("Avvio", "UserDir", "<UserAppData>"), "<UserAppData>");
  dir_.Write("Shared/Morvanta/Ravelo.ini", "[Avvio]\r\nUserDir=/srv/Data/\r\n");
  // The same object now finds the value, so a missing file at opening does not fix its answers.
  EXPECT_EQ(shared->ReadString("Avvio", "UserDir", "<UserAppData>"), "/srv/Data/");
  EXPECT_FALSE(shared->WriteString("Avvio", "UserDir", "<AppDir>"));
  EXPECT_FALSE(shared->BackupSettings());
  EXPECT_FALSE(shared->RestoreSettings());
  EXPECT_EQ(dir_.Read("Shared/Morvanta/Ravelo.ini"), "[Avvio]\r\nUserDir=/srv/Data/\r\n");
  EXPECT_FALSE(FileExists(shared->BackupFileName()));
}

TEST_F(ConfigurazioneTest, ReadsFallBackToTheTemplateThenToTheCaller) {
  Store(
      "Testo=stored\r\nTestoVuoto=\r\n"
      "Flag=yes\r\nFlagVuoto=true\r\n"
      "Intero=969696\r\nInteroVuoto=abc\r\nInteroStorto=\r\n"
      "Reale=abc\r\nRealeVuoto=1,5\r\n");
  // The caller's default differs from the template's in these rows, so a wrong fallback shows.
  // Tasto and TastoNudo declare the same text and differ only in the quotes around the item.
  struct StringCase {
    const char* key;
    const char* def;
    const char* expected;
  } strings[] = {
      {"Testo", "Delay", "stored"},       // stored value
      {"TestoVuoto", "Delay", "Delay"},   // stored empty, no template default: the caller's
      {"Tasto", "x", "Ctrl + F8"},        // a quoted item keeps its blanks
      {"TastoNudo", "x", "Ctrl"},         // an unquoted blank ends the item
      {"Mancante", "Delay", "Delay"},     // no declaration at all
  };
  for (const auto& c : strings) EXPECT_EQ(config_.ReadString("Sezione", c.key, c.def), c.expected) << c.key;
  // Neither the other case of the section's name nor a key unknown to the template is an error;
  // the caller's default comes back.
  EXPECT_EQ(config_.ReadString("sezione", "Nuovo", "Delay"), "Delay");
  EXPECT_EQ(config_.ReadString("Sezione", "Cartella", ""), "");

  // Template and caller both say true here, so false can only come from the stored text.
  EXPECT_FALSE(config_.ReadBool("Sezione", "Flag", true));       // "yes" is stored and is not TRUE
  EXPECT_TRUE(config_.ReadBool("Sezione", "FlagVuoto", false));  // "true" without case
  EXPECT_TRUE(config_.ReadBool("Sezione", "Assente", true));

  struct IntCase {
    const char* key;
    int expected;
  } ints[] = {
      {"Intero", 200},        // 969696 counts as not stored: the template's 200
      {"InteroVuoto", 7},     // "abc" counts as not stored, no template default
      {"InteroStorto", 7},    // the template's default is not a number: the caller's
      {"Colore", 255},        // not stored: the template's
  };
  // The caller's 7 is no default in the template, so a 7 means that both the stored text and the
  // template gave no number.
  for (const auto& c : ints) EXPECT_EQ(config_.ReadInteger("Sezione", c.key, 7), c.expected) << c.key;

  EXPECT_DOUBLE_EQ(config_.ReadFloat("Sezione", "Reale", 9), 9);      // stored "abc": caller, not template
  EXPECT_DOUBLE_EQ(config_.ReadFloat("Sezione", "RealeVuoto", 9), 1.5);  // "," read as the separator
  // An empty stored number counts as not stored and gives the template's 2.5, unlike the
  // unreadable "abc" above, which went straight to the caller's 9. RealeVuoto vanished with the
  // old file, so it gives 9 too.
  Store("Reale=\r\n");
  EXPECT_DOUBLE_EQ(config_.ReadFloat("Sezione", "Reale", 9), 2.5);
  EXPECT_DOUBLE_EQ(config_.ReadFloat("Sezione", "RealeVuoto", 9), 9);
}

TEST_F(ConfigurazioneTest, BoolsReadTrueOnlyForTrue) {
  for (const auto& [text, expected] : std::vector<std::pair<std::string, bool>>{
           {"true", true}, {"TRUE", true}, {"True", true}, {"yes", false}, {"1", false}, {"False", false}}) {
    Store("FlagVuoto=" + text + "\r\n");
    // The default is the opposite of the expected value. A text treated as not stored would return
    // it, since FlagVuoto has no template default, and fail the check.
    EXPECT_EQ(config_.ReadBool("Sezione", "FlagVuoto", !expected), expected) << text;
  }
}

TEST_F(ConfigurazioneTest, WritesStoreTheirForms) {
  ASSERT_TRUE(config_.WriteBool("S", "b", true));
  ASSERT_TRUE(config_.WriteInteger("S", "i", -12));
  ASSERT_TRUE(config_.WriteFloat("S", "f", 1.25));
  // 0.1 has no exact binary form, unlike 1.25. It must be stored in its short form and still read
  // back as the same number.
  ASSERT_TRUE(config_.WriteFloat("S", "g", 0.1));
  ASSERT_TRUE(config_.WriteString("S", "s", "testo"));
  // Comparing the whole file also fixes the order: new keys follow the earlier ones in their
  // section. S is not in the template, so writing needs no declaration.
  EXPECT_EQ(dir_.Read("Config/Morvanta/Ravelo.ini"), "[S]\r\nb=True\r\ni=-12\r\nf=1.25\r\ng=0.1\r\ns=testo\r\n");
  EXPECT_DOUBLE_EQ(config_.ReadFloat("S", "g", 0), 0.1);
}

TEST_F(ConfigurazioneTest, FoldersOutsideWindows1252SurviveWriteBackupAndRestore) {
  // One path is in Cyrillic and one in Chinese characters, both given as UTF-8 bytes.
  for (const std::string folder : {"/home/\xD0\x98\xD0\xB2\xD0\xB0\xD0\xBD/\xD0\xA1\xD0\xBD\xD0\xB8\xD0\xBC\xD0\xBA\xD0\xB8/",
                                   "/home/\xE5\xB1\xB1\xE7\x94\xB0/\xE5\x9B\xBE\xE7\x89\x87/"}) {
    ASSERT_TRUE(config_.WriteString("Sezione", "Cartella", folder));
    EXPECT_EQ(config_.ReadString("Sezione", "Cartella", ""), folder);
    ASSERT_TRUE(config_.BackupSettings());
    // These three bytes are the UTF-8 byte-order mark, which tells a reader not to take the backup
    // for Windows-1252.
    EXPECT_EQ(dir_.Read("Config/Settings.bkp").substr(0, 3), "\xEF\xBB\xBF");
    // Changes the value after the backup, so that a restore that did nothing would fail the next
    // check.
    ASSERT_TRUE(config_.WriteString("Sezione", "Cartella", "/altro/"));
    ASSERT_TRUE(config_.RestoreSettings());
    EXPECT_EQ(config_.StoredText("Sezione", "Cartella"), folder);
  }
}

// A folder in the file's place stops the write for root as well, whom permission bits would not
// hold back.
TEST_F(ConfigurazioneTest, FailedWriteReturnsFalse) {
  ::mkdir((dir_.Path() + "Config/Morvanta/Ravelo.ini").c_str(), 0700);  // a folder where the file should be
  EXPECT_FALSE(config_.WriteString("S", "k", "v"));
  EXPECT_FALSE(config_.WriteInteger("S", "k", 1));
}

// A value longer than the store reads back whole would only come back cut, as another value
// (a folder cut in the middle of a name): it counts as not stored, and is not written.
TEST_F(ConfigurazioneTest, ValuesLongerThanTheStoreTakesCountAsNotStored) {
  // The longest value that still reads back whole; one character more and it counts as not stored.
  const std::string longest(TIniFile::kMaxValueLength, 'x');
  // Cartella sits exactly on the limit and TestoVuoto one character above it. The others are far
  // longer, and each has a template default to fall back on.
  Store("Testo=" + std::string(3000, 'x') + "\r\nTestoVuoto=" + longest + "x\r\nIntero=" + std::string(2100, '7') +
        "\r\nFlag=False" + std::string(2100, 'e') + "\r\nCartella=" + longest + "\r\n");
  EXPECT_EQ(config_.ReadString("Sezione", "Testo", "Delay"), "Sleep");  // the template's default
  EXPECT_EQ(config_.ReadString("Sezione", "TestoVuoto", "caller"), "caller");
  EXPECT_EQ(config_.ReadInteger("Sezione", "Intero", 1), 200);
  // The stored text is not TRUE and would read as false, so true shows that the template answered.
  EXPECT_TRUE(config_.ReadBool("Sezione", "Flag", false));
  EXPECT_EQ(config_.ReadString("Sezione", "Cartella", ""), longest);
  EXPECT_EQ(config_.StoredText("Sezione", "Testo"), std::nullopt);

  // Characters, not bytes: "è" takes two bytes of UTF-8 and one byte of the file.
  const std::string accented = [] {
    std::string text;
    for (std::size_t i = 0; i < TIniFile::kMaxValueLength; ++i) text += "\xC3\xA8";
    return text;
  }();
  ASSERT_TRUE(config_.WriteString("Sezione", "TestoVuoto", accented));
  EXPECT_EQ(config_.ReadString("Sezione", "TestoVuoto", ""), accented);
  // One character above the limit. The write must fail before it touches the file, as the next
  // check shows.
  EXPECT_FALSE(config_.WriteString("Sezione", "TestoVuoto", accented + "a"));
  EXPECT_EQ(config_.ReadString("Sezione", "TestoVuoto", ""), accented) << "the refused write changed the value";
}

TEST_F(ConfigurazioneTest, EncipheredValues) {
  ASSERT_TRUE(config_.WriteCrypted("Sezione", "Password", "secret12"));
  const auto stored = config_.StoredText("Sezione", "Password");
  ASSERT_TRUE(stored);
  // Eight characters become 32 letters, four for each character; this ratio decides the longest
  // password accepted below.
  EXPECT_EQ(stored->size(), 32u);
  // Sixteen letters are used and nothing else, so the stored text has no blanks or quotes that an
  // ini read would strip.
  EXPECT_EQ(stored->find_first_not_of("abcdefghijklmnop"), std::string::npos);
  EXPECT_EQ(config_.ReadCrypted("Sezione", "Password", ""), "secret12");
  EXPECT_EQ(config_.ReadCrypted("Sezione", "Assente", ""), "");

  // Another random file: the value no longer deciphers to its text.
  dir_.Write("Support.dat", std::string(5000, 's'));
  // The random file changed under the same store, so it takes part in each reading and must be
  // kept along with the settings. What comes out instead is not fixed, only that it differs.
  EXPECT_NE(config_.ReadCrypted("Sezione", "Password", ""), "secret12");

  // A damaged value or a missing random file: no password.
  Store("Password=abcz\r\n");
  // The z lies outside the letters a to p, so the value cannot be deciphered and the caller's
  // default comes back.
  EXPECT_EQ(config_.ReadCrypted("Sezione", "Password", ""), "");
  ::unlink((dir_.Path() + "Support.dat").c_str());
  EXPECT_EQ(config_.ReadCrypted("Sezione", "Password", ""), "");
  // Without the random file the write is refused; the password is not stored in clear instead.
  EXPECT_FALSE(config_.WriteCrypted("Sezione", "Password", "x"));

  // A value whose enciphered text would be cut when read back is refused.
  dir_.Write("Support.dat", "seed");
  // At four letters a character, 511 characters take 2044 letters and still read back whole, while
  // 512 would take 2048, above the 2047 that an ini read returns.
  EXPECT_TRUE(config_.WriteCrypted("Sezione", "Password", std::string(511, 'p')));
  EXPECT_EQ(config_.ReadCrypted("Sezione", "Password", ""), std::string(511, 'p'));
  EXPECT_FALSE(config_.WriteCrypted("Sezione", "Password", std::string(512, 'p')));
}

TEST(GetAttribute, FirstItemOfTheNameWithoutCase) {
  // Items end at a comma, and the name ends at the first equals sign, so "a=b" keeps its second
  // one.
  EXPECT_EQ(TConfigurazione::GetAttribute("FieldType=INT,defaultvalue=a=b,DefaultValue=c", "DefaultValue"), "a=b");
  EXPECT_EQ(TConfigurazione::GetAttribute("FieldType=INT", "FileExt"), "");
  // An item without an equals sign has no value, and gives the same empty text as a missing item.
  EXPECT_EQ(TConfigurazione::GetAttribute("FileExt", "FileExt"), "");
}

TEST_F(ConfigurazioneTest, FieldTypesAndWidths) {
  struct Case {
    const char* section;
    const char* key;
    SettingFieldType type;
  } cases[] = {
      {"Sezione", "Testo", SettingFieldType::String},         {"Sezione", "FlagVuoto", SettingFieldType::Bool},
      {"Sezione", "InteroVuoto", SettingFieldType::Int},      {"Sezione", "RealeVuoto", SettingFieldType::Float},
      {"Sezione", "Password", SettingFieldType::CryptedString}, {"Sezione", "Colore", SettingFieldType::Color},
      {"SEZIONE", "data", SettingFieldType::Date},            {"Altro", "Ora", SettingFieldType::Time},
      {"Altro", "Colour", SettingFieldType::None},            {"Altro", "Mancante", SettingFieldType::None},
  };
  // Section, key and type names match in any case, as in SEZIONE, data and Boolean. An unknown
  // type such as COLOUR gives None, just as an undeclared key does.
  for (const auto& c : cases) EXPECT_EQ(config_.GetFieldType(c.section, c.key), c.type) << c.key;
  EXPECT_EQ(config_.GetFieldWidth("Sezione", "Intero"), 60);
  // A width that is not a number gives -1, the same as no width at all.
  EXPECT_EQ(config_.GetFieldWidth("Sezione", "Password"), -1);
  EXPECT_EQ(config_.GetFieldWidth("Sezione", "Testo"), -1);
  EXPECT_EQ(config_.GetSectionCount(), 2);
  EXPECT_EQ(config_.GetSectionName(1), "Altro");
  // Indexes start at 0, so with two sections 2 is the first bad one. A bad index throws, while an
  // unknown name gives -1.
  EXPECT_THROW(config_.GetSectionName(2), std::out_of_range);
  EXPECT_EQ(config_.GetSectionIndex("altro"), 1);
  EXPECT_EQ(config_.GetSectionIndex("Nessuna"), -1);
  EXPECT_EQ(config_.GetSectionKeys("Altro").Texts(), (std::vector<std::string>{"Ora", "Colour"}));
  EXPECT_EQ(config_.GetKeyCaption("Altro", "Ora"), "Altro.Ora");
}

TEST(ConfigurazioneWithoutTemplate, KnowsNoTypesAndBacksUpNothing) {
  test::TempDir dir;
  TConfigurazione config(dir.Path(), "Ravelo", TConfigurazione::kModeIni, "", dir.Path() + "missing.tpl");
  EXPECT_FALSE(config.HasTemplate());
  EXPECT_EQ(config.GetFieldType("Sezione", "Testo"), SettingFieldType::None);
  EXPECT_EQ(config.GetFieldWidth("Sezione", "Testo"), -1);
  EXPECT_EQ(config.GetSectionCount(), 0);
  EXPECT_TRUE(config.GetSectionKeys("Sezione").Empty());
  // With no template, backup and restore report success though they make no file, so true does not
  // prove that a backup exists.
  EXPECT_TRUE(config.BackupSettings());
  EXPECT_TRUE(config.RestoreSettings());
  EXPECT_FALSE(FileExists(dir.Path() + "Settings.bkp"));
  EXPECT_EQ(config.ReadInteger("S", "k", 3), 3);
}

TEST_F(ConfigurazioneTest, RestoreBringsBackEveryKeyExactly) {
  ASSERT_TRUE(config_.WriteCrypted("Sezione", "Password", "secret12"));
  // The enciphered password is read while the argument is being built, before Store replaces the
  // file that holds it. The quotes keep the blanks around "padded".
  Store("Testo=\"  padded  \"\r\nTestoVuoto=\r\nIntero=5\r\nCartella=/a/b\r\nPassword=" +
        *config_.StoredText("Sezione", "Password") + "\r\nNonDichiarato=keep\r\n");
  ASSERT_TRUE(config_.BackupSettings());

  struct stat st {};
  ASSERT_EQ(::stat(config_.BackupFileName().c_str(), &st), 0);
  // Only the owner may read or write the backup, since it holds the user's settings.
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  EXPECT_EQ(dir_.Read("Config/Settings.bkp").find("secret12"), std::string::npos);

  ASSERT_TRUE(config_.WriteString("Sezione", "Testo", "changed"));
  ASSERT_TRUE(config_.WriteString("Sezione", "TestoVuoto", "typed"));
  // Flag and Ora have no stored value at backup time, so the restore has to remove them, not just
  // write old values back.
  ASSERT_TRUE(config_.WriteInteger("Sezione", "Flag", 1));  // was not stored
  ASSERT_TRUE(config_.WriteString("Sezione", "Cartella", "/c"));
  ASSERT_TRUE(config_.WriteCrypted("Sezione", "Password", "other"));
  ASSERT_TRUE(config_.WriteString("Altro", "Ora", "10:00"));

  ASSERT_TRUE(config_.RestoreSettings());
  EXPECT_EQ(config_.StoredText("Sezione", "Testo"), "  padded  ");
  EXPECT_EQ(config_.StoredText("Sezione", "Intero"), "5");
  // Stored as empty and not stored are different states: TestoVuoto comes back as an empty text,
  // Flag as nullopt.
  EXPECT_EQ(config_.StoredText("Sezione", "TestoVuoto"), "");
  EXPECT_EQ(config_.StoredText("Sezione", "Flag"), std::nullopt);
  EXPECT_EQ(config_.StoredText("Sezione", "Cartella"), "/a/b");
  EXPECT_EQ(config_.StoredText("Altro", "Ora"), std::nullopt);
  EXPECT_EQ(config_.ReadCrypted("Sezione", "Password", ""), "secret12");
  // The template does not declare this key, yet it must outlive the restore.
  EXPECT_EQ(config_.StoredText("Sezione", "NonDichiarato"), "keep");

  config_.DeleteBackup();
  EXPECT_FALSE(FileExists(config_.BackupFileName()));
}

TEST_F(ConfigurazioneTest, IncompleteBackupIsNotRestored) {
  Store("Testo=mine\r\n");
  dir_.Write("Config/Settings.bkp", "[Sezione]\r\nIntero=\"1\"\r\n");
  // The call returns true although it restores nothing: Testo, absent from this hand-made backup,
  // is not removed, and Intero, present in it, is not added.
  ASSERT_TRUE(config_.RestoreSettings());
  EXPECT_EQ(config_.StoredText("Sezione", "Testo"), "mine");
  EXPECT_EQ(config_.StoredText("Sezione", "Intero"), std::nullopt);
}

}  // namespace
}  // namespace ravelo
