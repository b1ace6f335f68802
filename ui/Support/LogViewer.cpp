/*
 * Shows a list of messages, each with a coloured dot for its status, in a modal dialog. Callers
 * build lines with LogViewerLine; ShowLog has LogViewerRows split them again into text and picture
 * index, and adds one list row for each. The two functions must agree on the format, in which the
 * last "=" separates the index.
 */
#include "ui/Support/LogViewer.h"

#include <QHBoxLayout>
#include <QListWidget>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

#include "controls/Colors.h"
#include "foundation/Settings.h"
#include "foundation/Support/Supportstring.h"
#include "ui/Support/Supportform.h"
#include "ui/Support/Supportlanguage.h"

namespace ravelo {
namespace {

constexpr int kRowHeight = 19;
constexpr int kRowColors[] = {0xF2CDB7, 0xF7DFD6};
// The status pictures by index: done, waiting, failed.
const QColor kStatusColors[] = {QColor(0x2E, 0xA0, 0x43), QColor(0xE8, 0xB9, 0x1A), QColor(0xD0, 0x30, 0x30)};

QPixmap StatusPicture(int index) {
  QPixmap picture(14, 14);
  picture.fill(Qt::transparent);
  // An index outside 0 to 2 gives a fully transparent picture of the same size, so the row's text
  // still lines up with the others.
  if (index < 0 || index >= static_cast<int>(std::size(kStatusColors))) return picture;
  QPainter p(&picture);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(kStatusColors[index].darker(150));
  p.setBrush(kStatusColors[index]);
  p.drawEllipse(QRectF(1.5, 1.5, 11, 11));
  return picture;
}

// The text and the image index of a line, split at its last "=".
std::pair<std::string, std::string> SplitLogLine(const std::string& line) {
  // Searching from the end keeps equals signs in the text: "a=b=2" gives "a=b" and "2".
  const auto sign = line.rfind('=');
  if (sign == std::string::npos) return {};
  return {line.substr(0, sign), line.substr(sign + 1)};
}

}  // namespace

std::string LogViewerLine(std::string_view text, int image) {
  std::string line(text);
  // Line breaks become blanks one for one, so "a\r\nb" gets two blanks between its letters.
  for (char& c : line)
    if (c == '\r' || c == '\n') c = ' ';
  return line + "=" + std::to_string(image);
}

std::vector<std::pair<QString, int>> LogViewerRows(const TStringList& lines) {
  std::vector<std::pair<QString, int>> rows;
  for (int i = 0; i < lines.Count(); ++i) {
    const std::string text = SplitLogLine(lines[i]).first;
    int image = 0;
    // The search starts at the first line for every row, so equal texts share the first one's
    // picture: "Copia=1" followed by "copia=2" shows index 1 on both rows. The work grows with the
    // square of the number of lines.
    for (int j = 0; j < lines.Count(); ++j)
      if (const auto [other, index] = SplitLogLine(lines[j]); SameText(other, text)) {
        image = StrToIntDef(index, 0);
        break;
      }
    rows.emplace_back(QString::fromStdString(text), image);
  }
  return rows;
}

TFormLogViewer::TFormLogViewer(QWidget* owner)
    : TModalForm(owner),
      lista_(new QListWidget(this)),
      btnConferma_(CreateDialogButton(this, "BtnConferma", QStringLiteral("Conferma"), QString())) {
  setObjectName("FormLogViewer");
  lista_->setObjectName("Lista");
  lista_->setIconSize(QSize(14, 14));
  SetButtonGlyph(btnConferma_, "BtnConferma", 2);
  connect(btnConferma_, &QPushButton::clicked, this, &QDialog::accept);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(btnConferma_);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(lista_, 1);
  layout->addLayout(buttons);
}

void TFormLogViewer::showEvent(QShowEvent* event) {
  TranslateForm(this, ProgramSettings.Lingua);
  TModalForm::showEvent(event);
}

int TFormLogViewer::ShowLog(const std::string& caption, const TStringList& lines, int width, int height) {
  resize(width, height);
  setWindowTitle(QString::fromStdString(caption));
  int row = 0;
  for (const auto& [text, image] : LogViewerRows(lines)) {
    // Passing lista_ to the constructor adds the item to the list, which then owns it.
    auto* item = new QListWidgetItem(QIcon(StatusPicture(image)), text, lista_);
    item->setToolTip(text);  // a row too long for the list shows whole under the pointer
    // Only the height matters here; it fixes each row at 19 pixels.
    item->setSizeHint(QSize(0, kRowHeight));
    item->setBackground(ToQColor(kRowColors[row++ % 2]));
  }
  // The dialog is freed as exec ends, so a viewer serves for one call; Conferma returns 1, Escape
  // or the close box 0.
  return exec();
}

TFormLogViewer* CreateLogViewer() { return CreateForm<TFormLogViewer>(); }

}  // namespace ravelo
