/*
 * Checks the help shown for a form, from the placeholder page and the external viewer to the small
 * hint window beside a button. Page text, version numbers and window placement are compared as
 * plain results. The other tests use real files, a shell script in place of the viewer and real
 * widgets. Language, data folder and viewer are shared by the whole program, so the tests that
 * change them put them back before they end.
 */
#include "ui/Help.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QPushButton>
#include <QWindow>
#include <cstdio>
#include <filesystem>
#include <sys/stat.h>

#include "controls/HintBox.h"
#include "foundation/AtomicFile.h"
#include "foundation/Sharedmodule.h"
#include "foundation/Support/Supportfiles.h"
#include "foundation/Support/Supportlanguage.h"
#include "tests/support/TempDir.h"
#include "tests/support/WaitUntil.h"
#include "tests/ui/BoxRecorder.h"
#include "tests/ui/ModalDriver.h"
#include "ui/Suggerimenti.h"

namespace ravelo {
namespace {

TEST(PlaceholderHelpPage, ByteForByte) {
  // Opens two nested tables and stops inside the inner row. Each use adds its own cell, which
  // frameEnd then closes, so the two have to be used as a pair.
  const std::string frame =
      "<table bgcolor=#73731E cellpadding=0 cellspacing=1 width=\"100%\">\r\n"
      "\t<tr>\r\n"
      "\t\t<td>\r\n"
      "\t\t<table bgcolor=#FFFFAA cellpadding=0 cellspacing=1  width=\"100%\">\r\n"
      "\t\t\t<tr>\r\n";
  const std::string frameEnd =
      "\t\t\t\t</td>\r\n"
      "\t\t\t</tr>\r\n"
      "\t\t</table>\r\n"
      "\t\t</td>\r\n"
      "\t</tr>\r\n"
      "</table>\r\n";
  const std::string expected = "<html>\r\n<head>\r\n<title>Salva &amp; &lt;invia&gt; </title>\r\n</head>\r\n<body>\r\n" +
                               frame + "\t\t\t\t<td>\r\n\t\t\t\t<b><font size=+1> &nbsp Salva &amp; &lt;invia&gt; </font></b>\r\n" +
                               frameEnd + "<p>\r\nHelp In Costruzione.\r\n</p>\r\n" + frame +
                               "\t\t\t\t<td align=right>\r\n\t\t\t\t<font size=-1> Salva &amp; &lt;invia&gt; </font>\r\n" +
                               frameEnd + "</body>\r\n</html>\r\n";
  const std::string page = PlaceholderHelpPage("Salva & <invia>");
  EXPECT_EQ(page, expected);
  // Five lines of head, 5 + 2 + 6 for the upper frame, 3 for the paragraph, 13 for the lower frame
  // and 2 to close make 36.
  EXPECT_EQ(std::count(page.begin(), page.end(), '\n'), 36);
}

TEST(VersionToNumber, PartByPartWithMissingPartsAsZero) {
  // The width is the number of decimal digits each part gets, so 1.5.8 at width 3 is 1 * 1000000 +
  // 5 * 1000 + 8, and 3 at width 2 is 3 * 10000. The result is -1 for empty text, for a fourth
  // part, for 1000 in three digits, and for 99 at width 4, which would exceed 32 bits. A trailing
  // b in either case turns the last part from 8 into 81.
  struct Case {
    const char* text;
    int width;
    std::int32_t number;
  } cases[] = {
      {"1.5.8", 3, 1005008}, {"1.10.2", 3, 1010002}, {"2.0", 3, 2000000}, {"1.6", 3, 1006000},
      {"1.5.8b", 3, 1005081}, {"1.5.8B", 3, 1005081}, {"", 3, -1},        {"1.5.8.1", 3, -1},
      {"1.1000.0", 3, -1},    {"99.0.0", 4, -1},      {"3", 2, 30000},    {" 1 . 5 ", 3, 1005000},
  };
  for (const auto& c : cases) EXPECT_EQ(VersionToNumber(c.text, c.width), c.number) << c.text;
  EXPECT_GT(VersionToNumber("1.6", 3), VersionToNumber("1.5.8", 3));
  // As text "1.5.10" sorts before "1.5.9"; as numbers 1005010 is above 1005009.
  EXPECT_GT(VersionToNumber("1.5.10", 3), VersionToNumber("1.5.9", 3));
}

// Works on the test program's own Help folder; the one test that does.
TEST(ShowHelp, PlaceholderInTheUserDataFolderThenViewerWithSeparateArguments) {
  test::TempDir dir;
  test::BoxRecorder boxes;
  SetUserDataDir(dir.Path() + "user/");
  const std::string help = GetAppSubFolder("Help");
  std::filesystem::create_directories(help);
  QDialog form;
  // The process id in the name keeps the page apart from any other file in the real Help folder.
  form.setObjectName(QString("FormHelp%1").arg(::getpid()));
  form.setWindowTitle("Propriet\xC3\xA0 & altro");
  const std::string page = dir.Path() + "user/Help/" + form.objectName().toStdString() + ".htm";

  // The folder beside the program is only read.
  ShowHelp(&form);
  ASSERT_TRUE(FileExists(page));
  EXPECT_FALSE(FileExists(help + form.objectName().toStdString() + ".htm"));
  std::string bytes;
  ASSERT_TRUE(ReadWholeFile(page, bytes));
  // The title went in as UTF-8, but the page holds the accented letter as the single byte E0.
  EXPECT_NE(bytes.find("<title>Propriet\xE0 &amp; altro </title>"), std::string::npos);

  // With the viewer installed beside the program, the page goes to it as one argument.
  const std::string viewer = help + "Guidora.exe";
  const std::string args = dir.Path() + "args.txt";
  // The script writes each argument on a line of its own in brackets, so a path split in two would
  // show as two lines. Mode 0755 is needed for it to be started as a program.
  WriteFileAtomically(viewer, "#!/bin/sh\nfor a in \"$@\"; do echo \"[$a]\"; done > '" + args + "'\n", 0755);
  ShowHelp(&form);
  // The viewer's shell writes its line once it has started.
  test::WaitUntil([&] { return dir.Read("args.txt") == "[" + page + "]\n"; });
  EXPECT_EQ(dir.Read("args.txt"), "[" + page + "]\n");
  ::unlink(viewer.c_str());
  EXPECT_TRUE(boxes.boxes.empty());
  SetUserDataDir("");
}

// A window that would pass an edge is moved back by its own size: 1000 + 422 exceeds 1280, giving
// 1000 - 422 = 578, and 900 + 179 exceeds 1024, giving 721. Touching the edge still fits, as 858 +
// 422 is exactly 1280.
TEST(QuickHint, PlacedInsideTheScreen) {
  const QSize window(422, 179), screen(1280, 1024);
  EXPECT_EQ(PlaceQuickHint({100, 100}, window, screen), QPoint(100, 100));
  EXPECT_EQ(PlaceQuickHint({1000, 100}, window, screen), QPoint(578, 100));   // left of the corner
  EXPECT_EQ(PlaceQuickHint({100, 900}, window, screen), QPoint(100, 721));    // above it
  EXPECT_EQ(PlaceQuickHint({858, 845}, window, screen), QPoint(858, 845));    // exactly fits
}

TEST(QuickHint, ShowsTheFileBesideTheButton) {
  test::TempDir dir;
  QWidget owner;
  auto* button = new QPushButton("H", &owner);
  owner.show();
  ShowQuickHint(dir.Path() + "missing.hpr", button);
  const auto hints = [] {
    std::vector<TFormSuggerimenti*> found;
    for (QWidget* w : QApplication::topLevelWidgets())
      if (auto* f = qobject_cast<TFormSuggerimenti*>(w); f && f->isVisible()) found.push_back(f);
    return found;
  };
  EXPECT_TRUE(hints().empty());
  ShowQuickHint(dir.Write("FormMailTo.hpr", "<B>Mittente</B>\r\nl'indirizzo \xE8 richiesto\r\n"), button);
  const auto shown = hints();
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0]->windowTitle(), "Suggerimenti");
  // The byte E8 in the file is read as one accented letter, and the final line break adds no empty
  // line.
  EXPECT_EQ(shown[0]->HintBox()->Lines(), (QStringList{"<B>Mittente</B>", "l'indirizzo \u00E8 richiesto"}));
  shown[0]->close();

