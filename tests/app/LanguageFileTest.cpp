// The shipped language files against the program: every language file translates every text
// of every form, every message key the sources ask for and every key the program builds from
// its shipped data; and no source shows a text of its own in a message box, past the files.

#include <gtest/gtest.h>

#include <QMenu>
#include <QWidget>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "app/Ravelomain.h"
#include "capture/Coloricatturati.h"
#include "capture/Eventiacquisizione.h"
#include "capture/Magnify.h"
#include "catalog/Aboutbox.h"
#include "catalog/Effectnames.h"
#include "catalog/Ricercachiave.h"
#include "catalog/Visualprogress.h"
#include "foundation/AtomicFile.h"
#include "foundation/Sharedmodule.h"
#include "foundation/Support/Supportlanguage.h"
#include "imaging/Amounteffetto.h"
#include "imaging/Amountrotazione.h"
#include "imaging/Brush.h"
#include "imaging/Brushform.h"
#include "imaging/Effects.h"
#include "imaging/Fractureform.h"
#include "imaging/Maschereform.h"
#include "output/AviCompression.h"
#include "output/Avisaver.h"
#include "output/ConfermaCertificato.h"
#include "output/MailTo.h"
#include "output/Printsettings.h"
#include "output/Sceltaschemanomefile.h"
#include "tests/catalog/CatalogFixture.h"
#include "tests/support/Component.h"
#include "tests/ui/BoxRecorder.h"
#include "tests/ui/LanguageCheck.h"
#include "ui/ConfermaLista.h"
#include "ui/Dimensioni.h"
#include "ui/Exceptmessage.h"
#include "ui/Impostazioni.h"
#include "ui/StandardPrompt.h"
#include "ui/Suggerimenti.h"
#include "ui/Support/LogViewer.h"
#include "ui/Support/Supportlanguage.h"

