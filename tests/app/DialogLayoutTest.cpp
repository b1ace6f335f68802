// Every form of both programs, shown in each shipped language as the user sees it: every
// control inside its parent and every caption whole.

#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QWidget>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <unistd.h>
#include <utility>
#include <vector>

#include "app/ImageEditController.h"
#include "app/Ravelomain.h"
#include "capture/Coloricatturati.h"
#include "capture/Eventiacquisizione.h"
#include "catalog/Aboutbox.h"
#include "catalog/Ricercachiave.h"
#include "catalog/Visualprogress.h"
#include "designer/Genericdesigner.h"
#include "designer/ModificaTesto.h"
#include "designer/Pdfdesigner.h"
#include "designer/Screenshotdesigner.h"
#include "foundation/Settings.h"
#include "foundation/Support/Supportfiles.h"
#include "foundation/Support/Supportlanguage.h"
#include "imaging/Amounteffetto.h"
#include "imaging/Amountrotazione.h"
#include "imaging/Brushform.h"
#include "imaging/Fractureform.h"
#include "imaging/Maschereform.h"
#include "output/AviCompression.h"
#include "output/Avisaver.h"
#include "output/ConfermaCertificato.h"
#include "output/MailTo.h"
#include "output/Printsettings.h"
#include "output/Sceltaschemanomefile.h"
#include "tests/catalog/CaptureCatalog.h"
#include "tests/catalog/CatalogFixture.h"
#include "tests/ui/BoxRecorder.h"
#include "tests/ui/LayoutCheck.h"
#include "tests/ui/ModalDriver.h"
#include "tests/ui/ShippedPictures.h"
#include "ui/ConfermaLista.h"
#include "ui/Dimensioni.h"
#include "ui/Exceptmessage.h"
#include "ui/StandardPrompt.h"
#include "ui/Suggerimenti.h"
#include "ui/Support/LogViewer.h"
#include "ui/Support/Supportlanguage.h"
#include "webcapture/Quembiargs.h"
#include "webcapture/Quembimain.h"

namespace ravelo {
namespace {

namespace fs = std::filesystem;

using Check = std::function<void(QWidget*)>;
// Opens a form in the language named, hands it to check as the user sees it, and closes it.
using Opener = std::function<void(const std::string& language, const Check&)>;

// Each form translates itself into the language of the settings as it is shown.
void ShowTranslated(QWidget* form, const Check& check) {
  // The caller owns the form, in a unique_ptr or on the stack, so a close must not let Qt delete
  // it a second time.
  form->setAttribute(Qt::WA_DeleteOnClose, false);
  form->show();
  for (int pass = 0; pass < 3; ++pass) QApplication::processEvents();  // layouts reach the form
  check(form);
  form->hide();
}

// For forms built without arguments. The form is made inside the opener, not when the table is
// filled, so each language gets a fresh one. The language argument goes unused here because the
// loop below has already put it into the settings.
template <class Form>
Opener Shown() {
  return [](const std::string&, const Check& check) {
    const auto form = std::make_unique<Form>();
    ShowTranslated(form.get(), check);
  };
}

// For forms whose constructor takes arguments: make is kept in the opener and called again for
// each language. Whatever make captures by reference has to outlive the table of openers.
Opener Shown(std::function<std::unique_ptr<QWidget>()> make) {
  return [make = std::move(make)](const std::string&, const Check& check) {
    const std::unique_ptr<QWidget> form = make();
    ShowTranslated(form.get(), check);
  };
}

class DialogLayout : public test::CatalogFixture {
 protected:
  // The main window's entry points this global at a window it owns. Clearing it here as well keeps
  // a later test from meeting a dead pointer if that entry is left early, by an exception for
  // example.
  ~DialogLayout() override { FormRaveloMain = nullptr; }

