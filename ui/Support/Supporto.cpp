/*
 * Starts programs from a command line, words system failures for the user, and supplies file icons
 * and the identity of the pointer's shape. A failed start passes from ExecuteCommand through
 * ShowCommandError and ShowSystemError to SystemErrorMessage, which joins a translated line with
 * the system's text for the code. The two icon lists are held here for the whole program and stay
 * null until CreateShellImageLists has run, so that call has to come before their getters are of
 * use.
 */
#include "ui/Support/Supporto.h"

#include <QApplication>
#include <QFileIconProvider>
#include <QFileInfo>
#include <QMessageBox>
#include <QPixmap>

#include "foundation/Support/Supportlanguage.h"
#include "foundation/SystemError.h"
#include "platform/CommandLine.h"
#include "platform/Process.h"
#include "platform/Services.h"

namespace ravelo {
namespace {

// Owns its list, as gSmallImages does; the getters lend out bare pointers. A second
// CreateShellImageLists replaces both lists and deletes the old ones, so a pointer taken earlier
// must not be kept across it.
std::unique_ptr<TShellImageList> gLargeImages;
std::unique_ptr<TShellImageList> gSmallImages;

}  // namespace

// The caller gets the process id or 0, not the reason for a failure: that goes to the user in a
// box, owned by whichever window is active at that moment.
long ExecuteCommand(std::string_view commandLine) {
  int error = 0;
  const pid_t pid = platform::StartProcess(platform::SplitCommandLine(commandLine), error);
  // StartProcess fills error by reference; it is read only when the id is not positive.
  if (pid > 0) return pid;
  ShowCommandError(QApplication::activeWindow(), std::string(commandLine), error);
  return 0;
}

std::string SystemErrorMessage(const std::string& what, int code) {
  // With the default wording and what = notes.txt, the first line is: Trying to open "notes.txt".
  // The system's own text for the code stands on the second line.
  return TranslateFormat("Messages.TentativoApertura", "Trying to open \"{0}\"", {what}) + "\r\n" +
         SystemErrorText(code);
}

void ShowSystemError(QWidget* owner, const std::string& caption, const std::string& what, int code) {
  // The box is modal: this returns once the user has closed it, and which button closed it is not
  // passed on.
  QMessageBox::warning(owner, QString::fromStdString(caption), QString::fromStdString(SystemErrorMessage(what, code)));
}

void ShowCommandError(QWidget* owner, const std::string& commandLine, int code) {
  ShowSystemError(owner, Translate("Messages.TtlErroreComando", "Error executing command"), commandLine, code);
}

unsigned long GetCurrentCursor() {
  platform::CursorImage image;
  // The serial stands for the shape, so two calls can be compared to see whether the pointer
  // changed; 0 is kept for a cursor that could not be read.
  return platform::CurrentServices().Cursor().CurrentCursor(image) ? image.serial : 0;
}

QPixmap TShellImageList::IconFor(const std::string& path) const {
  // Built at the first call and then shared by the lists of both sizes; only the pixmap asked of
  // it depends on size_.
  static const QFileIconProvider provider;
  // size_ is the most that is asked for: QIcon does not enlarge a picture, so an icon that exists
  // only in a smaller size comes back smaller than IconSize().
  return provider.icon(QFileInfo(QString::fromStdString(path))).pixmap(size_, size_);
}

std::unique_ptr<TShellImageList> CreateShellImageList(std::string_view name) {
  // The match is exact, case included: "large" gives nullptr.
  if (name == "LARGE") return std::make_unique<TShellImageList>(32);
  if (name == "SMALL") return std::make_unique<TShellImageList>(16);
  return nullptr;
}

TShellImageList* LargeShellImages() { return gLargeImages.get(); }
TShellImageList* SmallShellImages() { return gSmallImages.get(); }

void CreateShellImageLists() {
  gLargeImages = CreateShellImageList("LARGE");
  gSmallImages = CreateShellImageList("SMALL");
}

}  // namespace ravelo
