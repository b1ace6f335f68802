#include "tests/ui/LayoutCheck.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QMenu>
#include <QPixmap>
#include <QTabWidget>
#include <QVBoxLayout>
#include <functional>
#include <memory>
#include <string>

#include "controls/FlatPanel.h"
#include "controls/HintBox.h"
#include "controls/PngButton.h"

namespace ravelo {
namespace {

QIcon Glyph() {
  QPixmap glyph(16, 16);
  glyph.fill(Qt::darkGreen);
  return QIcon(glyph);
}

const QString kCaption = QStringLiteral("Invert the whole selection");

// Each kind of control that shows a caption: made in a form of its own, then given a size.
struct Kind {
  const char* name;
  std::function<QWidget*(QWidget* form)> make;
};

const Kind kKinds[] = {
    {"label", [](QWidget* form) { return new QLabel(kCaption, form); }},
    {"wrapped label",
     [](QWidget* form) {
       auto* label = new QLabel(kCaption + " " + kCaption, form);
       label->setWordWrap(true);
       return label;
     }},
    {"push button",
     [](QWidget* form) {
       auto* button = new QPushButton(Glyph(), "&" + kCaption, form);
       return button;
     }},
    {"picture button",
     [](QWidget* form) {
       auto* button = new TPNGButton(form);
       button->setText(kCaption);
       QPixmap glyph(24, 24);
       glyph.fill(Qt::red);
       button->SetImageNormal(glyph);
       return button;
     }},
    {"tool button beside its icon",
     [](QWidget* form) {
       auto* button = new QToolButton(form);
       button->setText(kCaption);
       button->setIcon(Glyph());
       button->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
       return button;
     }},
    {"check box", [](QWidget* form) { return new QCheckBox(kCaption, form); }},
    {"radio button", [](QWidget* form) { return new QRadioButton(kCaption, form); }},
    {"group box", [](QWidget* form) { return new QGroupBox(kCaption, form); }},
    {"flat panel",
     [](QWidget* form) {
       auto* panel = new TFlatPanel(form);
       panel->SetCaption(kCaption);
       return panel;
     }},
    {"hint box",
     [](QWidget* form) {
       auto* hint = new THintBox(form);
       hint->SetText(kCaption + " <b>" + kCaption + "</b> " + kCaption);
       return hint;
     }},
    {"tabs",
     [](QWidget* form) {
       auto* tabs = new QTabWidget(form);
       for (const char* page : {"First page", "Second page", "Third page"}) tabs->addTab(new QWidget, page);
       return tabs;
     }},
    {"menu bar",
     [](QWidget* form) {
       auto* bar = new QMenuBar(form);
       for (const char* menu : {"Images", "Captures", "Designer", "Settings"}) bar->addMenu(menu)->addAction("Item");
       return bar;
     }},
};

// Every kind of control is found cut when narrower than its caption, also by a few pixels (an
// elided tool button, a label losing its last letter), and whole when it has room. A wrapped
// caption is cut when it is too low for its lines.
TEST(LayoutCheck, FindsACaptionCutInEveryKindOfControl) {
  for (const Kind& kind : kKinds) {
    QWidget form;
    form.resize(900, 300);
    QWidget* control = kind.make(&form);
    form.show();
    QApplication::processEvents();
    const QSize wide(std::max(control->sizeHint().width(), 700) + 40, 200);
    control->setGeometry(QRect(QPoint(0, 0), wide));
    if (control->hasHeightForWidth()) control->resize(wide.width(), control->heightForWidth(wide.width()));
    QApplication::processEvents();
    EXPECT_TRUE(test::LayoutFaults(&form).empty()) << kind.name << " with room: " << test::LayoutFaults(&form).front();

    for (const int width : {60, 140}) {
      control->resize(width, control->height());
      QApplication::processEvents();
      EXPECT_GT(test::CaptionShortfall(kind.name == std::string("tabs") ? control->findChild<QTabBar*>() : control), 0)
          << kind.name << " " << width << " wide";
    }
  }
}

// A label a few pixels narrower than its caption loses its last letters.
TEST(LayoutCheck, FindsALabelShortByAFewPixels) {
  QWidget form;
  auto* label = new QLabel(kCaption, &form);
  form.resize(800, 200);
  form.show();
  label->resize(label->sizeHint());
  EXPECT_LE(test::CaptionShortfall(label), 0);
  label->resize(label->width() - 3, label->height());
  EXPECT_GT(test::CaptionShortfall(label), 0);
}

// The style elides a tool button's caption exactly where the check says it is cut: the
// button's painting at each width around the limit is held against its painting with room.
TEST(LayoutCheck, ATooNarrowToolButtonIsElidedWhereTheCheckSaysSo) {
  QWidget form;
  auto* tool = new QToolButton(&form);
  tool->setText(kCaption);
  tool->setIcon(Glyph());
  tool->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
  form.resize(800, 200);
  form.show();
  const int height = tool->sizeHint().height();
  const int frame = tool->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, tool);
  tool->resize(tool->sizeHint().width() + 60, height);
  const QImage whole = tool->grab().toImage();
  tool->resize(10, height);
  const int limit = 10 + test::CaptionShortfall(tool);  // the narrowest width the check finds whole
  for (int width = limit - 3; width <= limit + 3; ++width) {
    tool->resize(width, height);
    // The painting left of the right frame, where the caption's last letters are.
    const QRect caption(0, 0, width - 2 * frame - 1, height);
    const bool elided = tool->grab().toImage().copy(caption) != whole.copy(caption);
    EXPECT_EQ(elided, test::CaptionShortfall(tool) > 0) << width << " wide, whole from " << limit;
  }
}

}  // namespace
}  // namespace ravelo