  // In another language, the hints of its language file.
  TStringList english;
  english.Add("*Messages.TtlSuggerimenti=Hints");
  // The key is the file's name without its extension, and the section sign, C2 A7 in UTF-8, ends
  // each line of the hint.
  english.Add("*Hints.FormMailTo=<B>Sender</B>\xC2\xA7the address is required\xC2\xA7");
  LoadMessageLines(english);
  ShowQuickHint(dir.Path() + "FormMailTo.hpr", button);
  // Freed before the checks, which shows that the open window keeps the texts it was given.
  FreeMessages();
  ASSERT_EQ(hints().size(), 1u);
  EXPECT_EQ(hints()[0]->windowTitle(), "Hints");
  EXPECT_EQ(hints()[0]->HintBox()->Lines(), (QStringList{"<B>Sender</B>", "the address is required"}));
  // Qt takes a deleted child out of its parent, so owner will not delete the button a second time.
  delete button;  // the window that asked goes, and its hints with it
  EXPECT_TRUE(hints().empty());
}

// The hints asked for from a modal dialog belong to it: they open above it, where the user can
// read them, rather than beneath it as a window of their own.
TEST(QuickHint, OwnedByTheModalDialogThatAskedForThem) {
  test::TempDir dir;
  const std::string file = dir.Write("FormProva.hpr", "<B>Prova</B>\r\n");
  QDialog dialog;
  auto* button = new QPushButton("?", &dialog);
  QWidget* owner = nullptr;
  bool aboveIt = false;
  // Runs while exec() below is blocking. The findings are kept in variables because the hint
  // window is closed before exec() returns, and reject() is what lets it return.
  test::WhenModal([&](QWidget* modal) {
    ShowQuickHint(file, button);
    for (QWidget* w : QApplication::topLevelWidgets())
      if (auto* hints = qobject_cast<TFormSuggerimenti*>(w); hints && hints->isVisible()) {
        owner = hints->parentWidget();
        // The window system stacks a window above its transient parent, so the parent widget alone
        // would not prove the order.
        aboveIt = hints->windowHandle() && hints->windowHandle()->transientParent() == modal->windowHandle();
        hints->close();
      }
    static_cast<QDialog*>(modal)->reject();
  });
  dialog.exec();
  EXPECT_EQ(owner, &dialog);
  EXPECT_TRUE(aboveIt);
}

}  // namespace
}  // namespace ravelo
