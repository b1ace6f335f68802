// Every dialog of the program, opened as the user sees it: no control lies outside the part of
// its parent that shows, no text is cut, and no dialog is larger than a 1280 x 800 screen.

#include <gtest/gtest.h>

#include <QApplication>
#include <QTreeWidget>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "catalog/Aboutbox.h"
#include "catalog/Ricercachiave.h"
#include "catalog/Visualprogress.h"
#include "foundation/Configurazione.h"
#include "foundation/Support/Supportfiles.h"
#include "foundation/Support/Supportlanguage.h"
#include "imaging/Amounteffetto.h"
#include "imaging/Amountrotazione.h"
#include "imaging/Brushform.h"
#include "imaging/Fractureform.h"
#include "imaging/Maschereform.h"
#include "tests/catalog/CatalogFixture.h"
#include "tests/ui/BoxRecorder.h"
#include "tests/ui/LayoutCheck.h"
#include "tests/ui/ModalDriver.h"
#include "tests/ui/ShippedPictures.h"
#include "ui/ConfermaLista.h"
#include "ui/Dimensioni.h"
#include "ui/Exceptmessage.h"
#include "ui/Impostazioni.h"
#include "ui/StandardPrompt.h"
#include "ui/Suggerimenti.h"
#include "ui/Support/LogViewer.h"

namespace ravelo {
namespace {

namespace fs = std::filesystem;

using Check = std::function<void(QWidget*)>;
using Opener = std::function<void(const Check&)>;

// Shows the dialog, checks it and frees it.
void Shown(QWidget* dialog, const Check& check) {
  dialog->show();
  QApplication::processEvents();
  check(dialog);
  delete dialog;
}

template <typename Form>
Opener Shown() {
  return [](const Check& check) { Shown(new Form, check); };
}

class DialogLayout : public test::CatalogFixture {
 protected:
  test::BoxRecorder boxes_;
};

// Each entry opens its dialog, hands every state worth a look (each page of the settings) to
// check, and closes it.
TEST_F(DialogLayout, EveryControlIsInsideItsParent) {
  test::InstallShippedPictures();  // a caption shares its button with its picture
  const std::pair<const char*, Opener> dialogs[] = {
      {"settings",
       [](const Check& check) {
         TConfigurazione config(UserDataDir() + "Config/", "Morvanta/Ravelo", TConfigurazione::kModeIni,
                                UserDataDir() + "Support.dat",
                                std::string(RAVELO_SOURCE_DIR) + "/data/Config/Settings.tpl");
         test::WhenModal([&](QWidget* form) {
           auto* tree = test::Child<QTreeWidget>(form, "AlberoImpostazioni");
           for (int i = 0; i < tree->topLevelItemCount(); ++i) {
             tree->setCurrentItem(tree->topLevelItem(i));
             for (int pass = 0; pass < 3; ++pass) QApplication::processEvents();  // layouts reach the window
             check(form);
           }
           static_cast<QDialog*>(form)->reject();
         });
         CreateSettingsDialog()->ShowSettings(&config, "");
       }},
      {"key search",
       [&](const Check& check) { Shown(new TFormRicercaChiave(*DC->TblExtra, nullptr), check); }},
      {"about box", Shown<TFormAboutBox>()},
      {"progress", Shown<TFormVisualProgress>()},
      {"confirm list", Shown<TFormConfermaLista>()},
      {"resize", Shown<TFormDimensioni>()},
      {"exception", Shown<TFormExceptMessage>()},
      {"prompt", Shown<TFormStandardPrompt>()},
      {"hints", Shown<TFormSuggerimenti>()},
      {"log viewer", Shown<TFormLogViewer>()},
      {"effect amount", Shown<TFormAmountEffetto>()},
      {"rotation", Shown<TFormAmountRotazione>()},
      {"brush", Shown<TFormBrush>()},
      {"torn edges", Shown<TFormFracture>()},
      {"masks", Shown<TFormMaschere>()},
  };
  // The shipped languages beside the test program, under names of their own.
  for (const std::string language : {"Italiano", "English"}) {
    const std::string file = GetAppSubFolder("Langs") + "Shipped" + language + ".lng";
    fs::copy_file(std::string(RAVELO_SOURCE_DIR) + "/data/Langs/" + language + ".lng", file,
                  fs::copy_options::overwrite_existing);
    ProgramSettings.Lingua = "Shipped" + language;
    LoadMessages(file);
    for (const auto& [name, open] : dialogs)
      open([&, name = name](QWidget* dialog) {
        for (const std::string& fault : test::LayoutFaults(dialog)) ADD_FAILURE() << language << ", " << name << ": " << fault;
      });
    fs::remove(file);
  }
}

}  // namespace
}  // namespace ravelo
