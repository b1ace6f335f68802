#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

// Texts of messages, and the error box through which the units below the dialogs tell the user
// of a failure.
namespace ravelo {

// "{0}", "{1}" ... replaced by the entries of args, each in one pass that does not search
// the inserted text again.
std::string FormatArgs(std::string_view text, const std::vector<std::string>& args);

// Shows an error box: the program's message boxes show it once they are linked in (an empty
// caption stands for the program's own error title); without them the text goes to standard
// error.
void ShowErrorBox(const std::string& text, const std::string& caption);
using ErrorBoxFunction = void (*)(const std::string& text, const std::string& caption);
void SetErrorBoxFunction(ErrorBoxFunction show);

// Shows the error box whose text words makes in the user's language: at once when a language is
// loaded. Before that (the start makes its folders and reads its settings first) the box is
// kept, and TakeHeldErrorBoxes words it once the language is.
void ShowWordedErrorBox(std::function<std::string()> words);
// The texts of the boxes kept so far, worded now; they are kept no more.
std::vector<std::string> TakeHeldErrorBoxes();

}  // namespace ravelo
