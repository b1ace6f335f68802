/*
 * Gives the designer tests a repeatable setting and the means to drive and judge the forms. The
 * fixture builds a user data folder with small generated pictures and a palette library, and Open
 * creates a designer that finds them. Mouse helpers take page coordinates and send the events
 * straight to the page widget. Rendered images are compared with stored golden ones within a
 * tolerance, under one font set for the whole run.
 */
#include "tests/designer/DesignerTestSupport.h"

#include <QApplication>
#include <QFont>
#include <QMouseEvent>

#include <cstdlib>

#include "designer/Designerpage.h"
#include "foundation/Sharedmodule.h"
#include "imaging/Bmpfile.h"

namespace ravelo::test {
namespace {

// Captions and texts paint with a font Debian ships (fonts-dejavu-core), whatever the
// desktop's default is.
class PinnedFont : public ::testing::Environment {
 public:
  void SetUp() override { QGuiApplication::setFont(QFont("DejaVu Sans")); }
};
// Registered while statics are initialised, before main. SetUp runs later, inside RUN_ALL_TESTS,
// when main has already created the application. GoogleTest takes ownership and deletes the
// environment.
const auto* const kPinnedFont = ::testing::AddGlobalTestEnvironment(new PinnedFont);

// A checkerboard of single pixels, with b at the top left corner and a wherever x + y is odd.
QImage Filled(int w, int h, QRgb a, QRgb b) {
  QImage image(w, h, QImage::Format_RGB32);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) image.setPixel(x, y, (x + y) % 2 ? a : b);
  return image;
}

}  // namespace

TestDesigner* DesignerFormFixture::Open(const std::string& folder, const std::string& schema) {
  auto* designer = new TestDesigner(folder);
  designer->setAttribute(Qt::WA_DeleteOnClose, false);
  // Answers the request for a picture with the fixture's logo, so no file dialog waits for a user.
  // It is set before the schema is opened.
  designer->SetAskPicture([picture = userData_ + "Pics/Logo.bmp"] { return picture; });
  // Frees the designer of an earlier Open, so pointers into that one end here.
  owned_.reset(designer);
  designer->OpenSchema(schema);
  return designer;
}

std::string DesignerFormFixture::Components() { return std::string(RAVELO_DATA_DIR) + "/Components/"; }

std::string DesignerFormFixture::PdfComponents() { return std::string(RAVELO_DATA_DIR) + "/PdfDesigner/Components/"; }

// Sends press, move and release one after another, each handled before sendEvent returns. Equal
// points make a plain click. The move names no button as its cause but reports the held one, and
// the release reports none held, as Qt does for real input.
void DragOnPage(QWidget* page, QPoint from, QPoint to, Qt::MouseButton button, Qt::KeyboardModifiers keys) {
  from += TDesignerPage::kContentOrigin;
  to += TDesignerPage::kContentOrigin;
  QMouseEvent press(QEvent::MouseButtonPress, from, page->mapToGlobal(from), button, button, keys);
  QApplication::sendEvent(page, &press);
  QMouseEvent move(QEvent::MouseMove, to, page->mapToGlobal(to), Qt::NoButton, button, keys);
  QApplication::sendEvent(page, &move);
  QMouseEvent release(QEvent::MouseButtonRelease, to, page->mapToGlobal(to), button, Qt::NoButton, keys);
  QApplication::sendEvent(page, &release);
}

void DoubleClickOnPage(QWidget* page, QPoint at) {
  // Qt reports a double click as press, release, double click, release. This call supplies the
  // first pair and adds the content origin itself, so the point is shifted only afterwards.
  DragOnPage(page, at, at);
  at += TDesignerPage::kContentOrigin;
  QMouseEvent twice(QEvent::MouseButtonDblClick, at, page->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton,
                    Qt::NoModifier);
  QApplication::sendEvent(page, &twice);
  QMouseEvent release(QEvent::MouseButtonRelease, at, page->mapToGlobal(at), Qt::LeftButton, Qt::NoButton,
                      Qt::NoModifier);
  QApplication::sendEvent(page, &release);
}

// A void function of its own, because ASSERT cannot be used in a constructor. A failure returns
// from here only, and the caller goes on.
void SavePng(const QImage& image, const std::string& path) {
  ASSERT_TRUE(image.save(QString::fromStdString(path), "PNG")) << path;
}

