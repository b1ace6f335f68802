/*
 * Looks up the texts of the early start boxes by key, with bilingual fallbacks, so
 * LoadLanguageForStartBoxes has to run before either message is built.
 */
#include "app/Startboxes.h"

#include <cstdio>
#include <exception>

#include "foundation/Settings.h"
#include "foundation/Support/Supportlanguage.h"

namespace ravelo {

std::string InstanceRunningMessage(int errorCode) {
  // With errorCode 11, {0} becomes 11 and the fallback ends in "(11)".
  return TranslateFormat("Messages.IstanzaGiaAvviata",
                         "There is an instance of Ravelo already running!\n\nL'applicativo risulta gi\xC3\xA0 in uso ({0})",
                         {std::to_string(errorCode)});
}

std::string InstanceGuardFailedMessage(const std::string& failure) {
  return TranslateFormat("Messages.AvvioImpossibile",
                         "Ravelo cannot start: {0}\n\nL'applicativo non pu\xC3\xB2 essere avviato.", {failure});
}

void LoadLanguageForStartBoxes() {
  try {
    if (const std::string file = ResolveLanguageFile(StoredLanguage()); !file.empty())
      LoadMessageLines(ReadWindows1252Lines(file));
  } catch (const std::exception& e) {
    // A failed read stops here, so the caller can still show its box.
    std::fprintf(stderr, "Language not read: %s\n", e.what());
  }
}

}  // namespace ravelo
