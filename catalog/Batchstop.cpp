/*
 * Decides whether a failed write should end a whole batch, and builds the message for the user.
 * The error number settles the plain cases, and a trial file in the folder settles the others; a
 * nonzero code then goes into the text with the names of the captures left over.
 */
#include "catalog/Batchstop.h"

#include <cerrno>
#include <cstdlib>
#include <unistd.h>

#include "catalog/CatalogStore.h"
#include "catalog/Percorsi.h"
#include "foundation/Support/Supportfiles.h"
#include "foundation/Support/Supportlanguage.h"
#include "foundation/SystemError.h"

namespace ravelo {

namespace {

// Whether a file of a few blocks can be made in folder: 0, or why not.
int ProbeFolder(const std::string& folder) {
  // mkstemp replaces the six X's in place with a name not yet taken, so name is afterwards the
  // file to unlink.
  std::string name = FolderWithSlash(folder) + ".ravelo-probe-XXXXXX";
  const int fd = ::mkstemp(name.data());
  if (fd < 0) return errno;
  const std::string block(16384, '\0');
  int code = 0;
  if (::write(fd, block.data(), block.size()) != static_cast<ssize_t>(block.size())) code = errno ? errno : ENOSPC;
  // Some file systems report a failed write only at close; an earlier error takes precedence.
  if (::close(fd) != 0 && code == 0) code = errno;
  ::unlink(name.c_str());
  return code;
}

// How many names the box lists; the count says how many there are in all.
constexpr std::size_t kNamesShown = 10;

}  // namespace

int RepeatingWriteError(const std::string& folder, int failure) {
  // These need no probe: a full disk may still have room for its 16 KB though not for a picture.
  if (failure == ENOSPC || failure == EDQUOT || failure == EROFS) return failure;
  return ProbeFolder(folder);
}

std::vector<std::string> CapturesNotDone(CatalogStore& store) {
  std::vector<std::string> names;
  // The current row is taken without asking whether it is selected.
  for (bool on = !store.AtEnd(); on; on = store.NextSelected()) names.push_back(ExtractFileName(store.Path()));
  return names;
}

std::string BatchStoppedText(const std::string& folder, int code, int done, int total,
                             const std::vector<std::string>& notDone) {
  std::string list;
  for (std::size_t i = 0; i < notDone.size() && i < kNamesShown; ++i) list += (i ? ", " : "") + notDone[i];
  // With 12 names, ten are listed and the count still says 12.
  if (notDone.size() > kNamesShown) list += ", ...";
  return TranslateFormat("Messages.LavoroInterrottoCartella",
                         "Il lavoro è stato interrotto: nella cartella {0} non si possono scrivere file ({1}). "
                         "Catture elaborate: {2} su {3}. Non elaborate ({4}): {5}",
                         {folder, SystemErrorText(code), std::to_string(done), std::to_string(total),
                          std::to_string(notDone.size()), list});
}

}  // namespace ravelo
