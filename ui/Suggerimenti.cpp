/*
 * Shows the hint text of a file in a small window that goes away by itself. ShowQuickHint picks
 * the text, translated or from the file, creates the window and passes it to ShowHint, which fills
 * the hint box and leaves the position to PlaceAndShow. With an anchor the window stays open
 * beside it without blocking; without one it runs modally.
 */
#include "ui/Suggerimenti.h"

#include <QEvent>
#include <QGuiApplication>
#include <QScreen>
#include <QVBoxLayout>

#include "controls/HintBox.h"
#include "foundation/Settings.h"
#include "foundation/Support/Supportfiles.h"
#include "foundation/Support/Supportlanguage.h"
#include "ui/Parentedmodalform.h"

namespace ravelo {

// Each axis is handled alone, and an exact fit stays put. On a 1920 x 1080 screen a 422 x 179
// window anchored at (1600, 1000) would reach 2022 and 1179, so it moves to (1178, 821).
QPoint PlaceQuickHint(QPoint anchor, QSize window, QSize screen) {
  QPoint p = anchor;
  if (screen.width() < p.x() + window.width()) p.rx() -= window.width();
  if (screen.height() < p.y() + window.height()) p.ry() -= window.height();
  return p;
}

TFormSuggerimenti::TFormSuggerimenti(QWidget* owner) : QDialog(owner, Qt::Tool), hintBox_(new THintBox) {
  setObjectName("FormSuggerimenti");
  setWindowTitle(QStringLiteral("Suggerimenti"));
  setAttribute(Qt::WA_DeleteOnClose);
  resize(422, 179);
  auto* outer = new QWidget(this);
  outer->setObjectName("PnlEsterno");
  auto* inner = new QWidget(outer);
  inner->setObjectName("PnlInterno");
  hintBox_->setObjectName("HintBox");
  hintBox_->setParent(inner);
  QFont bold = hintBox_->font();
  bold.setBold(true);
  hintBox_->setFont(bold);
  (new QVBoxLayout(inner))->addWidget(hintBox_);
  (new QVBoxLayout(outer))->addWidget(inner);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(outer);
}

void TFormSuggerimenti::ShowHint(const std::string& caption, const TStringList& lines, QWidget* anchor) {
  setWindowTitle(QString::fromStdString(caption));
  QStringList text;
  for (int i = 0; i < lines.Count(); ++i) text << QString::fromStdString(lines[i]);
  hintBox_->SetLines(text);
  PlaceAndShow(anchor);
}

void TFormSuggerimenti::PlaceAndShow(QWidget* anchor) {
  const QScreen* screen = anchor && anchor->screen() ? anchor->screen() : QGuiApplication::primaryScreen();
  const QSize screenSize = screen ? screen->size() : QSize(0, 0);
  if (anchor) {
    // pos() is relative to the parent, hence the mapping; for a widget without a parent it is
    // already a screen position.
    const QPoint corner = anchor->parentWidget() ? anchor->parentWidget()->mapToGlobal(anchor->pos()) : anchor->pos();
    move(PlaceQuickHint(corner, size(), screenSize));
    // The hints belong to the window that asked for them and go with it.
    connect(anchor, &QObject::destroyed, this, &QWidget::close);
    show();
    activateWindow();
  } else {
    move((screenSize.width() - width()) / 2, (screenSize.height() - height()) / 2);
    // WA_DeleteOnClose frees the window when exec ends, so nothing may use this object afterwards.
    exec();
  }
}

void TFormSuggerimenti::changeEvent(QEvent* event) {
  QDialog::changeEvent(event);
  // ActivationChange also arrives when the window gains the focus, so the active state is checked
  // as well; the visibility test skips a window that is already hidden.
  if (event->type() == QEvent::ActivationChange && isVisible() && !isActiveWindow()) close();
}

TFormSuggerimenti* CreateHintForm(QWidget* owner) { return CreateForm<TFormSuggerimenti>(owner); }

void ShowQuickHint(const std::string& file, QWidget* anchor) {
  // The file has to exist even when a translated text would be shown instead of its lines.
  if (!FileExists(file)) return;
  TStringList lines;
  if (const std::string translated = Translate(QuickHintKey(file), ""); !translated.empty())
    for (const std::string& line : SplitAtSectionSign(translated, true)) lines.Add(line);
  else
    lines = ReadWindows1252Lines(file);
  if (TFormSuggerimenti* window = CreateHintForm(anchor ? anchor->window() : nullptr)) window->ShowHint(Translate("Messages.TtlSuggerimenti", "Suggerimenti"), lines, anchor);
}

// The folder and extension are dropped, so files that differ only in those share one translated
// message.
std::string QuickHintKey(const std::string& file) { return "Hints." + FileNameWithoutExt(file); }

}  // namespace ravelo
