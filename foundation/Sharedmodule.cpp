#include "foundation/Sharedmodule.h"

#include <cerrno>
#include <ctime>
#include <fcntl.h>
#include <memory>
#include <optional>
#include <set>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include "foundation/AtomicFile.h"
#include "foundation/Configurazione.h"
#include "foundation/Exception.h"
#include "foundation/Folders.h"
#include "foundation/Random.h"
#include "foundation/Settings.h"
#include "foundation/SimpleCrypt.h"
#include "foundation/SystemError.h"
#include "foundation/StringList.h"
#include "foundation/Support/Supportfiles.h"
#include "foundation/Support/Supportlanguage.h"
#include "foundation/Support/Supportmsg.h"

namespace ravelo {
namespace {

std::string gUserDataDir;
std::unique_ptr<TConfigurazione> gAppConfig;
std::unique_ptr<TConfigurazione> gUserConfig;
std::set<std::string> gRandomFilesReported;  // told once per run each

// The user data folders below which a folder could not be made: told once per run each.
std::set<std::string> gFoldersReported;

std::string Created(std::string folder) {
  if (gUserDataDir.empty()) throw Exception("Unable to create directory");
  if (!platform::ForceDirectories(folder)) {
    // A file in the way leaves mkdir's EEXIST, which would not say what is wrong.
    const int error = errno == EEXIST || errno == 0 ? ENOTDIR : errno;
    if (!gFoldersReported.insert(gUserDataDir).second) return folder;
    ShowWordedErrorBox([folder, error] {
      return TranslateFormat("Messages.CartellaDatiNonCreata",
                             "Impossibile creare la cartella {0} ({1}): i dati e le impostazioni del programma "
                             "non potranno essere salvati.",
                             {folder, SystemErrorText(error)});
    });
  }
  return folder;
}

bool FillRandom(std::string& bytes) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::getrandom(bytes.data() + done, bytes.size() - done, 0);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    done += static_cast<std::size_t>(n);
  }
  return true;
}

// A random file holds 1024 to 1535 32-bit values.
constexpr unsigned kRandomValuesMin = 1024, kRandomValuesSpread = 512;
constexpr off_t kRandomFileMin = kRandomValuesMin * 4, kRandomFileMax = (kRandomValuesMin + kRandomValuesSpread - 1) * 4;

bool WriteRandomFile(const std::string& path) {
  std::string count(2, '\0');
  if (!FillRandom(count)) return false;
  const unsigned extra =
      (static_cast<unsigned char>(count[0]) | static_cast<unsigned char>(count[1]) << 8) % kRandomValuesSpread;
  std::string bytes((kRandomValuesMin + extra) * 4, '\0');
  return FillRandom(bytes) && WriteFileAtomically(path, bytes, 0600);
}

// The size of an existing regular file that no random file can have, or nothing: such a file
// is damaged or not ours, and hashing it could take any time and memory.
std::optional<off_t> ForeignRandomFileSize(const std::string& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return std::nullopt;
  if (st.st_size >= kRandomFileMin && st.st_size <= kRandomFileMax) return std::nullopt;
  return st.st_size;
}

}  // namespace

void InitSharedConfig(const std::string& name) {
  gAppConfig = TConfigurazione::OpenReadOnly(GetAppSubFolder("Config"), name);
  SetUserDataDir(ResolveUserDataDir(gAppConfig->ReadString("Avvio", "UserDir", "<UserAppData>")));
  const std::string seed = SupportFile();
  gUserConfig = std::make_unique<TConfigurazione>(UserSubFolder("Config"), name, TConfigurazione::kModeIni, seed);
  gUserConfig->SetCipherKey(gAppConfig->ReadString("Avvio", "ChiaveCifratura", kDefaultCipherKey));
}

void FreeSharedConfig() {
  gAppConfig.reset();
  gUserConfig.reset();
}

TConfigurazione* UserConfig() { return gUserConfig.get(); }

TConfigurazione* AppConfig() { return gAppConfig.get(); }

