#pragma once

#include <cstdint>
#include <string>
#include <string_view>

class QWidget;

// Help pages, one per form: "Help/<FormName>.htm" beside the program (or in the user data
// folder), opened in the help viewer "Help/Guidora.exe" when it is installed, else by the
// desktop. A missing page gets a placeholder in the user data folder. Also the version numbers of the update check.
namespace ravelo {

// Opens the page of form; when it has none, writes the placeholder page and opens nothing.
// Throws Exception when the placeholder cannot be written.
void ShowHelp(QWidget* form);
// Makes F1 open the help page of form from whichever of its controls has the focus (on the
// key's release, which a field would otherwise keep); a page that cannot be written is shown
// in an error box.
void OfferHelp(QWidget* form);
// The placeholder page for a form of that caption: 36 lines, each ended by CR LF, the
// caption's "&", "<" and ">" escaped.
std::string PlaceholderHelpPage(const std::string& caption);
// Writes the placeholder of form to folder + its name + ".htm"; false when it cannot.
bool WritePlaceholderHelpPage(QWidget* form, const std::string& folder);

// A version text as one number for comparisons: every part (digits, a letter adding its
// position in the alphabet from 0) left-filled with "0" to width digits, missing parts up to
// three counting as 0, so "1.6" > "1.5.8" and 1.5.8 gives 1005008 with width 3. -1 when the
// text has no part, more than three parts, a part longer than width, or does not fit.
std::int32_t VersionToNumber(std::string_view text, int width);

}  // namespace ravelo
