// The catalog view's metadata panel: the keys, title and text of the capture on display, and
// the key search.

#include <QCheckBox>
#include <QLineEdit>
#include <QPlainTextEdit>

#include "app/CatalogViewController.h"
#include "catalog/CatalogStore.h"
#include "catalog/Catalogstrip.h"
#include "catalog/Datamodule.h"
#include "catalog/Percorsi.h"
#include "catalog/Ricercachiave.h"
#include "controls/FlatPanel.h"
#include "foundation/Support/Supportlanguage.h"
#include "foundation/Support/Supportstring.h"
#include "ui/Support/Supportmsg.h"

namespace ravelo {

namespace {

// The lines of a stored text, whatever its line ends.
QString TextToLines(const std::string& text) {
  // Line ends are reduced to "\n" for the editor. The "\r\n" pairs go first: were the lone "\r"
  // replaced before them, each pair would turn into two breaks and double the lines.
  QString lines = QString::fromStdString(text);
  lines.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  lines.replace(QChar('\r'), QChar('\n'));
  // One closing break is dropped because LinesToText ends each line with one: "a\r\nb\r\n" comes
  // back as "a\nb", without an extra empty line.
  if (lines.endsWith(QChar('\n'))) lines.chop(1);
  return lines;
}

// The editor's lines, each followed by a line break as the catalog stores them.
std::string LinesToText(const QString& lines) {
  // Splitting an empty string gives one empty piece, so without this test an empty editor would be
  // stored as a lone "\r\n".
  if (lines.isEmpty()) return {};
  std::string text;
  for (const QString& line : lines.split(QChar('\n'))) text += line.toStdString() + "\r\n";
  return text;
}

}  // namespace

void TCatalogViewController::ShowMetadata() {
  const CatalogStore live = CatalogStore::Live();
  EditS_Chiavi->setText(QString::fromStdString(live.Keys()));
  EditS_Titolo->setText(QString::fromStdString(live.Title()));
  EditS_Testo->setPlainText(TextToLines(live.Text()));
}

bool TCatalogViewController::WriteMetadataFields() {
  // The length is checked on the stored form, where a break counts as two characters and the last
  // line has one too: "a" counts as 3. The check comes before SetMetadata, so a refusal leaves
  // keys and title unwritten as well.
  const std::string text = LinesToText(EditS_Testo->toPlainText());
  if (CharacterCount(text) > static_cast<std::size_t>(kTextFieldSize)) {
    ShowErrorMessage(TranslateFormat("Messages.TestoTroppoLungo",
                                     "Il testo \xC3\xA8 troppo lungo per il catalogo: al massimo {0} caratteri, a capo "
                                     "compresi. I metadati non sono stati salvati.",
                                     {std::to_string(kTextFieldSize)}),
                     Translate("Messages.TtlErrore", "Errore"));
    return false;
  }
  CatalogStore::Live().SetMetadata(EditS_Chiavi->text().toStdString(), EditS_Titolo->text().toStdString(), text);
  return true;
}

void TCatalogViewController::StoreMetadataIfAuto() {
  // The result is dropped: a text that is too long shows its message and the caller carries on
  // with nothing stored.
  if (ChkAutoUpdate->isChecked()) WriteMetadataFields();
}

void TCatalogViewController::StoreShownMetadataIfAuto() {
  // A negative tag means that no capture is on display. The row must be found before the fields
  // are written, as WriteMetadataFields takes no index and writes to the live row.
  if (PnlMetaTag >= 0 && LocateScreensRow(*DC->TblScreens, *DC->TblExtra, PnlMetaTag)) StoreMetadataIfAuto();
}

void TCatalogViewController::StoreMetadata(bool refresh) {
  // The order matters: the row of CurrentIndex is located first, then the fields are written, and
  // a failure of either ends the command before the table is saved.
  if (!LocateScreensRow(*DC->TblScreens, *DC->TblExtra, CurrentIndex) || !WriteMetadataFields()) return;
  try {
    DC->SaveExtraTable();
  } catch (const std::exception& e) {
    // A failed save is reported but not passed on, so the strip entry is still refreshed below.
    ShowErrorMessage(e.what(), Translate("Messages.TtlErrore", "Errore"));
  }
  if (refresh) HighlightStripEntry(CurrentIndex, true);
}

void TCatalogViewController::BtnAggiornaDatiClick() { StoreMetadata(true); }

void TCatalogViewController::BtnMinimizzaAltriDatiClick() {
  // No flag holds the collapsed state: the panel is collapsed when it is exactly as high as its
  // title. The height to return to is kept in the panel's "Tag" property.
  if (PnlMetaDati->height() == TtlMetaDati->height()) {
    PnlCampiMeta->show();
    PnlMetaDati->setFixedHeight(PnlMetaDati->property("Tag").toInt());
  } else {
    PnlCampiMeta->hide();
    PnlMetaDati->setFixedHeight(TtlMetaDati->height());
  }
}

void TCatalogViewController::BtnCercaClick() {
  auto* search = new TFormRicercaChiave(*DC->TblExtra, [this](int n) { ShowCatalogImage(n); }, host_.HostWidget());
  search->exec();
}

}  // namespace ravelo