namespace {

// The program's own data folders: the user's, and the one all users share.
std::string PerUserDataFolder() { return GetUserAppDataFolder() + GetExeName() + "/"; }
std::string SharedDataFolder() { return GetCommonAppDataFolder() + GetExeName() + "/"; }

}  // namespace

std::string UserDataDirPath(const std::string& userDir) {
  const std::string token = UpperCase(userDir);
  if (token == "<USERAPPDATA>") return PerUserDataFolder();
  if (token == "<SHAREDAPPDATA>") return SharedDataFolder();
  if (token == "<APPDIR>") return GetAppSubFolder("User");
  // The default capture folder, "Screenshots/" below it, has to keep to the capture folder's limits.
  constexpr std::size_t kBelow = std::string_view("Screenshots/").size();
  const std::string folder = WithTrailingSlash(userDir);
  if (!platform::FolderFitsLimits(folder, kMaxCaptureFolderCharacters - kBelow, kMaxCaptureFolderLength - kBelow))
    return PerUserDataFolder();
  return folder;
}

std::string ResolveUserDataDir(const std::string& userDir) {
  const std::string folder = UserDataDirPath(userDir);
  // The per-user and all-users folders are the program's own, made here; a folder the user
  // named is made once the data goes into it.
  if (folder == PerUserDataFolder()) return GetAppDataFolder();
  if (folder == SharedDataFolder()) return GetCommonAppDataAppFolder();
  return folder;
}

void SetUserDataDir(std::string folder) { gUserDataDir = std::move(folder); }

const std::string& UserDataDir() { return gUserDataDir; }

std::string UserDataFolder() { return Created(gUserDataDir); }

std::string UserSubFolder(std::string_view sub) { return Created(gUserDataDir + std::string(sub) + "/"); }

std::string UserTempFolder() { return UserSubFolder("Temp"); }

std::string SupportFile() { return EnsureRandomDataFile("Support.dat"); }

std::string EnsureRandomDataFile(const std::string& name) {
  const std::string path = UserDataFolder() + name;
  const std::optional<off_t> foreignSize = ForeignRandomFileSize(path);
  if (FileExists(path) && !foreignSize) {
    if (const int error = RandomDataFileReadError(path); error != 0 && gRandomFilesReported.insert(path).second) {
      ShowWordedErrorBox([path, error] {
        return TranslateFormat("Messages.FileCasualeIlleggibile",
                               "Il file {0} non pu\xC3\xB2 essere letto ({1}): le password memorizzate non "
                               "potranno essere lette n\xC3\xA9 salvate.",
                               {path, SystemErrorText(error)});
      });
    }
    return path;
  }
  if (WriteRandomFile(path)) {
    // Told once it is true: a file of another size that cannot be written is not recreated.
    if (foreignSize)
      ShowWordedErrorBox([path, size = std::to_string(*foreignSize)] {
        return TranslateFormat("Messages.FileCasualeRicreato",
                               "Il file {0} ha una dimensione non valida ({1} byte) e viene ricreato: le password "
                               "memorizzate andranno inserite di nuovo.",
                               {path, size});
      });
    return path;
  }
  const int error = errno;
  // A folder that could not be made was named with its reason already.
  if (DirectoryExists(ExtractFilePath(path)) && gRandomFilesReported.insert(path).second) {
    ShowWordedErrorBox([path, error] {
      return TranslateFormat("Messages.FileCasualeNonCreato",
                             "Impossibile creare il file {0} ({1}): le password non potranno essere memorizzate.",
                             {path, SystemErrorText(error)});
    });
  }
  return path;
}

int RandomDataFileReadError(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return errno;
  ::close(fd);
  return 0;
}

void SeedRandom() { RandomSource::ForThisThread().Seed(static_cast<std::uint32_t>(std::time(nullptr))); }

std::int32_t RandomInt(std::int32_t n) { return RandomSource::ForThisThread().Below(n); }

}  // namespace ravelo