  test::BoxRecorder boxes_;
};

TEST_F(DialogLayout, EveryFormShowsItsControlsAndCaptionsWholeInEveryLanguage) {
  test::InstallShippedPictures();  // a caption shares its button with its picture
  test::MakeCaptureCatalog(3);
  // The tables are emptied once the catalog is made, so the key search, which is handed TblExtra
  // below, opens on no rows.
  DC->TblScreens->EmptyTable();
  DC->TblExtra->EmptyTable();
  // Declared before the table because the "captured colours" entry holds a reference to it. It
  // stays empty, so that form opens without colours.
  std::vector<std::string> colors;
  // Pairs the name used in failure messages with the way to open the form. Filling the table
  // builds no form; that happens when the loop at the end calls the opener.
  const std::vector<std::pair<const char*, Opener>> forms = {
      {"confirm list",
       [](const std::string& language, const Check& check) {
         // This form carries its language in a field of its own, which has to be set before the
         // form is shown.
         TFormConfermaLista list;
         list.Language = language;
         ShowTranslated(&list, check);
       }},
      {"log viewer", Shown<TFormLogViewer>()},
      {"resize", Shown<TFormDimensioni>()},
      {"prompt", Shown<TFormStandardPrompt>()},
      {"exception", Shown<TFormExceptMessage>()},
      {"hints", Shown<TFormSuggerimenti>()},
      {"effect amount", Shown<TFormAmountEffetto>()},
      {"rotation", Shown<TFormAmountRotazione>()},
      {"brush", Shown<TFormBrush>()},
      {"torn edges", Shown<TFormFracture>()},
      {"masks", Shown<TFormMaschere>()},
      {"progress", Shown<TFormVisualProgress>()},
      {"about box", Shown<TFormAboutBox>()},
      {"key search", Shown([this] { return std::make_unique<TFormRicercaChiave>(*DC->TblExtra, [](int) {}); })},
      {"name scheme", Shown<TFormSceltaSchemaNomeFile>()},
      {"print settings", Shown([] { return std::make_unique<TFormPrintSettings>(nullptr); })},
      {"AVI", Shown<TFormAviSaver>()},
      {"AVI compression", Shown<TFormAviCompression>()},
      {"mail", Shown<TFormMailTo>()},
      {"certificate", Shown<TFormConfermaCertificato>()},
      {"captured colours", Shown([&colors] { return std::make_unique<TFormColoriCatturati>(colors); })},
      {"capture events", Shown<TFormEventiAcquisizione>()},
      {"text", Shown<TFormModificaTesto>()},
      {"text panel", Shown<TFormModificaTestoPannello>()},
      {"generic designer", Shown<TFormGenericDesigner>()},
      {"screenshot designer", Shown([] { return std::make_unique<TFormScreenshotDesigner>("", nullptr); })},
      {"PDF designer", Shown([] { return std::make_unique<TFormPdfDesigner>([] {}); })},
      {"main window",
       [](const std::string&, const Check& check) {
         auto window = std::make_unique<TFormRaveloMain>();
         FormRaveloMain = window.get();
         // The window is already visible and its catalog view refreshed when ShowTranslated gets
         // it, so the show() in there changes nothing and the check sees the refreshed view.
         window->show();
         window->RefreshCatalogView();
         ShowTranslated(window.get(), check);
         // The template management, as its command opens it over the window.
         test::WhenModal([&check](QWidget* dialog) {
           check(dialog);
           static_cast<QDialog*>(dialog)->reject();
         });
         // The callback has to be in place before this call, which opens the dialog modally: the
         // reject() inside the callback ends the dialog and lets the call return.
         window->ImageEdit().PopManageModelliClick();
         // The window goes first and the global is cleared after it, so during the window's
         // destruction the global still points at it.
         window.reset();
         FormRaveloMain = nullptr;
       }},
      {"Quembi",
       [](const std::string& language, const Check& check) {
         // Quembi gets its language as a program argument, through the same parser as a command
         // line, instead of from a form field.
         TFormQuembiMain quembi(ParseQuembiArgs({language}));
         ShowTranslated(&quembi, check);
       }},
  };
  // The shipped languages beside the test program, under names of their own.
  for (const std::string language : {"Italiano", "English"}) {
    SCOPED_TRACE(language);
    // The process id keeps two test processes running at once from overwriting or removing each
    // other's file. In process 4321 the Italian copy is LayoutItaliano4321.lng.
    const std::string name = "Layout" + language + std::to_string(::getpid());
    const std::string file = GetAppSubFolder("Langs") + name + ".lng";
    fs::create_directories(GetAppSubFolder("Langs"));
    // A run killed before its cleanup may leave a file of this name; without overwrite_existing
    // the copy would then throw.
    fs::copy_file(std::string(RAVELO_SOURCE_DIR) + "/data/Langs/" + language + ".lng", file,
                  fs::copy_options::overwrite_existing);
    // The setting holds the bare name while LoadMessages takes the full path. Both come before the
    // first form opens, since a form translates itself when shown.
    ProgramSettings.Lingua = name;
    LoadMessages(file);
    // The init-capture form = form gives the callback a plain variable, because older C++
    // standards do not let a lambda capture a structured binding.
    for (const auto& [form, open] : forms)
      open(name, [&, form = form](QWidget* shown) {
        // ADD_FAILURE does not stop the test, so one run reports the faults of all forms in both
        // languages and still reaches the removal of the copied file.
        for (const std::string& fault : test::LayoutFaults(shown, {"ScrollerDisegno"}))
          ADD_FAILURE() << language << ", " << form << " (" << shown->windowTitle().toStdString() << "): " << fault;
      });
    fs::remove(file);
  }
}

}  // namespace
}  // namespace ravelo
