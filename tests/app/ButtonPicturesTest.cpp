// The pictures of the program's buttons against the shipped ones: every picture a form asks for
// is shipped in "pics/", as a bitmap or as a PNG picture, and shows as one glyph.

#include <gtest/gtest.h>

#include <QAbstractButton>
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
#include "controls/PngButton.h"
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
#include "tests/ui/ShippedPictures.h"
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

// Each form is shown, as that is when most set their buttons' pictures: every picture it asks
// for is shipped, and a button shows one glyph of a bitmap, never the row of them.
TEST_F(ButtonPictures, EveryFormFindsItsButtonsPicturesAmongTheShippedOnes) {
  test::InstallShippedPictures();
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
    // A bitmap holds its glyphs side by side: a button shows one of them, never the row.
    for (const QAbstractButton* button : form->findChildren<QAbstractButton*>()) {
      if (button->objectName().startsWith("qt_")) continue;  // Qt's own, drawn by the style
      const auto* picture = qobject_cast<const TPNGButton*>(button);
      const QSize shown = picture ? picture->ImageNormal().size()
                                  : button->icon().availableSizes().value(0, QSize());
      EXPECT_LE(shown.width(), shown.height()) << form->objectName().toStdString() << "."
                                               << button->objectName().toStdString() << " shows a row of glyphs";
    }
    form->hide();
  }
  for (const std::string& name : MissingButtonPictures()) ADD_FAILURE() << "no picture " << name << " is shipped";
}

}  // namespace
}  // namespace ravelo
