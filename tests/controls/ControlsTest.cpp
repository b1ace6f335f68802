#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QDialog>
#include <QKeyEvent>
#include <QVBoxLayout>
#include <QGuiApplication>
#include <QLineEdit>
#include <QPalette>
#include <QWidget>
#include <QWindow>
#include <QScreen>
#include <QToolButton>
#include <climits>
#include <cstdlib>
#include <functional>
#include <map>
#include <optional>

#include "controls/ButtonEdit.h"
#include "controls/CheckListBox.h"
#include "controls/Colors.h"
#include "controls/FormPlacement.h"
#include "controls/HintBox.h"
#include "controls/Memo.h"
#include "controls/PngButton.h"
#include "controls/UpDownEdit.h"
#include "tests/support/Typing.h"

namespace ravelo {
namespace {

// In a dialog, Enter in a field presses the picture button made the default, and no other.
TEST(PngButton, EnterPressesOnlyTheDefaultButton) {
  for (const bool withDefault : {false, true}) {
    QDialog dialog;
    auto* field = new QLineEdit(&dialog);
    auto* confirm = new TPNGButton(&dialog);
    auto* cancel = new TPNGButton(&dialog);
    auto* layout = new QVBoxLayout(&dialog);
    for (QWidget* w : {static_cast<QWidget*>(field), static_cast<QWidget*>(confirm), static_cast<QWidget*>(cancel)})
      layout->addWidget(w);
    confirm->setDefault(withDefault);
    int pressed = 0;
    QObject::connect(confirm, &TPNGButton::clicked, [&] { ++pressed; });
    QObject::connect(cancel, &TPNGButton::clicked, [&] { pressed += 10; });
    dialog.show();
    field->setFocus();
    QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    QApplication::sendEvent(field, &enter);
    EXPECT_EQ(pressed, withDefault ? 1 : 0) << withDefault;
  }
}

// Ctrl+V with nothing on the clipboard leaves the text as it is; with text there, pastes it.
TEST(MemoOnDisplay, PastingAnEmptyClipboardLeavesTheText) {
  if (QGuiApplication::platformName() != "xcb") GTEST_SKIP() << "runs on the test display";
  TMemo memo;
  memo.setPlainText("abc");
  memo.moveCursor(QTextCursor::End);
  const auto paste = [&memo] {
    QKeyEvent press(QEvent::KeyPress, Qt::Key_V, Qt::ControlModifier, QStringLiteral("\x16"));
    QApplication::sendEvent(&memo, &press);
  };
  QGuiApplication::clipboard()->clear();
  paste();
  EXPECT_EQ(memo.toPlainText(), "abc");
  QGuiApplication::clipboard()->setText("de");
  paste();
  EXPECT_EQ(memo.toPlainText(), "abcde");
}

TEST(HintBoxHtml, RendersItsTagsAndNothingElse) {
  struct Case {
    QStringList lines;
    QString html;
  } cases[] = {
      {{"<B>bold</b> <i>it</I> <U>u</U>"}, "<b>bold</b> <i>it</i> <u>u</u>"},
      {{"<STRIKE>x</STRIKE><BR>y"}, "<s>x</s><br>y"},
      {{"<CENTER>c</CENTER>", "<right>r</right>"}, "<div align=\"center\">c</div><br><div align=\"right\">r</div>"},
      {{"a < b & <P> c"}, "a &lt; b &amp; &lt;P&gt; c"},
      {{"one", "two"}, "one<br>two"},
      {{}, ""},
  };
  for (const auto& c : cases) EXPECT_EQ(HintBoxHtml(c.lines), c.html) << c.lines.join('|').toStdString();
}

TEST(HintBox, TextIsSplitIntoLines) {
  THintBox box;
  box.SetText("a\r\nb\nc");
  EXPECT_EQ(box.Lines(), (QStringList{"a", "b", "c"}));
  box.Clear();
  EXPECT_TRUE(box.Lines().isEmpty());
}

// A keystroke or a paste that would leave text that is not a number is refused and the box keeps
// what it had; blanks count for nothing.
TEST(UpDownEdit, TakesOnlyWhatKeepsANumber) {
  struct Case {
    const char* before;
    const char* typed;  // key by key
    const char* pasted;
    bool fraction;
    const char* shown;
  } cases[] = {
      {"200", "1 500", "", false, "1 500"},
      {"200", "1'500", "", false, "1500"},
      {"200", "-12a", "", false, "-12"},
      // Kept whole, for the reader to refuse, rather than the digits left without the other keys.
      {"200", "1.500", "", false, "1.500"},
      {"200", "1,5", "", false, "1,5"},
      {"200", "0x5DC", "", false, "0x5DC"},
      {"200", "5e3", "", false, "5e3"},
      {"", "", "1 500", false, "1 500"},
      {"", "", "1.500", false, "1.500"},
      {"7", "", "0x5DC", false, "0x5DC"},
      {"7", "", "12a", false, "7"},
      {"7", "", "5e3x", false, "7"},
      {"", "1,5e-3", "", true, "1,5e-3"},
      {"", "1.2.3", "", true, "1.23"},
      {"", "", "2.5 x", true, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.before) + " + \"" + c.typed + "\" + pasted \"" + c.pasted + "\"");
    TUpDownEdit edit(c.fraction);
    edit.SetText(c.before);
    test::PressKey(edit.Edit(), Qt::Key_A, Qt::ControlModifier);
    test::TypeKeys(edit.Edit(), c.typed);
    if (*c.pasted) test::Paste(edit.Edit(), c.pasted);
    EXPECT_EQ(edit.Text().toStdString(), c.shown);
  }
}

TEST(UpDownEdit, AValueSetFromOutsideStaysAsItIs) {
  TUpDownEdit edit(false);
  edit.SetText("12a");
  EXPECT_EQ(edit.Text(), "12a");
}

// The arrows step by one within the range and leave alone what they did not step: a value
// above the old 0..100 stays, one outside the range is brought back only when stepped.
TEST(UpDownEdit, ArrowsStepWithinTheRange) {
  constexpr int kWhole = INT_MIN;  // no range set
  struct Case {
    int minimum, maximum;
    bool fraction;
    const char* text;
    int steps;  // positive: up presses, negative: down presses
    const char* shown;
  } cases[] = {
      {0, 600000, false, "200", 1, "201"},     {0, 600000, false, "200", -1, "199"},
      {0, 600000, false, "600000", 1, "600000"}, {0, 600000, false, "0", -1, "0"},
      {0, 600000, false, "700000", -1, "600000"}, {1, 32767, false, "", 1, "1"},
      {1, 32767, false, "5", -10, "1"},        {kWhole, 0, false, "100", 1, "101"},
      {kWhole, 0, false, "-5", -1, "-6"},      {kWhole, 0, false, "2147483647", 1, "2147483647"},
      {kWhole, 0, true, "1.5", 1, "2.5"},      {kWhole, 0, true, "1000000", 1, "1000001"},
      // A text a whole-number box does not read is left to the user, not stepped from a guess.
      {0, 600000, false, "1.500", 1, "1.500"}, {0, 600000, false, "5e3", -1, "5e3"},
  };
  for (const auto& c : cases) {
    TUpDownEdit edit(c.fraction);
    if (c.minimum != kWhole) edit.SetRange(c.minimum, c.maximum);
    edit.SetText(c.text);
    EXPECT_EQ(edit.Text().toStdString(), c.text) << "setting a value steps nothing";
    const auto arrows = edit.findChildren<QToolButton*>();
    ASSERT_EQ(arrows.size(), 2);
    QToolButton* arrow = arrows[0]->arrowType() == (c.steps > 0 ? Qt::UpArrow : Qt::DownArrow) ? arrows[0] : arrows[1];
    for (int i = 0; i < std::abs(c.steps); ++i) arrow->click();
    EXPECT_EQ(edit.Text().toStdString(), c.shown) << c.text << " stepped " << c.steps;
  }
}

TEST(FileFilter, DescriptionAndMaskPairsInBothCases) {
  const std::pair<const char*, const char*> cases[] = {
      {"Images|*.png;*.Bmp|All|*", "Images (*.png *.PNG *.Bmp *.bmp *.BMP);;All (*)"},
      // Masks the description shows already are shown once.
      {"File WAV(*.WAV)|*.wav", "File WAV (*.wav *.WAV)"},
      {"File RVL (*.rvl)|*.RVL|Tutti i file (*.*)|*", "File RVL (*.RVL *.rvl);;Tutti i file (*)"},
      {"Copia (vecchia)|*.bak", "Copia (vecchia) (*.bak *.BAK)"},
      // Names without a dot are files too; blanks around the entries go.
      {"File BMP (*.bmp)|*.BMP| Tutti i file (*.*)|*.*", "File BMP (*.BMP *.bmp);;Tutti i file (*)"},
  };
  for (const auto& [filter, expected] : cases) EXPECT_EQ(QtFileFilter(filter).toStdString(), expected) << filter;
}

TEST(Colors, StoredFormAndSystemColours) {
  EXPECT_EQ(ToQColor(0x0000FF), QColor(255, 0, 0));
  EXPECT_EQ(FromQColor(QColor(0x11, 0x22, 0x33)), 0x332211);
  EXPECT_EQ(ColorToRGB(0x12345678), 0x345678);
  EXPECT_EQ(ColorToRGB(kSystemColorBase + 15), FromQColor(QGuiApplication::palette().color(QPalette::Button)));
  EXPECT_EQ(ColorToRGB(kSystemColorBase + 200), 0);
}

TEST(CheckListBox, ReportsOnlyTheUsersTicks) {
  TCheckListBox list;
  int clicks = 0;
  QObject::connect(&list, &TCheckListBox::ClickCheck, [&](int) { ++clicks; });
  list.AddItem("a");
  list.AddItem("b");
  list.SetChecked(1, true);
  EXPECT_TRUE(list.Checked(1));
  EXPECT_FALSE(list.Checked(0));
  EXPECT_FALSE(list.Checked(5));
  EXPECT_EQ(clicks, 0);
  list.item(0)->setCheckState(Qt::Checked);  // as a click does
  EXPECT_EQ(clicks, 1);
}

TEST(FormPlacement, SavedWhenHiddenAndRestoredWhenShown) {
  std::map<std::string, std::string> store;
  const auto read = [&](const std::string& s, const std::string& k) { return store[s + "." + k]; };
  const auto write = [&](const std::string& s, const std::string& k, const std::string& v) {
    store[s + "." + k] = v;
    return true;
  };
  {
    QWidget form;
    TFormPlacement placement(&form);
    placement.IniSection = "FormX";
    placement.SetStorage(read, write);
    form.setGeometry(40, 50, 300, 200);
    form.show();
    form.hide();
  }
  EXPECT_EQ(store["FormX.Width"], "300");
  EXPECT_EQ(store["FormX.Height"], "200");
  EXPECT_EQ(store["FormX.Maximized"], "False");

  store["FormX.Width"] = "320";
  QWidget again;
  TFormPlacement placement(&again);
  placement.IniSection = "FormX";
  placement.SetStorage(read, write);
  again.show();
  EXPECT_EQ(again.width(), 320);
  EXPECT_EQ(again.height(), 200);
}

// A damaged or foreign placement file never opens a window larger than the screen or off it,
// its frame counted; a window saved at the screen's corner comes back there.
TEST(FormPlacement, RestoredWithinTheScreens) {
  const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
  const QSize start(300, 200);
  struct Case {
    std::map<std::string, std::string> keys;
    // The client's size and the frame's corner, from the frame's margins.
    std::function<QSize(QSize frame)> size;
    std::function<std::optional<QPoint>(QSize frame)> corner;
  };
  const Case cases[] = {
      {{{"Width", "100000"}, {"Height", "100000"}}, [&](QSize frame) { return screen.size() - frame; },
       [](QSize) { return std::nullopt; }},
      {{{"Left", "0"}, {"Top", "0"}, {"Width", "320"}, {"Height", "240"}}, [](QSize) { return QSize(320, 240); },
       [&](QSize) { return screen.topLeft(); }},
      {{{"Left", "-5000"}, {"Top", "-5000"}, {"Width", "320"}, {"Height", "240"}}, [](QSize) { return QSize(320, 240); },
       [&](QSize) { return screen.topLeft(); }},
      {{{"Left", "100000"}, {"Top", "100000"}, {"Width", "320"}, {"Height", "240"}},
       [](QSize) { return QSize(320, 240); },
       [&](QSize frame) { return screen.bottomRight() - QPoint(319 + frame.width(), 239 + frame.height()); }},
      {{{"Left", "30"}, {"Top", "40"}, {"Width", "-20"}, {"Height", "x"}}, [&](QSize) { return start; },
       [&](QSize) { return screen.topLeft() + QPoint(30, 40); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.keys.begin()->first + "=" + c.keys.begin()->second);
    QWidget form;
    form.resize(start);
    TFormPlacement placement(&form);
    placement.IniSection = "Form";
    placement.SetStorage([&](const std::string&, const std::string& key) {
      const auto at = c.keys.find(key);
      return at == c.keys.end() ? std::string() : at->second;
    }, [](const std::string&, const std::string&, const std::string&) { return true; });
    form.show();
    ASSERT_NE(form.windowHandle(), nullptr);
    const QMargins m = form.windowHandle()->frameMargins();
    const QSize frame(m.left() + m.right(), m.top() + m.bottom());
    EXPECT_EQ(form.size(), c.size(frame));
    EXPECT_EQ(form.windowHandle()->size(), c.size(frame));
    // Where the window's frame goes is the platform's: within its margins.
    if (const std::optional<QPoint> corner = c.corner(frame)) {
      EXPECT_LE((form.geometry().topLeft() - QPoint(m.left(), m.top()) - *corner).manhattanLength(), 4)
          << form.geometry().x() << "," << form.geometry().y();
    }
  }
}

// The window with its frame (a title bar of 24 pixels, borders of 4) lies within the screen: a
// size of 100000 leaves room for the frame, and a frame stored at 0,0 keeps the title bar on it.
TEST(FormPlacement, TheWindowWithItsFrameLiesWithinTheScreen) {
  const QRect area(0, 0, 1920, 1050);
  const QMargins frame(4, 24, 4, 4);
  struct Case {
    QRect client;
    std::optional<QPoint> framePos;
    QMargins frame;
    QSize minimum;
    QRect expected;
  };
  const Case cases[] = {
      {{50, 50, 100000, 100000}, std::nullopt, frame, {}, {50, 50, 1912, 1022}},
      {{0, 0, 100000, 100000}, QPoint(0, 0), frame, {}, {4, 24, 1912, 1022}},
      {{0, 0, 800, 600}, QPoint(0, 0), frame, {}, {4, 24, 800, 600}},
      {{0, 0, 800, 600}, QPoint(-500, -500), frame, {}, {4, 24, 800, 600}},
      {{0, 0, 800, 600}, QPoint(5000, 5000), frame, {}, {1116, 446, 800, 600}},
      {{0, 0, 10, 10}, QPoint(100, 100), frame, {300, 200}, {104, 124, 300, 200}},
      {{0, 0, 800, 600}, QPoint(0, 0), {}, {}, {0, 0, 800, 600}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.framePos ? std::to_string(c.framePos->x()) : "no position");
    EXPECT_EQ(FitWindowInArea(c.client, c.framePos, c.frame, area, c.minimum), c.expected);
  }
}

}  // namespace
}  // namespace ravelo
