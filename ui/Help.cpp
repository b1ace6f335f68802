/*
 * Answers F1 with the help page of the current form and turns version texts into comparable
 * numbers. A key filter made by OfferHelp calls ShowHelp, which looks for a page named after the
 * form's object name, in the user's help folder before the program's. A page found goes to the
 * help viewer or, without one, to the desktop; a page missing from both is written as a
 * placeholder in the user's folder, where the next request finds it.
 */
#include "ui/Help.h"

#include <QApplication>
#include <QKeyEvent>
#include <QWidget>
#include <cctype>
#include <charconv>
#include <unistd.h>
#include <vector>

#include "foundation/AtomicFile.h"
#include "foundation/Exception.h"
#include "foundation/Sharedmodule.h"
#include "foundation/Support/Supportfiles.h"
#include "foundation/Support/Supportlanguage.h"
#include "foundation/Support/Supportstring.h"
#include "foundation/Windows1252.h"
#include "platform/DesktopOpener.h"
#include "platform/Process.h"
#include "ui/Support/Supportmsg.h"
#include "ui/Support/Supporto.h"

namespace ravelo {
namespace {

constexpr int kVersionParts = 3;

// Works in one pass over the original, so the ampersands it adds are not escaped again. Quotes
// stay as they are, which suits text between tags but not attribute values.
std::string EscapeHtml(const std::string& text) {
  std::string out;
  for (const char c : text) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      default: out += c;
    }
  }
  return out;
}

std::string PageName(QWidget* form) { return form->objectName().toStdString() + ".htm"; }

// The user data folder's "Help", or empty before the user data folder is known.
std::string UserHelpFolder() { return UserDataDir().empty() ? std::string() : UserSubFolder("Help"); }

void OpenPage(const std::string& viewer, const std::string& page) {
  // The viewer is used only if it exists and may be executed; if it then fails to start, the error
  // is shown and the desktop is not tried.
  if (::access(viewer.c_str(), X_OK) == 0) {
    int error = 0;
    if (platform::StartProcess({viewer, page}, error) == 0)
      ShowCommandError(nullptr, viewer, error);
    return;
  }
  if (!platform::OpenWithDesktop(page))
    ShowAppError(TranslateFormat("Messages.AiutoNonAperto", "Impossibile aprire la pagina di aiuto {0}.", {page}));
}

// Sees the keys of the whole application before any control does, and answers F1 released in
// its form. It belongs to the form and goes with it.
class THelpKey : public QObject {
 public:
  // Installed on the application, so it sees events of all windows; the form as parent deletes it,
  // which also removes the filter.
  explicit THelpKey(QWidget* form) : QObject(form), form_(form) { qApp->installEventFilter(this); }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() != QEvent::KeyRelease || !watched->isWidgetType()) return false;
    const auto* key = static_cast<QKeyEvent*>(event);
    // Only a plain F1 counts, once per press: a held key also sends releases marked as
    // auto-repeat. The window test leaves F1 in another window to that window's own filter.
    if (key->key() != Qt::Key_F1 || key->isAutoRepeat() || key->modifiers() != Qt::NoModifier ||
        static_cast<QWidget*>(watched)->window() != form_)
      return false;
    // ShowHelp throws when the placeholder cannot be written, and Qt does not support exceptions
    // leaving an event handler.
    try {
      ShowHelp(form_);
    } catch (const std::exception& error) {
      ShowAppError(error.what());
    }
    return true;
  }

 private:
  QWidget* form_;
};

}  // namespace

void OfferHelp(QWidget* form) { new THelpKey(form); }

std::string PlaceholderHelpPage(const std::string& caption) {
  const std::string c = EscapeHtml(caption);
  const std::vector<std::string> frame = {
      "<table bgcolor=#73731E cellpadding=0 cellspacing=1 width=\"100%\">",
      "\t<tr>",
      "\t\t<td>",
      "\t\t<table bgcolor=#FFFFAA cellpadding=0 cellspacing=1  width=\"100%\">",
      "\t\t\t<tr>",
  };
  const std::vector<std::string> frameEnd = {"\t\t\t\t</td>", "\t\t\t</tr>", "\t\t</table>", "\t\t</td>", "\t</tr>",
                                             "</table>"};
  std::vector<std::string> lines = {"<html>", "<head>", "<title>" + c + " </title>", "</head>", "<body>"};
  lines.insert(lines.end(), frame.begin(), frame.end());
  lines.push_back("\t\t\t\t<td>");
  lines.push_back("\t\t\t\t<b><font size=+1> &nbsp " + c + " </font></b>");
  lines.insert(lines.end(), frameEnd.begin(), frameEnd.end());
  lines.insert(lines.end(), {"<p>", "Help In Costruzione.", "</p>"});
  lines.insert(lines.end(), frame.begin(), frame.end());
  lines.push_back("\t\t\t\t<td align=right>");
  lines.push_back("\t\t\t\t<font size=-1> " + c + " </font>");
  lines.insert(lines.end(), frameEnd.begin(), frameEnd.end());
  lines.insert(lines.end(), {"</body>", "</html>"});
  std::string text;
  for (const auto& line : lines) text += line + "\r\n";
  return text;
}

bool WritePlaceholderHelpPage(QWidget* form, const std::string& folder) {
  return WriteFileAtomically(folder + PageName(form),
                             EncodeTextFile(PlaceholderHelpPage(form->windowTitle().toStdString())));
}

void ShowHelp(QWidget* form) {
  const std::string helpFolder = GetAppSubFolder("Help");
  const std::string userFolder = UserHelpFolder();
  // The user's folder comes first, so a page there wins over the program's page of the same name.
  // It may be empty, and is then skipped rather than searched as a relative path.
  for (const std::string& folder : {userFolder, helpFolder}) {
    if (!folder.empty() && FileExists(folder + PageName(form))) {
      OpenPage(helpFolder + "Guidora.exe", folder + PageName(form));
      return;
    }
  }
  // The folder beside the program is only read: the placeholder goes to the user data folder.
  if (!userFolder.empty() && WritePlaceholderHelpPage(form, userFolder)) return;
  throw Exception("Impossibile scrivere il file " + userFolder + PageName(form) + ".");
}

// Packs up to three parts into one number, each padded to width digits, so that numbers made with
// the same width compare like versions. With width 2, "1.2.3" gives 010203, that is 10203, and
// "1.2" gives 10200, the same as "1.2.0". Text that does not fit gives -1.
std::int32_t VersionToNumber(std::string_view text, int width) {
  std::vector<std::string> parts;
  std::string part;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    if (std::isdigit(c))
      part += static_cast<char>(c);
    else if (std::isalpha(c))
      part += std::to_string(std::tolower(c) - 'a');
    if (std::ispunct(c) || i + 1 == text.size()) {
      parts.push_back(part);
      part.clear();
    }
  }
  if (parts.empty() || parts.size() > static_cast<std::size_t>(kVersionParts)) return -1;
  parts.resize(kVersionParts);
  std::string digits;
  for (const std::string& p : parts) {
    // A longer part would push its digits into the neighbouring one: with width 2, "100" cannot be
    // held and the whole text is refused.
    if (p.size() > static_cast<std::size_t>(width)) return -1;
    digits += PadLeft(p, static_cast<std::size_t>(width), "0");
  }
  std::int32_t value = 0;
  // Also catches numbers too large for 32 bits: with width 4, "30.0.0" would be 3000000000, above
  // 2147483647, and gives -1.
  const auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
  return ec == std::errc() && end == digits.data() + digits.size() ? value : -1;
}

}  // namespace ravelo