DesignerFixture::DesignerFixture() : userData_(temp_.Path() + "user/") {
  SetUserDataDir(userData_);
  // Called for the effect of creating the folders, which the files written below need. The user
  // data folder must be set first.
  for (const char* folder : {"Pics", "Palette", "Components/Pics"}) UserSubFolder(folder);
  temp_.Write("user/Palette/Frecce.lib",
              "[Freccia]\r\n0,0,1,255,0,0=0,0.3,0.6,0.3,0.6,0,1,0.5,0.6,1,0.6,0.7,0,0.7\r\n[Altro]\r\nOwn=0,0,1,1\r\n");
  SaveBmpFile(Filled(4, 4, qRgb(255, 200, 0), qRgb(0, 120, 255)), userData_ + "Palette/Trama.bmp");
  SavePng(Filled(8, 8, qRgb(0, 160, 0), qRgb(0, 90, 0)), userData_ + "Components/Pics/Bordo.png");
  SavePng(Filled(8, 8, qRgb(160, 0, 0), qRgb(90, 0, 0)), userData_ + "Components/Pics/Angolo.png");
  // Enlarges the 3 by 2 pattern twentyfold, so each of its pixels becomes a block of 20 by 20.
  SaveBmpFile(PatternPicture().scaled(60, 40), userData_ + "Pics/Logo.bmp");
  SavePng(PatternPicture().scaled(60, 40), userData_ + "Pics/Logo.png");
}

// The user data folder is shared by the whole program, so this fixture's temporary one must not
// stay set for the next test.
DesignerFixture::~DesignerFixture() { SetUserDataDir(""); }

std::string DesignerFixture::Component(const std::string& name, const std::string& lines) const {
  return temp_.Write(name + ".cmp", "[ObjectProperties]\r\n" + lines);
}

// Six different colours in two rows, so a mirrored or turned picture can be told from the right
// one. Index 4, for example, lands at x = 1, y = 1.
QImage PatternPicture() {
  QImage image(3, 2, QImage::Format_RGB32);
  const QRgb colours[] = {qRgb(255, 0, 0), qRgb(0, 255, 0), qRgb(0, 0, 255),
                          qRgb(255, 255, 0), qRgb(0, 255, 255), qRgb(255, 0, 255)};
  for (int i = 0; i < 6; ++i) image.setPixel(i % 3, i / 3, colours[i]);
  return image;
}

std::string GoldenPath(const std::string& name) { return std::string(DESIGNER_GOLDEN_DIR) + "/" + name; }

::testing::AssertionResult MatchesGoldenImage(const QImage& image, const std::string& name) {
  const QString path = QString::fromStdString(GoldenPath(name + ".png"));
  // With this variable set the image is stored as the new golden one and the check succeeds
  // without comparing anything.
  if (std::getenv("RAVELO_WRITE_GOLDEN")) {
    if (!image.save(path, "PNG")) return ::testing::AssertionFailure() << "cannot write " << path.toStdString();
    return ::testing::AssertionSuccess();
  }
  const QImage golden = QImage(path).convertToFormat(QImage::Format_RGB32);
  // Checked after the conversion, which leaves a null image null.
  if (golden.isNull()) return ::testing::AssertionFailure() << "no golden image " << path.toStdString();
  const QImage actual = image.convertToFormat(QImage::Format_RGB32);
  // The sizes must agree before the loop, which reads both images at the same coordinates.
  if (golden.size() != actual.size()) return ::testing::AssertionFailure() << name << ": size differs";
  // Glyph edges may differ with the font engine's version; shapes and pictures may not.
  long differing = 0;
  for (int y = 0; y < actual.height(); ++y)
    for (int x = 0; x < actual.width(); ++x) {
      const QRgb a = actual.pixel(x, y), g = golden.pixel(x, y);
      // The three channel differences are added up: 16 in each gives 48 and still passes, one more
      // counts the pixel as different. Up to 400 such pixels are accepted.
      if (std::abs(qRed(a) - qRed(g)) + std::abs(qGreen(a) - qGreen(g)) + std::abs(qBlue(a) - qBlue(g)) > 48) ++differing;
    }
  if (differing > 400) return ::testing::AssertionFailure() << name << ": " << differing << " pixels differ";
  return ::testing::AssertionSuccess();
}

}  // namespace ravelo::test