namespace ravelo {
namespace {

namespace fs = std::filesystem;

const std::string kSourceDir = RAVELO_SOURCE_DIR;

// Form texts that no language file translates: no language, or a status the window writes.
const std::set<std::string> kNotLanguage = {
    "FormRaveloMain.FormRaveloMain.Caption",  // the program's name and version
    "FormRaveloMain.StatusMessage.Caption",   // the mail status, from the message NoMailSended
    "FormRaveloMain.LblDisplay.Caption",      // the monitor in use, written by the window
    "FormAboutBox.IndirizzoWeb.Caption",      // the contact address
    "FormAboutBox.URLLabel1.Caption",         // the product's web address
};

std::map<std::string, TStringList> Languages() { return test::ShippedLanguages(kSourceDir + "/data/Langs"); }

// The program's source files (not its tests, tools or data) with their code.
std::vector<std::pair<std::string, std::string>> SourceFiles() {
  static const std::set<std::string> kNotSources = {"tests", "bench", "data", "docs", "scripts", "cmake"};
  std::vector<std::pair<std::string, std::string>> files;
  for (auto it = fs::recursive_directory_iterator(kSourceDir); it != fs::recursive_directory_iterator(); ++it) {
    const std::string name = it->path().filename().string();
    if (it->is_directory() && it.depth() == 0 &&
        (kNotSources.contains(name) || name.starts_with(".") || fs::exists(it->path() / "CMakeCache.txt"))) {
      it.disable_recursion_pending();
      continue;
    }
    const std::string ext = it->path().extension().string();
    std::string code;
    if (it->is_regular_file() && (ext == ".cpp" || ext == ".h") && ReadWholeFile(it->path().string(), code))
      files.emplace_back(fs::relative(it->path(), kSourceDir).string(), std::move(code));
  }
  return files;
}

bool IsIdentifier(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; }

// The positions just after "callee(" in code, where callee is a whole name.
std::vector<std::size_t> CallsOf(const std::string& code, const std::string& callee) {
  std::vector<std::size_t> calls;
  for (auto at = code.find(callee + "("); at != std::string::npos; at = code.find(callee + "(", at + 1))
    if (at == 0 || !IsIdentifier(code[at - 1])) calls.push_back(at + callee.size() + 1);
  return calls;
}

// Every key a source file hands to one of the lookups as a literal: Callee("Key", ...). A key
// built at run time ("Lens." + name) is no literal; the data it comes from is checked instead.
std::set<std::string> LiteralKeysInSources() {
  static const std::vector<std::string> kCallees = {"Translate",       "TranslateFormat",     "ShowKeyedError",
                                                    "ShowKeyedErrorArgs", "ShowKeyedErrorTitled", "ShowLocalizedError"};
  std::set<std::string> keys;
  for (const auto& [path, code] : SourceFiles())
    for (const std::string& callee : kCallees)
      for (const std::size_t args : CallsOf(code, callee)) {
        const auto p = code.find_first_not_of(" \t\r\n", args);
        if (p == std::string::npos || code[p] != '"') continue;
        const auto close = code.find('"', p + 1);
        if (close == std::string::npos) continue;
        const auto next = code.find_first_not_of(" \t\r\n", close + 1);
        if (next != std::string::npos && code[next] == ',') keys.insert(code.substr(p + 1, close - p - 1));
      }
  return keys;
}

// The string literals of the arguments of a call whose "(" ends just before args, up to the
// matching ")", leaving out those inside calls of the lookups (their defaults are translated,
// as are the operations FileErrorText words). Char literals and comments are skipped.
std::vector<std::string> LiteralArguments(const std::string& code, std::size_t args) {
  static const std::vector<std::string> kLookups = {"Translate(", "TranslateFormat(", "FileErrorText("};
  std::vector<std::string> found;
  int depth = 1, lookupDepth = 0;  // lookupDepth: the depth at which a lookup's arguments end
  for (std::size_t i = args; i < code.size() && depth > 0; ++i) {
    const char c = code[i];
    if (c == '/' && i + 1 < code.size() && (code[i + 1] == '/' || code[i + 1] == '*')) {
      i = code[i + 1] == '/' ? code.find('\n', i) : code.find("*/", i) + 1;
      if (i == std::string::npos || i == 0) break;
    } else if (c == '\'') {
      i = code.find('\'', i + (code[i + 1] == '\\' ? 3 : 2));
    } else if (c == '"') {
      std::size_t end = i + 1;
      while (end < code.size() && code[end] != '"') end += code[end] == '\\' ? 2 : 1;
      if (lookupDepth == 0) found.push_back(code.substr(i + 1, end - i - 1));
      i = end;
    } else if (c == '(') {
      for (const std::string& lookup : kLookups)
        if (lookupDepth == 0 && i + 1 >= lookup.size() &&
            code.compare(i + 1 - lookup.size(), lookup.size(), lookup) == 0 &&
            (i + 1 == lookup.size() || !IsIdentifier(code[i - lookup.size()])))
          lookupDepth = depth + 1;
      ++depth;
    } else if (c == ')') {
      if (depth == lookupDepth) lookupDepth = 0;
      --depth;
    }
    if (i == std::string::npos) break;
  }
  return found;
}

// A literal as written, without its escapes ("\n", "\xC3\xA8"): whether it has words is
// told by what is left.
std::string WithoutEscapes(const std::string& literal) {
  std::string text;
  for (std::size_t i = 0; i < literal.size(); ++i) {
    if (literal[i] != '\\') {
      text += literal[i];
      continue;
    }
    ++i;
    if (i < literal.size() && literal[i] == 'x')
      while (i + 1 < literal.size() && std::isxdigit(static_cast<unsigned char>(literal[i + 1]))) ++i;
  }
  return text;
}

// Texts a source shows the user past the language files: a literal with letters in the text or
// the title of a message box, a prompt or the status line, outside the lookups.
std::vector<std::string> UntranslatedTextsInSources() {
  static const std::vector<std::string> kShowers = {
      "ShowErrorMessage", "ShowInfoMessage", "AskYesNo",       "ShowAppError", "ShowAppErrorTitled",
      "OwnerMessageBox",  "AppMessageBox",   "ShowErrorBox",   "ShowStatusText", "showMessage",
      "ShowSystemError",  "AskText",         "AskTextEx",      "AskInteger",     "SetButtonCaptions"};
  // Shown when no language file can be read, in the languages they name; and the programs' names.
  static const std::set<std::string> kNoLanguage = {"Language file not found.\\nUsing default language.", "Error!",
                                                    "Ravelo", "Quembi"};
  std::vector<std::string> texts;
  for (const auto& [path, code] : SourceFiles())
    for (const std::string& shower : kShowers)
      for (const std::size_t args : CallsOf(code, shower))
        for (const std::string& literal : LiteralArguments(code, args))
          if (test::HasLetter(WithoutEscapes(literal)) && !kNoLanguage.contains(literal))
            texts.push_back(path + ": " + shower + ": \"" + literal + "\"");
  return texts;
}

template <class Form>
std::unique_ptr<QWidget> Make() {
  return std::make_unique<Form>();
}

class LanguageFiles : public test::CatalogFixture {
 protected:
  // The lenses, chains and brushes the program ships, where the program looks first, loaded.
  void InstallShippedData() {
    FreeEffectLists();
    for (const char* file : {"Effects/Lenses.eff", "Effects/Chains.eff", "Brushes/Default.bru"}) {
      std::string bytes;
      ASSERT_TRUE(ReadWholeFile(kSourceDir + "/data/" + file, bytes)) << file;
      const fs::path target = fs::path(UserDataFolder()) / file;
      fs::create_directories(target.parent_path());
      ASSERT_TRUE(WriteFileAtomically(target.string(), bytes)) << file;
    }
    LoadLenses();
    LoadChains();
    LoadBrushLists();
    ASSERT_TRUE(LensList() && ChainList() && DefaultBrushes());
  }
  ~LanguageFiles() override {
    FreeEffectLists();
    FreeBrushLists();
    FormRaveloMain = nullptr;
  }

