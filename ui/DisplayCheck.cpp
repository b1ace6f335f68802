/*
 * Finds out whether windows can be opened and, if not, explains the reason and a remedy on stderr.
 * The platform chosen in the environment is looked at first, then the shared X connection; the
 * language file is loaded only once both have failed.
 */
#include "ui/DisplayCheck.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "foundation/Support/Supportlanguage.h"
#include "platform/X11Display.h"

namespace ravelo {

bool XDisplayAnswers(const std::string& name, const std::string& program, const std::string& language) {
  const char* platform = std::getenv("QT_QPA_PLATFORM");
  // Unset, empty and "xcb" all mean X, so the connection decides; "offscreen" returns true without
  // trying it.
  if ((platform && *platform && std::strcmp(platform, "xcb") != 0) || platform::SharedDisplay()) return true;
  // Must come before the first TranslateFormat, or the messages would be composed without the
  // user's language.
  if (!language.empty())
    if (const std::string file = ResolveLanguageFile(language); !file.empty()) LoadMessages(file);
  const char* display = std::getenv("DISPLAY");
  const std::string reason =
      display && *display
          ? TranslateFormat("Messages.DisplayNonRisponde",
                            "{0} ha bisogno di un display X, e il display \"{1}\" (DISPLAY) non risponde.",
                            {name, display})
          : TranslateFormat("Messages.DisplayAssente",
                            "{0} ha bisogno di un display X, e non ce n'è nessuno: DISPLAY non è impostato.", {name});
  const std::string advice = TranslateFormat(
      "Messages.DisplayConsiglio",
      "Avviarlo da una sessione desktop, via SSH con l'inoltro X (ssh -X), o su un display virtuale "
      "(pacchetto Debian xvfb):  xvfb-run -a {0}",
      {program});
  std::fprintf(stderr, "%s\n%s\n", reason.c_str(), advice.c_str());
  return false;
}

}  // namespace ravelo
