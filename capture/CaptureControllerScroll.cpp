// The main window's scrolling-window captures: the scroll submenu of the notification-area
// menu, offered under "Cattura" too.
#include "capture/CaptureController.h"

#include <QMenu>
#include <algorithm>

#include "capture/Screengrabber.h"
#include "capture/Scrollcapture.h"
#include "foundation/Settings.h"
#include "foundation/Support/Supportlanguage.h"
#include "ui/StandardPrompt.h"
#include "ui/Support/Supportform.h"
#include "ui/Support/Supportmsg.h"

namespace ravelo {
namespace {

// The page count of an item "2" to "9" (a caption may carry an accelerator mark).
int PagesOfCaption(const QString& caption) {
  // The digits are joined in order, so "&3" gives 3. A caption without digits gives 0, the value
  // that the items without a page count pass.
  QString digits;
  for (QChar c : caption)
    if (c.isDigit()) digits += c;
  return digits.toInt();
}

}  // namespace

void TCaptureController::CreateScrollCommands() {
  PopScrollBrute->OnClick = [this](QAction*) { CaptureScrollCommand(false, 0); };
  PopScrollBruteClient->OnClick = [this](QAction*) { CaptureScrollCommand(true, 0); };
  // The handler works on the action it is handed, not on the item of this loop, so Tag and caption
  // are read from the item that was clicked.
  for (QAction* action : PopScrollBruteTimes->actions())
    if (auto* item = qobject_cast<TMenuItem*>(action); item && !item->isSeparator())
      item->OnClick = [this](QAction* i) {
        // Only the end of the object name is compared, so an item with a prefix before
        // "PopNumeroPagine" also asks for the number.
        if (i->objectName().endsWith("PopNumeroPagine"))
          PopNumeroPagineClick(i);
        else
          PscrClick(i);
      };
  CopyMenuItems(host_.HostWidget(), PopScrollBruteClientTimes, PopScrollBruteTimes, false, 1);
  PopCatturaScroll->menuAction()->setEnabled(true);
  // The same menu object goes in ahead of PopCatturaEventi, not a copy: its items, handlers and
  // enabled state are shared by both places.
  PopCattura->insertMenu(PopCatturaEventi, PopCatturaScroll);
}

void TCaptureController::PscrClick(QAction* item) {
  const auto* menuItem = qobject_cast<TMenuItem*>(item);
  // Tag chooses between the window (0) and its client area (anything else); an action that is not
  // a TMenuItem counts as the window. The item must not be null, as its text is read without a
  // check.
  CaptureScrollCommand(menuItem && menuItem->Tag != 0, PagesOfCaption(item->text()));
}

void TCaptureController::PopNumeroPagineClick(QAction* item) {
  TFormStandardPrompt* prompt = CreateStandardPrompt();
  if (!prompt) return;
  prompt->SetButtonCaptions(Translate("Messages.BtnConferma", "Conferma"), Translate("Messages.BtnAnnulla", "Cancel"));
  const int pages = prompt->AskInteger(Translate("Messages.TtlNumPagineScroll", "Digitare il numero di pagine"),
                                       Translate("Messages.CaptionNumPagineScroll", "Pagine"), 2, -1);
  // An answer below 1 ends the command; a 0 let through would be taken as the request of the items
  // without a page count.
  if (pages < 1) return;
  const auto* menuItem = qobject_cast<TMenuItem*>(item);
  // A number above kMaxScrollPages is lowered to it without a message.
  CaptureScrollCommand(menuItem && menuItem->Tag != 0, std::min(pages, kMaxScrollPages));
}

void TCaptureController::CaptureScrollCommand(bool client, int pages) {
  // The capture call fills in outPoint and note; the point is stored with the picture, the note is
  // shown only after a successful store.
  QPoint outPoint;
  std::unique_ptr<TRawBMP> bitmap;
  std::string note;
  try {
    bitmap = ScreenCapture->CaptureScrollWindow(outPoint, client ? 1 : 0, pages, ProgramSettings.ScrollMode, &note);
  } catch (const EScrollCancelled& e) {
    // A cancelled capture leaves just the note: no error box, and nothing is stored.
    emit CaptureNote(QString::fromStdString(e.what()));
    return;
  } catch (const EScrollCapture& e) {
    // The status line tells of the last capture, not of one before it.
    emit CaptureNote(QString::fromStdString(e.what()));
    ShowAppError(e.what());
    return;
  }
  // Reached only when the capture did not throw. If storing throws, the note below is not sent.
  StoreNewCapture(std::move(bitmap), ProgramSettings.SalvaCursoreFinestra, outPoint, ProgramSettings.EvtCatturaScroll);
  if (!note.empty()) emit CaptureNote(QString::fromStdString(note));
}

}  // namespace ravelo
