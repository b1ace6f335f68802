#pragma once

#include <string>

class QWidget;

// The program's message boxes. Flags and results keep the values the rest of the program
// uses: flags 16 error with OK, 36 question with Yes and No, 64 information with OK;
// results 1 OK, 6 Yes, 7 No.
namespace ravelo {

inline constexpr int kMbError = 16;
inline constexpr int kMbQuestion = 36;
inline constexpr int kMbInformation = 64;
inline constexpr int kIdOk = 1;
inline constexpr int kIdYes = 6;
inline constexpr int kIdNo = 7;

// The application's title, shown in the captions of its boxes.
void SetApplicationTitle(const std::string& title);
const std::string& ApplicationTitle();

int OwnerMessageBox(QWidget* owner, const std::string& text, const std::string& caption, int flags);
int AppMessageBox(const std::string& text, const std::string& caption, int flags);
int ShowInfoMessage(const std::string& text, const std::string& caption);
int ShowErrorMessage(const std::string& text, const std::string& caption);
int AskYesNo(const std::string& text, const std::string& caption);
// Error box titled with the application title and " - Errore".
int ShowAppError(const std::string& text);
int ShowAppErrorTitled(const std::string& text, const std::string& title);

}  // namespace ravelo
