/*
 * Shows message boxes and turns the button pressed into one of the kId answers. The Show and Ask
 * functions all end in OwnerMessageBox, which writes to stderr in unattended mode, else calls the
 * hook if one is set, else runs a modal QMessageBox. Title, hook and mode are globals without a
 * lock, read at each call. During static initialisation ShowLibraryError is registered as the
 * error box of the units below.
 */
#include "ui/Support/Supportmsg.h"

#include <QAbstractButton>
#include <QFontMetrics>
#include <QGridLayout>
#include <QMessageBox>
#include <QSpacerItem>
#include <cstdio>

#include "foundation/ProductInfo.h"
#include "foundation/Support/Supportlanguage.h"
#include "foundation/Support/Supportmsg.h"

namespace ravelo {
namespace {

// Defined ahead of kErrorBoxInstalled, and statics of one file are initialised in order, so the
// title exists before the error box is registered.
std::string gApplicationTitle{kProductWord};
MessageBoxHook gHook;
bool gUnattended = false;

// An empty caption selects the standard title of ErrorBoxTitle; any other is shown as given.
void ShowLibraryError(const std::string& text, const std::string& caption) {
  if (caption.empty())
    ShowAppError(text);
  else
    ShowErrorMessage(text, caption);
}

// Gives the answer that declines: No to a question, Cancel where there is one, Ok for the rest.
// kMbDefaultNo is masked out first, so a question carrying it still matches kMbQuestion.
int UnattendedAnswer(const std::string& text, const std::string& caption, int flags) {
  std::fprintf(stderr, "%s: %s\n", caption.c_str(), text.c_str());
  switch (flags & ~kMbDefaultNo) {
    case kMbQuestion: return kIdNo;
    case kMbYesNoCancel: return kIdCancel;
    default: return kIdOk;
  }
}

// The units below the dialogs report through these boxes in every program that has them.
[[maybe_unused]] const bool kErrorBoxInstalled = (SetErrorBoxFunction(&ShowLibraryError), true);

}  // namespace

void SetApplicationTitle(const std::string& title) { gApplicationTitle = title; }

const std::string& ApplicationTitle() { return gApplicationTitle; }

// An empty hook brings the Qt boxes back.
void SetMessageBoxHook(MessageBoxHook hook) { gHook = std::move(hook); }

void SetUnattended(bool unattended) { gUnattended = unattended; }

bool Unattended() { return gUnattended; }

// Must run after the standard buttons are set: button() gives null for one the box lacks, and that
// caption is skipped. The fallback captions are UTF-8, as fromStdString expects.
void TranslateBoxButtons(QMessageBox& box) {
  const std::pair<QMessageBox::StandardButton, std::string> captions[] = {
      {QMessageBox::Yes, Translate("Messages.BoxSi", "&S\xC3\xAC")},
      {QMessageBox::No, Translate("Messages.BoxNo", "&No")},
      {QMessageBox::Cancel, Translate("Messages.BoxAnnulla", "Annulla")},
      {QMessageBox::Ok, Translate("Messages.BoxOk", "OK")}};
  for (const auto& [which, caption] : captions)
    if (QAbstractButton* button = box.button(which)) button->setText(QString::fromStdString(caption));
}

// Needs the window title to be set already. A title 180 pixels wide in bold asks for 180 + 100 =
// 280 pixels.
void WidenBoxForTitle(QMessageBox& box) {
  // Title bars draw their text bold; the room beside it holds the icon and three buttons.
  constexpr int kTitleBarButtons = 100;
  QFont bold = box.font();
  bold.setBold(true);
  const int width = QFontMetrics(bold).horizontalAdvance(box.windowTitle()) + kTitleBarButtons;
  auto* grid = qobject_cast<QGridLayout*>(box.layout());
  if (!grid) return;
  // An empty row of zero height across all columns forces the width through the layout, since
  // QMessageBox sizes itself from its layout. The grid takes ownership of the spacer.
  grid->addItem(new QSpacerItem(width, 0, QSizePolicy::Minimum, QSizePolicy::Fixed), grid->rowCount(), 0, 1,
                grid->columnCount());
}

int OwnerMessageBox(QWidget* owner, const std::string& text, const std::string& caption, int flags) {
  // Unattended mode is tested before the hook, so a hook is not called while it is on.
  if (gUnattended) return UnattendedAnswer(text, caption, flags);
  if (gHook) return gHook(owner, text, caption, flags);
  QMessageBox box(owner);
  box.setWindowTitle(QString::fromStdString(caption));
  box.setText(QString::fromStdString(text));
  switch (flags & ~kMbDefaultNo) {
    case kMbQuestion:
      box.setIcon(QMessageBox::Question);
      box.setStandardButtons(QMessageBox::Yes | QMessageBox::No);
      break;
    case kMbYesNoCancel:
      box.setStandardButtons(QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
      break;
    case kMbInformation:
      box.setIcon(QMessageBox::Information);
      box.setStandardButtons(QMessageBox::Ok);
      break;
    // Takes kMbError and any value not listed above.
    default:
      box.setIcon(QMessageBox::Critical);
      box.setStandardButtons(QMessageBox::Ok);
      break;
  }
  // Has to follow setStandardButtons, because Qt ignores a default button the box does not
  // contain.
  if (flags & kMbDefaultNo) box.setDefaultButton(QMessageBox::No);
  TranslateBoxButtons(box);
  WidenBoxForTitle(box);
  // Closing the box with Escape counts as its escape button: No for a question, Cancel when there
  // is one, Ok when it is alone.
  switch (box.exec()) {
    case QMessageBox::Yes: return kIdYes;
    case QMessageBox::No: return kIdNo;
    case QMessageBox::Cancel: return kIdCancel;
    default: return kIdOk;
  }
}

int AppMessageBox(const std::string& text, const std::string& caption, int flags) {
  return OwnerMessageBox(nullptr, text, caption, flags);
}

int ShowInfoMessage(const std::string& text, const std::string& caption) {
  return AppMessageBox(text, caption, kMbInformation);
}

int ShowErrorMessage(const std::string& text, const std::string& caption) {
  return AppMessageBox(text, caption, kMbError);
}

int AskYesNo(const std::string& text, const std::string& caption) { return AppMessageBox(text, caption, kMbQuestion); }

int AskYesNoDefaultNo(QWidget* owner, const std::string& text, const std::string& caption) {
  return OwnerMessageBox(owner, text, caption, kMbQuestion | kMbDefaultNo);
}

// Built anew at each call, so it follows a change of title or language. With the title "App" and
// no translation it gives "App - Errore".
std::string ErrorBoxTitle() { return gApplicationTitle + " - " + Translate("Messages.TtlErrore", "Errore"); }

int ShowAppError(const std::string& text) { return AppMessageBox(text, ErrorBoxTitle(), kMbError); }

int ShowAppErrorTitled(const std::string& text, const std::string& title) {
  return AppMessageBox(text, gApplicationTitle + " - " + title, kMbError);
}

// One language line holds title and message, parted by the first section sign; the default is
// joined the same way. A line with the parts "Error" and "Disk full" shows "Disk full" under "App
// - Error" when the application title is "App". Without a sign the whole text is the message, and
// an empty title part falls back to ErrorBoxTitle.
int ShowLocalizedError(std::string_view key, std::string_view message, std::string_view title,
                       const std::vector<std::string>& args) {
  const std::string text = Translate(key, std::string(title) + std::string(kSectionSign) + std::string(message));
  const auto sep = text.find(kSectionSign);
  const std::string titlePart = sep == std::string::npos ? std::string() : text.substr(0, sep);
  // The arguments go in after the split, so a section sign inside one cannot move the boundary
  // between title and message.
  const std::string messagePart =
      FormatArgs(sep == std::string::npos ? text : text.substr(sep + kSectionSign.size()), args);
  return titlePart.empty() ? ShowAppError(messagePart) : ShowAppErrorTitled(messagePart, titlePart);
}

int ShowKeyedError(std::string_view key, std::string_view message) { return ShowKeyedErrorArgs(key, message, {}); }

// The word looked up here is only the title of the default text; a line found under key brings its
// own.
int ShowKeyedErrorArgs(std::string_view key, std::string_view message, const std::vector<std::string>& args) {
  return ShowLocalizedError(key, message, Translate("Message.Error", "Errore"), args);
}

int ShowKeyedErrorTitled(std::string_view key, std::string_view message, std::string_view title) {
  return ShowLocalizedError(key, message, title, {});
}

}  // namespace ravelo
