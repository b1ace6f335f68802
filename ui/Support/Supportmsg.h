#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

class QMessageBox;
class QWidget;

// The program's message boxes. Flags and results keep the values the rest of the program
// uses: flags 16 error with OK, 36 question with Yes and No, 64 information with OK;
// results 1 OK, 6 Yes, 7 No.
namespace ravelo {

inline constexpr int kMbError = 16;
inline constexpr int kMbQuestion = 36;
inline constexpr int kMbInformation = 64;
// Yes, No and Cancel without an icon; answered by kIdYes, kIdNo or kIdCancel.
inline constexpr int kMbYesNoCancel = 3;
// Added to kMbQuestion: No is the default button, so that Return keeps what the question
// would destroy.
inline constexpr int kMbDefaultNo = 256;
inline constexpr int kIdOk = 1;
inline constexpr int kIdCancel = 2;
inline constexpr int kIdYes = 6;
inline constexpr int kIdNo = 7;

// The application's title, shown in the captions of its boxes.
void SetApplicationTitle(const std::string& title);
const std::string& ApplicationTitle();

int OwnerMessageBox(QWidget* owner, const std::string& text, const std::string& caption, int flags);
// Gives a box's standard buttons (Yes, No, Cancel, OK) their captions in the current language.
void TranslateBoxButtons(QMessageBox& box);
// Makes a box at least as wide as its title needs in the title bar, beside the window
// manager's buttons; the window manager would otherwise shorten the title.
void WidenBoxForTitle(QMessageBox& box);
int AppMessageBox(const std::string& text, const std::string& caption, int flags);
int ShowInfoMessage(const std::string& text, const std::string& caption);
int ShowErrorMessage(const std::string& text, const std::string& caption);
int AskYesNo(const std::string& text, const std::string& caption);
// A question whose default button is No.
int AskYesNoDefaultNo(QWidget* owner, const std::string& text, const std::string& caption);
// The application title, " - " and the text of "Messages.TtlErrore" (default "Errore").
std::string ErrorBoxTitle();
// Error box titled ErrorBoxTitle().
int ShowAppError(const std::string& text);
int ShowAppErrorTitled(const std::string& text, const std::string& title);

// Error boxes whose text comes from the language file: the key's value, or title + "§" +
// message when the key is missing, is split at its first "§" into title and message; {0},
// {1} ... in the message are filled from args. Without a title part the box is titled as
// ShowAppError does.
int ShowLocalizedError(std::string_view key, std::string_view message, std::string_view title,
                       const std::vector<std::string>& args);
// The title is the text of "Message.Error" (default "Errore").
int ShowKeyedError(std::string_view key, std::string_view message);
int ShowKeyedErrorArgs(std::string_view key, std::string_view message, const std::vector<std::string>& args);
int ShowKeyedErrorTitled(std::string_view key, std::string_view message, std::string_view title);

// While set, no box is shown: the program is being ended from outside and nobody is there to
// answer. A box's caption and text go to the error output, and it returns what its Escape key
// would: No to a question, Cancel where there is one, OK to the rest.
void SetUnattended(bool unattended);
bool Unattended();

// Takes every box instead of showing it (tests); an empty function shows boxes again. The
// hook returns the button the box would have returned.
using MessageBoxHook = std::function<int(QWidget* owner, const std::string& text, const std::string& caption, int flags)>;
void SetMessageBoxHook(MessageBoxHook hook);

}  // namespace ravelo
