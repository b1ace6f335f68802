/*
 * Error texts go to the installed box function or else to standard error, and boxes raised before
 * a language is loaded wait as callables until TakeHeldErrorBoxes words them.
 */
#include "foundation/Support/Supportmsg.h"

#include <cstdio>

#include "foundation/Support/Supportlanguage.h"
#include "foundation/Support/Supportstring.h"

namespace ravelo {
namespace {

ErrorBoxFunction gErrorBox = nullptr;
std::vector<std::function<std::string()>> gHeldBoxes;

}  // namespace

// Arguments go in by index, one ReplaceAll pass each: "{0} of {1}" with "2" and "5" becomes "2 of
// 5". A placeholder with no argument stays in the text.
std::string FormatArgs(std::string_view text, const std::vector<std::string>& args) {
  std::string out(text);
  for (std::size_t i = 0; i < args.size(); ++i) out = ReplaceAll(out, "{" + std::to_string(i) + "}", args[i]);
  return out;
}

void ShowErrorBox(const std::string& text, const std::string& caption) {
  if (gErrorBox)
    gErrorBox(text, caption);
  else
    std::fprintf(stderr, "%s: %s\n", caption.c_str(), text.c_str());
}

void SetErrorBoxFunction(ErrorBoxFunction show) { gErrorBox = show; }

void ShowWordedErrorBox(std::function<std::string()> words) {
  if (MessagesLoaded())
    ShowErrorBox(words(), "");
  else
    gHeldBoxes.push_back(std::move(words));
}

std::vector<std::string> TakeHeldErrorBoxes() {
  std::vector<std::string> texts;
  for (const auto& words : gHeldBoxes) texts.push_back(words());
  gHeldBoxes.clear();
  return texts;
}

}  // namespace ravelo
