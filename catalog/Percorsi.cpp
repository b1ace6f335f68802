/*
 * Names the catalog's files and folders, clears away interrupted writes and guards deletion. The
 * catalog names are built on the capture folder's, so asking for one also creates that folder and
 * registers it against links. Deletion resolves the path first and goes ahead only when the result
 * lies below the capture folder.
 */
#include "catalog/Percorsi.h"

#include <cerrno>
#include <filesystem>
#include <functional>
#include <vector>
#include <system_error>

#include "foundation/AtomicFile.h"
#include "foundation/Configurazione.h"
#include "foundation/Settings.h"
#include "foundation/Sharedmodule.h"
#include "foundation/Support/Supportfiles.h"
#include "foundation/Support/Supportlanguage.h"
#include "foundation/Support/Supportmsg.h"
#include "foundation/SystemError.h"

namespace ravelo {

namespace fs = std::filesystem;

std::string ScreensFolder() {
  // The setting is used as it stands and names are joined straight onto it, so it must already end
  // in "/": "/cap" would turn the table's path into "/capScreens.dat".
  std::string folder = ProgramSettings.DirectoryCattura;
  if (folder.empty())
    folder = UserSubFolder("Screenshots");
  else
    ForceDirectories(folder);
  // The catalog, thumbnails and layers are the program's own: a link planted at one of their
  // names is never written through to a file of the user's. Every catalog path passes here
  // (a strip of 100,000 captures asks 100,000 times): a folder is registered once a thread.
  thread_local std::string registered;
  // The name is remembered only after the registration returns, so one that throws is tried again
  // on the next call.
  if (folder != registered) {
    RefuseLinksIn(folder);
    registered = folder;
  }
  return folder;
}

std::string ScreensDatPath() { return ScreensFolder() + "Screens.dat"; }

std::string ExtraDatPath() { return ScreensFolder() + "Extra.dat"; }

std::string ThumbnailsFolder() { return ScreensFolder() + "Thumbs/"; }

std::string DescriptorsFolder() {
  const std::string folder = ScreensFolder() + "Descriptors/";
  ForceDirectories(folder);
  return folder;
}

std::string DescriptorFile(int n) { return DescriptorsFolder() + "Desc_" + std::to_string(n) + ".scl"; }

std::string GetTempFolder() { return UserTempFolder(); }

std::string SchedulerFolder() { return UserSubFolder("Scheduler"); }

std::string SchedulerFile() { return SchedulerFolder() + "Schedulator.scd"; }

std::string TemporaryFilesJournal() { return UserDataFolder() + "Temporanei/"; }

void UseTemporaryFilesJournal() {
  const std::string journal = TemporaryFilesJournal();
  if (SetTemporaryFileJournal(journal) || !DirectoryExists(UserDataFolder())) return;
  const int error = errno;
  // Both values are captured by copy, because the text may be worded after this function has
  // returned.
  ShowWordedErrorBox([journal, error] {
    return TranslateFormat("Messages.CartellaTemporaneiNonCreata",
                           "Impossibile creare la cartella {0} ({1}): un salvataggio interrotto fuori dalle "
                           "cartelle del programma potr\xC3\xA0 lasciarvi il suo file temporaneo.",
                           {journal, SystemErrorText(error)});
  });
}

std::function<void()> InterruptedWritesRemoval() {
  const std::string data = UserDataFolder(), captures = ScreensFolder();
  std::vector<std::string> earlier = {captures + "Capture_*.bmp", captures + "Capture_*.png", ScreensDatPath(),
                                      ExtraDatPath(), ThumbnailsFolder() + "Thumb*.tmb",
                                      DescriptorsFolder() + "Desc_*.scl", data + "Support.dat",
                                      data + "Config/*.lst", data + "Config/Settings.bkp", data + "Cert/*.cer"};
  if (const TConfigurazione* config = UserConfig()) earlier.push_back(config->GetIniFileName());
  // The task owns copies of all its names, so running it later reads neither the settings nor the
  // configuration object.
  return [tree = data, folders = std::vector<std::string>{captures, ThumbnailsFolder(), DescriptorsFolder()},
          earlier = std::move(earlier)] { RemoveTemporaryLeftovers(tree, folders, earlier); };
}

void RemoveInterruptedWrites() { InterruptedWritesRemoval()(); }

std::string FolderWithSlash(const std::string& folder) {
  // Adding a slash to an empty text would turn it into the root folder.
  return folder.empty() || folder.back() == '/' ? folder : folder + "/";
}

namespace {

// The path with "." and ".." resolved and the links of its folders followed; the last part is
// kept as it is.
fs::path ResolvedParent(const fs::path& path) {
  std::error_code ec;
  const fs::path absolute = fs::absolute(path, ec).lexically_normal();
  if (ec) return {};
  // A path ending in "/" has no last part to keep, so all of it is resolved, including a link just
  // before the slash.
  if (!absolute.has_filename()) return fs::weakly_canonical(absolute, ec);
  const fs::path parent = fs::weakly_canonical(absolute.parent_path(), ec);
  if (ec) return {};
  return parent / absolute.filename();
}

}  // namespace

bool IsInsideFolder(const std::string& path, const std::string& folder) {
  if (path.empty() || folder.empty()) return false;
  std::error_code ec;
  fs::path base = fs::absolute(folder, ec);
  if (ec) return false;
  base = fs::weakly_canonical(base.lexically_normal(), ec);
  if (ec) return false;
  if (!base.has_filename()) base = base.parent_path();
  const fs::path target = ResolvedParent(path);
  if (target.empty()) return false;
  // Comparing whole parts keeps sibling folders apart: below "/cap", "/cap/Thumbs/a" gives
  // "Thumbs/a" and is inside, while "/cap2/a" gives "../cap2/a" and is not. The folder itself
  // gives ".", and paths without a common root give an empty result; both are refused.
  const fs::path relative = target.lexically_relative(base);
  if (relative.empty() || relative == ".") return false;
  return *relative.begin() != "..";
}

bool IsInCaptureFolder(const std::string& path) { return IsInsideFolder(path, ScreensFolder()); }

bool DeleteCatalogFile(const std::string& path) {
  if (!IsInCaptureFolder(path)) return false;
  std::error_code ec;
  // The entry itself is examined, not what a link points to, so a dangling link still counts as
  // present and a link to a folder is not taken for a folder.
  const fs::file_status status = fs::symlink_status(path, ec);
  if (!fs::exists(status)) return true;
  if (fs::is_directory(status)) return false;
  // A file that vanished since the check sets no error, so it still counts as removed.
  fs::remove(path, ec);
  return !ec;
}

}  // namespace ravelo
