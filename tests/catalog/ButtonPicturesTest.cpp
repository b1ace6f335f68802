// The pictures of the program's buttons against the shipped ones: every picture a form asks for
// is shipped in "pics/", as a bitmap or as a PNG picture.

#include <gtest/gtest.h>

#include <QApplication>
#include <QWidget>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/Ravelomain.h"
#include "capture/Coloricatturati.h"
#include "capture/Eventiacquisizione.h"
#include "catalog/Aboutbox.h"
#include "catalog/Ricercachiave.h"
#include "designer/Genericdesigner.h"
#include "designer/ModificaTesto.h"
#include "designer/Pdfdesigner.h"
#include "foundation/Support/Supportfiles.h"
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
#include "ui/ConfermaLista.h"
#include "ui/Dimensioni.h"
#include "ui/Impostazioni.h"
#include "ui/StandardPrompt.h"
#include "ui/Support/LogViewer.h"
#include "ui/Support/Supportform.h"

namespace ravelo {
namespace {

template <class Form>
std::unique_ptr<QWidget> Make() {
  return std::make_unique<Form>();
}

class ButtonPictures : public test::CatalogFixture {
 protected:
  ~ButtonPictures() override { FormRaveloMain = nullptr; }

  test::BoxRecorder boxes;  // the test program has no Langs folder: the main window says so
};

// Each form is shown, as that is when most set their buttons' pictures; the pictures the test
// program's own folder does not hold must be among the shipped ones.
TEST_F(ButtonPictures, EveryFormFindsItsButtonsPicturesAmongTheShippedOnes) {
  test::MakeCaptureCatalog(2);
  DC->TblScreens->EmptyTable();
  DC->TblExtra->EmptyTable();
  std::vector<std::string> colors;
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
      Make<TFormAboutBox>,
      Make<TFormSceltaSchemaNomeFile>,
      [] { return std::make_unique<TFormPrintSettings>(nullptr); },
      Make<TFormAviSaver>,
      Make<TFormAviCompression>,
      Make<TFormMailTo>,
      Make<TFormConfermaCertificato>,
      [this] { return std::make_unique<TFormRicercaChiave>(*DC->TblExtra, [](int) {}); },
      [&colors] { return std::make_unique<TFormColoriCatturati>(colors); },
      Make<TFormEventiAcquisizione>,
      Make<TFormModificaTesto>,
      Make<TFormModificaTestoPannello>,
      Make<TFormGenericDesigner>,
      [] { return std::make_unique<TFormPdfDesigner>([] {}); },
      [] {
        auto window = std::make_unique<TFormRaveloMain>();
        FormRaveloMain = window.get();
        window->show();
        QApplication::processEvents();
        window->RefreshCatalogView();  // the strip's rows, with their copy buttons
        return window;
      },
  };
  for (const auto& make : forms) {
    const std::unique_ptr<QWidget> form = make();
    form->setAttribute(Qt::WA_DeleteOnClose, false);
    form->show();
    QApplication::processEvents();
    form->hide();
  }
  const std::string shipped = std::string(RAVELO_SOURCE_DIR) + "/data/pics/";
  for (const std::string& name : MissingButtonPictures())
    EXPECT_TRUE(FileExists(shipped + name + ".png") || FileExists(shipped + name + ".bmp"))
        << "no picture " << name << " is shipped";
}

}  // namespace
}  // namespace ravelo
