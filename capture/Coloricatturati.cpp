/*
 * Keeps captured colours as text records and shows them in a dialog. ColorRecord writes a record
 * as comma-separated KEY=value items, and ColorRecordValue reads one item back. The dialog fills a
 * grid from the records; moving to another row parses that record into the fields and the swatch.
 * Clearing empties the list and refills the grid, while exporting writes the records as they
 * stand.
 */
#include "capture/Coloricatturati.h"

#include <QFileDialog>
#include <QFormLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QTableWidget>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>
#include <cstdio>

#include "catalog/Formparts.h"
#include "controls/FlatPanel.h"
#include "foundation/AtomicFile.h"
#include "foundation/Settings.h"
#include "foundation/Support/Supportlanguage.h"
#include "foundation/SystemError.h"
#include "imaging/Graphicfiles.h"
#include "ui/DialogFolders.h"
#include "ui/Support/Supportform.h"
#include "ui/Support/Supportlanguage.h"
#include "ui/Support/Supportmsg.h"

namespace ravelo {
namespace {

// Red sits in the low byte: 33023 is 255 + 256 * 128, which gives red 255, green 128, blue 0. Text
// without a number, including an empty value, gives 0 and so black.
QColor ColorOfValue(const std::string& value) {
  const long colour = std::strtol(value.c_str(), nullptr, 10);  // 0x00BBGGRR
  return QColor(static_cast<int>(colour & 0xFF), static_cast<int>((colour >> 8) & 0xFF),
                static_cast<int>((colour >> 16) & 0xFF));
}

}  // namespace

std::vector<std::string>& CapturedColors() {
  // One list for the whole run, created at the first call; callers share it through the reference.
  static std::vector<std::string> colors;
  return colors;
}

std::string HtmlColor(std::uint32_t rgb) {
  // Room for "#", six digits and the terminating null. The mask drops the top byte, which would
  // otherwise add digits: 0xFFFF8000 becomes "#FF8000".
  char text[8];
  std::snprintf(text, sizeof text, "#%06X", rgb & 0xFFFFFF);
  return text;
}

// Here red is the high byte of rgb, while COLOR is written with red lowest. 0xFF8000 at (10, 20)
// gives "COLOR=33023, COORDS=10.20, R=255, G=128, B=0, HEX=#FF8000". The coordinates are joined by
// a dot because the comma separates items.
std::string ColorRecord(std::uint32_t rgb, QPoint cursor) {
  const unsigned r = (rgb >> 16) & 0xFF, g = (rgb >> 8) & 0xFF, b = rgb & 0xFF;
  return "COLOR=" + std::to_string(r + 256 * g + 65536 * b) + ", COORDS=" + std::to_string(cursor.x()) + "." +
         std::to_string(cursor.y()) + ", R=" + std::to_string(r) + ", G=" + std::to_string(g) + ", B=" +
         std::to_string(b) + ", HEX=" + HtmlColor(rgb);
}

std::string ColorRecordValue(const std::string& record, const std::string& key) {
  for (const QString& item : QString::fromStdString(record).split(',', Qt::SkipEmptyParts)) {
    const QString pair = item.trimmed();
    // The whole key is compared, so "R" does not match "COLOR". The first match wins, and a
    // missing key gives an empty string.
    if (pair.section('=', 0, 0).compare(QString::fromStdString(key), Qt::CaseInsensitive) == 0)
      return pair.section('=', 1).toStdString();
  }
  return {};
}

void ExportColors(const std::vector<std::string>& records, const std::string& path) {
  std::string text;
  for (const std::string& record : records) text += record + "\r\n";
  if (!WriteFileAtomically(path, text)) {
    // Saved at once, since building the message may change errno.
    const int code = errno;
    throw EFileError(
        TranslateFormat("Messages.ErroreScritturaFile", "Impossibile scrivere il file {0}. {1}", {path, SystemErrorText(code)}),
        code);
  }
}

TFormColoriCatturati::TFormColoriCatturati(std::vector<std::string>& colors, QWidget* owner)
    : QDialog(owner), colors_(colors), grid_(new QTableWidget(this)), swatch_(new QFrame(this)) {
  setObjectName("FormColoriCatturati");
  setWindowTitle(QStringLiteral("Colori Catturati"));
  setAttribute(Qt::WA_DeleteOnClose);
  resize(413, 427);

  auto* bar = new QToolBar(this);
  bar->setObjectName("BarraStrumenti");
  btnExport_ = NamedToolButton(bar, "BtnExportColors", QString(), QStringLiteral("Esporta i colori fin qui acquisiti in un file di testo"));
  btnClear_ = NamedToolButton(bar, "BtnClearColors", QString(), QStringLiteral("Elimina i colori fin qui acquisiti"));
  bar->addWidget(btnExport_);
  bar->addWidget(btnClear_);
  connect(btnExport_, &QToolButton::clicked, this, [this] { BtnExportColorsClick(); });
  connect(btnClear_, &QToolButton::clicked, this, [this] { BtnClearColorsClick(); });

  grid_->setObjectName("Grid");
  grid_->setColumnCount(2);
  grid_->setColumnWidth(0, 64);
  grid_->setColumnWidth(1, 309);
  grid_->verticalHeader()->hide();
  grid_->verticalHeader()->setDefaultSectionSize(20);
  grid_->setSelectionBehavior(QAbstractItemView::SelectRows);
  grid_->setSelectionMode(QAbstractItemView::SingleSelection);
  grid_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  // Grid rows count from 0 and ShowColorDetails from 1. When no cell is current the row is -1,
  // which becomes 0 and is ignored there.
  connect(grid_, &QTableWidget::currentCellChanged, this, [this](int row) { ShowColorDetails(row + 1); });

  auto* title = new TFlatPanel(this);
  title->setObjectName("PnlTtlCampi");
  title->SetCaption(QStringLiteral(" Info Colore"));
  // The panel asks for no height of its own: the grid above would take it all.
  title->setFixedHeight(title->fontMetrics().height() + 8);
  auto* fields = new QFormLayout;
  // ShowColorDetails finds the edits by these object names, so a name changed here must change
  // there too; a failed lookup would be a null pointer.
  for (const auto& [name, caption] : {std::pair{"EditS_Colore", "Colore:"}, {"EditS_Hex", "HTML:"}, {"EditS_R", "R:"},
                                      {"EditS_G", "G:"}, {"EditS_B", "B:"}, {"EditS_X", "X:"}, {"EditS_Y", "Y:"}}) {
    auto* edit = new QLineEdit(this);
    edit->setObjectName(name);
    auto* label = new QLabel(QString::fromUtf8(caption), this);
    // mid(6) skips "EditS_", so "EditS_Hex" gets the label name "LblHex".
    label->setObjectName(QStringLiteral("Lbl") + QString::fromUtf8(name).mid(6));
    fields->addRow(label, edit);
  }
  swatch_->setObjectName("PnlColore");
  swatch_->setFixedSize(40, 40);
  // Needed for the palette's Window colour, set in ShowColorDetails, to be painted.
  swatch_->setAutoFillBackground(true);
  fields->addRow(swatch_);

  auto* layout = new QVBoxLayout(this);
  layout->addWidget(bar);
  layout->addWidget(grid_, 1);
  layout->addWidget(title);
  layout->addLayout(fields);
}

QLineEdit* TFormColoriCatturati::Field(const char* name) const { return findChild<QLineEdit*>(name); }

int TFormColoriCatturati::ShowColors() {
  FillGrid();
  // With WA_DeleteOnClose set, exec deletes the form before it returns. The form must therefore be
  // created with new, and no member may be touched after this call.
  return exec();
}

void TFormColoriCatturati::FillGrid() {
  grid_->clearContents();
  grid_->setRowCount(static_cast<int>(colors_.size()));
  grid_->setHorizontalHeaderLabels({QString::fromStdString(Translate("Messages.ColColore", "Colore")),
                                    QString::fromStdString(Translate("Messages.ColDettaglio", "Dettaglio"))});
  for (int i = 0; i < static_cast<int>(colors_.size()); ++i) {
    const std::string& record = colors_[static_cast<std::size_t>(i)];
    auto* swatch = new QTableWidgetItem;
    swatch->setBackground(ColorOfValue(ColorRecordValue(record, "COLOR")));
    // The table takes ownership of its items and deletes any it replaces.
    grid_->setItem(i, 0, swatch);
    grid_->setItem(i, 1, new QTableWidgetItem(QString::fromStdString(record)));
  }
}

void TFormColoriCatturati::ShowColorDetails(int row) {
  // A row outside the list, or an empty record below, leaves the fields and swatch as they were.
  if (row < 1 || row > static_cast<int>(colors_.size())) return;
  const std::string& record = colors_[static_cast<std::size_t>(row - 1)];
  if (record.empty()) return;
  // "10.20" is split at the dot into X 10 and Y 20.
  const QString coords = QString::fromStdString(ColorRecordValue(record, "COORDS"));
  const std::pair<const char*, QString> values[] = {
      {"EditS_Colore", QString::fromStdString(ColorRecordValue(record, "COLOR"))},
      {"EditS_R", QString::fromStdString(ColorRecordValue(record, "R"))},
      {"EditS_G", QString::fromStdString(ColorRecordValue(record, "G"))},
      {"EditS_B", QString::fromStdString(ColorRecordValue(record, "B"))},
      {"EditS_X", coords.section('.', 0, 0)},
      {"EditS_Y", coords.section('.', 1)},
      {"EditS_Hex", QString::fromStdString(ColorRecordValue(record, "HEX"))}};
  for (const auto& [name, value] : values) Field(name)->setText(value);
  QPalette palette = swatch_->palette();
  // Reads back the field filled by the loop above, so it must come after it.
  palette.setColor(QPalette::Window, ColorOfValue(Field("EditS_Colore")->text().toStdString()));
  swatch_->setPalette(palette);
}

void TFormColoriCatturati::BtnClearColorsClick() {
  colors_.clear();
  FillGrid();
}

void TFormColoriCatturati::BtnExportColorsClick() {
  const QString path = SaveFileName(TDialogPurpose::ColorList, this, QString(), QString(), QString());
  // An empty path means no file was chosen, so nothing is written.
  if (path.isEmpty()) return;
  // A write failure is shown here, because an exception must not escape from a slot into Qt's
  // event loop.
  try {
    ExportColors(colors_, path.toStdString());
  } catch (const std::exception& e) {
    ShowAppError(e.what());
  }
}

void TFormColoriCatturati::showEvent(QShowEvent* event) {
  // Translated when shown rather than when built; with no language set, the captions from the
  // constructor stay.
  if (!ProgramSettings.Lingua.empty()) TranslateForm(this, ProgramSettings.Lingua);
  SetButtonGlyph(btnExport_, "IcoSalva", 1);
  SetButtonGlyph(btnClear_, "BtnAnnulla", 2);
  QDialog::showEvent(event);
}

}  // namespace ravelo