  test::BoxRecorder boxes;  // the test program has no Langs folder: the main window says so
};

TEST_F(LanguageFiles, EveryFormTextHasItsLines) {
  InstallShippedData();
  const std::map<std::string, TStringList> languages = Languages();
  ASSERT_GE(languages.size(), 2u);
  std::set<std::string> runTime;
  const std::vector<std::function<std::unique_ptr<QWidget>()>> forms = {
      Make<TFormConfermaLista>,
      Make<TFormLogViewer>,
      Make<TFormImpostazioni>,
      Make<TFormDimensioni>,
      Make<TFormStandardPrompt>,
      Make<TFormAmountEffetto>,
      Make<TFormAmountRotazione>,
      Make<TFormBrush>,
      Make<TFormFracture>,
      Make<TFormMaschere>,
      Make<TFormVisualProgress>,
      Make<TFormAboutBox>,
      Make<TFormSceltaSchemaNomeFile>,
      Make<TFormAviSaver>,
      Make<TFormAviCompression>,
      Make<TFormMailTo>,
      Make<TFormConfermaCertificato>,
      Make<TFormEventiAcquisizione>,
      Make<TFormExceptMessage>,
      Make<TFormSuggerimenti>,
      [] { return std::make_unique<TFormPrintSettings>(nullptr); },
      [this] { return std::make_unique<TFormRicercaChiave>(*DC->TblExtra, [](int) {}); },
      [&runTime] {
        // The zoom items are made at run time, "<n>x".
        for (int n = 1; n <= 32; ++n) runTime.insert("PopZoom_" + std::to_string(n));
        return std::make_unique<TFormMagnify>(TMagnifyHost{});
      },
      [] { return std::make_unique<TFormColoriCatturati>(CapturedColors()); },
      [&runTime] {
        auto window = std::make_unique<TFormRaveloMain>();
        FormRaveloMain = window.get();
        // The monitor items are named after the monitors of the display the test runs on.
        for (const QAction* item : test::Component<QMenu>(*window, "MonitorMenu")->actions())
          if (item->objectName() != "PopMonitorAtCursor") runTime.insert(item->objectName().toStdString());
        return window;
      },
  };

  // The lens, chain and brush items of the main window take their captions from messages.
  for (int i = 0; i < LensList()->Count(); ++i) runTime.insert(LensItemName((*LensList())[i]));
  for (int i = 0; i < ChainList()->Count(); ++i) runTime.insert(ChainItemName((*ChainList())[i]));
  for (int i = 0; i < DefaultBrushes()->Count(); ++i) runTime.insert("PopPen_" + DefaultBrushes()->Name(i));
  // So do the program menu's own items.
  for (const char* name : {"PopAddExternalApp", "PopDelExternalApp"}) runTime.insert(name);

  for (const auto& make : forms) {
    const std::unique_ptr<QWidget> form = make();
    const auto isRunTime = [&runTime](const std::string& component) { return runTime.contains(component); };
    EXPECT_TRUE(test::ExpectFormTextsInEveryLanguage(form.get(), languages, isRunTime, kNotLanguage))
        << form->objectName().toStdString() << " has no texts";
  }
}

TEST_F(LanguageFiles, EveryMessageKeyHasItsLine) {
  const std::map<std::string, TStringList> languages = Languages();
  const std::set<std::string> literal = LiteralKeysInSources();
  EXPECT_GT(literal.size(), 50u);  // the scan found the sources
  for (const std::string& key : literal) test::ExpectMessageInEveryLanguage(key, languages);

  // Keys the program builds from the shipped data, as the menus of the main window and the
  // quick hints build them. The settings' keys are checked with the settings dialog, the
  // palette categories with the designer.
  InstallShippedData();
  std::vector<std::string> built;
  for (int i = 0; i < LensList()->Count(); ++i) built.push_back("Lens." + CleanEffectName((*LensList())[i]));
  for (int i = 0; i < ChainList()->Count(); ++i) built.push_back("Chain." + CleanEffectName((*ChainList())[i]));
  for (int i = 0; i < DefaultBrushes()->Count(); ++i) built.push_back("Brushes." + DefaultBrushes()->Name(i));
  EXPECT_GE(built.size(), 15u);
  for (const auto& hints : fs::directory_iterator(kSourceDir + "/data/Helper"))
    built.push_back(QuickHintKey(hints.path().string()));
  for (const std::string& key : built) test::ExpectMessageInEveryLanguage(key, languages);
}

// A message box or the status line shows a text of the sources only through the language files.
// A message that tells which button to press names it as the button reads in that language.
TEST_F(LanguageFiles, MessagesNameTheButtonsAsTheyRead) {
  struct Case {
    const char* message;
    std::vector<const char*> buttons;
  };
  const Case cases[] = {
      {"*Messages.Certificato6",
       {"FormConfermaCertificato.BtnConferma.Caption", "FormConfermaCertificato.BtnAnnulla.Caption"}},
  };
  for (const auto& [language, lines] : Languages())
    for (const Case& c : cases)
      for (const char* button : c.buttons)
        EXPECT_NE(lines.Value(c.message).find("<b>" + lines.Value(button) + "</b>"), std::string::npos)
            << language << ": " << c.message << " does not name " << lines.Value(button);
}

TEST(LanguageOfTheSources, NoBoxShowsATextPastTheLanguageFiles) {
  const std::vector<std::string> texts = UntranslatedTextsInSources();
  for (const std::string& text : texts) ADD_FAILURE() << text;
}

}  // namespace
}  // namespace ravelo
