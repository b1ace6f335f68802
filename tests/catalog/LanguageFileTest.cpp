// The shipped language files against the program: English.lng translates every text of every
// form and every message key the sources ask for; Italiano.lng also holds the main window's
// texts, because that window lives on when the language is changed back.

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

#include "capture/Coloricatturati.h"
#include "capture/Magnify.h"
#include "catalog/Aboutbox.h"
#include "catalog/Effectnames.h"
#include "app/Ravelomain.h"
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
#include "tests/ui/BoxRecorder.h"
#include "ui/ConfermaLista.h"
#include "ui/Dimensioni.h"
#include "ui/Impostazioni.h"
#include "ui/StandardPrompt.h"
#include "ui/Support/LogViewer.h"
#include "ui/Support/Supportlanguage.h"

namespace ravelo {
namespace {

namespace fs = std::filesystem;

const std::string kSourceDir = RAVELO_SOURCE_DIR;

TStringList LanguageLines(const std::string& language) {
  return ReadWindows1252Lines(kSourceDir + "/data/Langs/" + language + ".lng");
}

// Form texts that no language file translates: no language, or a status the window writes.
const std::set<std::string> kNotLanguage = {
    "FormRaveloMain.FormRaveloMain.Caption",  // the program's name and version
    "FormRaveloMain.StatusMessage.Caption",   // the mail status, from the message NoMailSended
    "FormRaveloMain.LblDisplay.Caption",      // the monitor in use, written by the window
    "FormAboutBox.IndirizzoWeb.Caption",      // the contact address
    "FormAboutBox.URLLabel1.Caption",         // the product's web address
};

std::string ComponentOf(const std::string& key) {
  const auto first = key.find('.');
  return key.substr(first + 1, key.find('.', first + 1) - first - 1);
}

// Symbols, numbers and blanks stay as they are in every language.
bool HasLetter(const std::string& text) {
  for (const QChar c : QString::fromStdString(text))
    if (c.isLetter()) return true;
  return false;
}

// The form texts a language file has to hold: every text the translation looks up that has
// letters in it, except those of components without a name (separators, parts of composite
// controls), of the parts Qt names "qt_..." inside its own controls, and of the items the
// form makes at run time: those named in runTime, and copies of other items, which are named
// "<prefix><original's name>" and carry the original's text.
std::vector<TFormText> TextsToTranslate(QWidget* form, const std::set<std::string>& runTime) {
  const std::vector<TFormText> all = ListFormTexts(form);
  std::map<std::string, std::set<std::string>> textsOf;
  for (const TFormText& t : all) textsOf[ComponentOf(t.key)].insert(t.text);
  const auto isCopy = [&textsOf](const std::string& component, const std::string& text) {
    for (const auto& [name, texts] : textsOf)
      if (name.size() < component.size() && !name.empty() && component.ends_with(name) && texts.contains(text))
        return true;
    return false;
  };
  std::vector<TFormText> wanted;
  for (const TFormText& t : all) {
    const std::string component = ComponentOf(t.key);
    if (component.empty() || component.starts_with("qt_") || runTime.contains(component)) continue;
    if (!HasLetter(t.text) || kNotLanguage.contains(t.key) || isCopy(component, t.text)) continue;
    wanted.push_back(t);
  }
  return wanted;
}

// Every key a source file hands to one of the lookups as a literal: Callee("Key", ...). A key
// built at run time ("Lens." + name) is no literal; the data it comes from is checked instead.
std::set<std::string> LiteralKeysInSources() {
  static const std::vector<std::string> kCallees = {"Translate",       "TranslateFormat",     "ShowKeyedError",
                                                    "ShowKeyedErrorArgs", "ShowKeyedErrorTitled", "ShowLocalizedError"};
  static const std::set<std::string> kNotSources = {"tests", "bench", "data", "docs", "scripts", "cmake"};
  const auto isIdentifier = [](char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; };
  std::set<std::string> keys;
  for (auto it = fs::recursive_directory_iterator(kSourceDir); it != fs::recursive_directory_iterator(); ++it) {
    const std::string name = it->path().filename().string();
    if (it->is_directory() && it.depth() == 0 &&
        (kNotSources.contains(name) || name.starts_with(".") || fs::exists(it->path() / "CMakeCache.txt"))) {
      it.disable_recursion_pending();
      continue;
    }
    const std::string ext = it->path().extension().string();
    if (!it->is_regular_file() || (ext != ".cpp" && ext != ".h")) continue;
    std::string code;
    if (!ReadWholeFile(it->path().string(), code)) continue;
    for (const std::string& callee : kCallees)
      for (auto at = code.find(callee + "("); at != std::string::npos; at = code.find(callee + "(", at + 1)) {
        if (at > 0 && isIdentifier(code[at - 1])) continue;
        auto p = code.find_first_not_of(" \t\r\n", at + callee.size() + 1);
        if (p == std::string::npos || code[p] != '"') continue;
        const auto close = code.find('"', p + 1);
        if (close == std::string::npos) continue;
        const auto next = code.find_first_not_of(" \t\r\n", close + 1);
        if (next != std::string::npos && code[next] == ',') keys.insert(code.substr(p + 1, close - p - 1));
      }
  }
  return keys;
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
  std::set<std::string> runTime;
  struct Form {
    std::function<std::unique_ptr<QWidget>()> make;
    std::vector<std::string> languages;
  };
  const std::vector<std::string> english = {"English"};
  const std::vector<Form> forms = {
      {Make<TFormConfermaLista>, english},
      {Make<TFormLogViewer>, english},
      {Make<TFormImpostazioni>, english},
      {Make<TFormDimensioni>, english},
      {Make<TFormStandardPrompt>, english},
      {Make<TFormAmountEffetto>, english},
      {Make<TFormAmountRotazione>, english},
      {Make<TFormBrush>, english},
      {Make<TFormFracture>, english},
      {Make<TFormMaschere>, english},
      {Make<TFormVisualProgress>, english},
      {Make<TFormAboutBox>, english},
      {Make<TFormSceltaSchemaNomeFile>, english},
      {[] { return std::make_unique<TFormPrintSettings>(nullptr); }, english},
      {Make<TFormAviSaver>, english},
      {Make<TFormAviCompression>, english},
      {Make<TFormMailTo>, english},
      {Make<TFormConfermaCertificato>, english},
      {[this] { return std::make_unique<TFormRicercaChiave>(*DC->TblExtra, [](int) {}); }, english},
      {[&runTime] {
         // The zoom items are made at run time, "<n>x".
         for (int n = 1; n <= 32; ++n) runTime.insert("PopZoom_" + std::to_string(n));
         return std::make_unique<TFormMagnify>(TMagnifyHost{});
       },
       english},
      {[] { return std::make_unique<TFormColoriCatturati>(CapturedColors()); }, english},
      {[&runTime] {
         auto window = std::make_unique<TFormRaveloMain>();
         FormRaveloMain = window.get();
         // The monitor items are named after the monitors of the display the test runs on.
         for (const QAction* item : window->MonitorMenu->actions())
           if (item->objectName() != "PopMonitorAtCursor") runTime.insert(item->objectName().toStdString());
         return window;
       },
       {"English", "Italiano"}},
  };
  std::map<std::string, TStringList> lines;
  for (const char* language : {"English", "Italiano"}) lines[language] = LanguageLines(language);

  // The lens, chain and brush items of the main window take their captions from messages.
  for (int i = 0; i < LensList()->Count(); ++i) runTime.insert(LensItemName((*LensList())[i]));
  for (int i = 0; i < ChainList()->Count(); ++i) runTime.insert(ChainItemName((*ChainList())[i]));
  for (int i = 0; i < DefaultBrushes()->Count(); ++i) runTime.insert("PopPen_" + DefaultBrushes()->Name(i));
  // So do the program menu's own items.
  for (const char* name : {"PopAddExternalApp", "PopDelExternalApp"}) runTime.insert(name);

  for (const Form& f : forms) {
    const std::unique_ptr<QWidget> form = f.make();
    const std::vector<TFormText> texts = TextsToTranslate(form.get(), runTime);
    EXPECT_FALSE(texts.empty()) << form->objectName().toStdString();
    for (const std::string& language : f.languages)
      for (const TFormText& t : texts)
        EXPECT_NE(LanguageValue(lines[language], t.key), "") << language << ": " << t.key << "=" << t.text;
  }
}

TEST_F(LanguageFiles, EveryMessageKeyHasItsLine) {
  const TStringList english = LanguageLines("English");
  const std::set<std::string> literal = LiteralKeysInSources();
  EXPECT_GT(literal.size(), 50u);  // the scan found the sources
  for (const std::string& key : literal) EXPECT_NE(LanguageValue(english, "*" + key), "") << key;

  // Keys the program builds from the shipped data, as the menus of the main window build
  // them. The settings' keys are checked with the settings dialog.
  InstallShippedData();
  std::vector<std::string> built;
  for (int i = 0; i < LensList()->Count(); ++i) built.push_back("Lens." + CleanEffectName((*LensList())[i]));
  for (int i = 0; i < ChainList()->Count(); ++i) built.push_back("Chain." + CleanEffectName((*ChainList())[i]));
  for (int i = 0; i < DefaultBrushes()->Count(); ++i) built.push_back("Brushes." + DefaultBrushes()->Name(i));
  EXPECT_GE(built.size(), 15u);
  for (const std::string& key : built) EXPECT_NE(LanguageValue(english, "*" + key), "") << key;
}

}  // namespace
}  // namespace ravelo
