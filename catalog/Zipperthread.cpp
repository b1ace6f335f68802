#include "catalog/Zipperthread.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <exception>
#include <filesystem>
#include <limits>
#include <memory>
#include <set>
#include <sys/stat.h>

#include <QCoreApplication>
#include <zip.h>

#include "catalog/Datamodule.h"
#include "catalog/Percorsi.h"
#include "catalog/Visualprogress.h"
#include "foundation/AtomicFile.h"
#include "foundation/Settings.h"
#include "foundation/Support/Supportfiles.h"
#include "foundation/Support/Supportlanguage.h"
#include "foundation/Support/Supportmsg.h"
#include "foundation/Support/Supportstring.h"

namespace ravelo {

namespace fs = std::filesystem;

namespace {

// The archive's error as text, for the error line.
std::string ZipErrorText(zip_t* zip) { return zip ? ::zip_strerror(zip) : "zip"; }

// A name from a spec or an archive with "/" as its only separator.
std::string Slashed(std::string name) {
  std::replace(name.begin(), name.end(), '\\', '/');
  return name;
}

// An archive name that may be written below a folder: relative, without "..", not empty.
bool SafeEntryName(const std::string& name) {
  if (name.empty() || name.front() == '/' || (name.size() > 1 && name[1] == ':')) return false;
  for (const std::string& part : SplitText(name, '/').Texts())
    if (part == "..") return false;
  return true;
}

bool IsLink(zip_t* zip, zip_uint64_t index) {
  zip_uint8_t system = 0;
  zip_uint32_t attributes = 0;
  if (::zip_file_get_external_attributes(zip, index, 0, &system, &attributes) != 0) return false;
  return system == ZIP_OPSYS_UNIX && ((attributes >> 16) & S_IFMT) == S_IFLNK;
}

// Closes an archive that was only read, or drops one whose writing failed.
struct ZipCloser {
  zip_t* zip;
  ~ZipCloser() {
    if (zip) ::zip_discard(zip);
  }
};

struct ZipFileDeleter {
  void operator()(zip_file_t* file) const { ::zip_fclose(file); }
};
using ZipFilePtr = std::unique_ptr<zip_file_t, ZipFileDeleter>;

// An archive refused for what it holds; its text names the entry and says why.
class EArchiveRefused : public Exception {
 public:
  using Exception::Exception;
};

constexpr std::int64_t kInt64Max = std::numeric_limits<std::int64_t>::max();

// The bytes the folder's file system still has for us; unknown counts as no limit.
std::int64_t FreeSpace(const std::string& folder) {
  std::error_code ec;
  const fs::space_info space = fs::space(folder, ec);
  return ec ? kInt64Max : static_cast<std::int64_t>(std::min<std::uintmax_t>(space.available, kInt64Max));
}

// Streams one entry into target through a temporary file; an entry that inflates to more than
// the size its header gave is refused, and its target is left as it was.
void ExtractEntry(zip_t* archive, zip_uint64_t index, const std::string& name, const std::string& target,
                  std::int64_t size) {
  ZipFilePtr file(::zip_fopen_index(archive, index, 0));
  if (!file) throw Exception(name + ": " + ZipErrorText(archive));
  TAtomicFileWriter out(target);
  std::vector<char> buffer(65536);
  std::int64_t written = 0;
  zip_int64_t read = 0;
  while ((read = ::zip_fread(file.get(), buffer.data(), buffer.size())) > 0) {
    written += read;
    if (written > size)
      throw EArchiveRefused(TranslateFormat("Messages.ZipVoceDiversa",
                                            "Il file {0} dell'archivio contiene più byte dei {1} dichiarati",
                                            {name, std::to_string(size)}));
    if (!out.Write(std::string_view(buffer.data(), static_cast<std::size_t>(read))))
      throw Exception("Cannot create file " + target);
  }
  if (read < 0) throw Exception(name + ": " + ::zip_file_strerror(file.get()));
  if (!out.Commit()) throw Exception("Cannot create file " + target);
}

}  // namespace

TZipperThread::TZipperThread(bool createSuspended) : TProgressThread(createSuspended) {}

void TZipperThread::Execute() {
  if (ZipMode)
    Zip();
  else
    Unzip();
  SetDone();
}

void TZipperThread::ShowBox(const std::string& text, const std::string& caption) {
  Synchronize([&] { ShowErrorMessage(text, caption); });
}

std::vector<std::pair<std::string, std::string>> TZipperThread::CollectFiles() const {
  std::error_code ec;
  const fs::path root = fs::weakly_canonical(fs::path(RootFolder), ec);
  const fs::path archive = fs::weakly_canonical(fs::path(ArchiveFile), ec);
  std::set<std::pair<std::string, std::string>, std::less<>> found;
  for (int i = 0; i < FileSpecs.Count(); ++i) {
    std::string spec = Slashed(FileSpecs[i]);
    if (spec == "." || spec == "./") spec = "*";
    if (!SafeEntryName(spec)) continue;
    const std::string pattern = ExtractFileName(spec).empty() ? "*" : ExtractFileName(spec);
    const fs::path start = root / ExtractFilePath(spec);
    for (fs::recursive_directory_iterator it(start, fs::directory_options::skip_permission_denied, ec), end;
         !ec && it != end; it.increment(ec)) {
      if (!it->is_regular_file(ec) || it->is_symlink(ec)) continue;
      const std::string name = it->path().filename().string();
      if (!MatchesMask(name, pattern) || MatchesMask(name, "*.tmb")) continue;
      // Only a file of the archive's name can be the archive: the others are not resolved.
      if (it->path().filename() == archive.filename() && fs::weakly_canonical(it->path(), ec) == archive) continue;
      found.insert({it->path().string(), it->path().lexically_relative(root).generic_string()});
    }
  }
  return {found.begin(), found.end()};
}

void TZipperThread::Zip() {
  BeginJob(Translate("Messages.ZipCatture", "Compressione immagini"), 0, 100, ProgramSettings.MostraBalloon);
  try {
    ForceDirectories(ExtractFilePath(ArchiveFile));
    const auto files = CollectFiles();
    SetProgress(0, Translate("Messages.AvvioCompressione", "Avvio compressione"));
    int error = 0;
    ZipCloser archive{::zip_open(ArchiveFile.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error)};
    if (!archive.zip) throw Exception("Cannot create file " + ArchiveFile);
    for (const auto& [path, name] : files) {
      zip_source_t* source = ::zip_source_file(archive.zip, path.c_str(), 0, -1);
      if (!source || ::zip_file_add(archive.zip, name.c_str(), source, ZIP_FL_ENC_UTF_8 | ZIP_FL_OVERWRITE) < 0) {
        if (source) ::zip_source_free(source);
        throw Exception(ZipErrorText(archive.zip));
      }
    }
    if (::zip_set_archive_comment(archive.zip, ArchiveComment.c_str(),
                                  static_cast<zip_uint16_t>(std::min<std::size_t>(ArchiveComment.size(), 65535))) != 0)
      throw Exception(ZipErrorText(archive.zip));
    // The packing itself happens while the archive is closed; it reports its share done.
    std::pair<TZipperThread*, std::string> progress{this,
                                                   Translate("Messages.CompressioneInCorso", "Compressione in corso")};
    ::zip_register_progress_callback_with_state(
        archive.zip, 0.01,
        [](zip_t*, double done, void* state) {
          auto* self = static_cast<std::pair<TZipperThread*, std::string>*>(state);
          self->first->SetProgress(static_cast<int>(std::trunc(done * 100)), self->second);
        },
        nullptr, &progress);
    if (::zip_close(archive.zip) != 0) throw Exception(ZipErrorText(archive.zip));
    archive.zip = nullptr;
    SetProgress(100, Translate("Messages.CompressioneConclusa", "Compressione conclusa con successo"));
  } catch (const std::exception& e) {
    ReportError(e.what());
    ShowBox(Translate("Messages.ZipFallito", "Si è verificato un errore durante la creazione del file delle schermate"),
            Translate("Messages.TtlZipFallito", "Impossibile salvare le schermate"));
  }
  EndJob();
}

void TZipperThread::Unzip() {
  BeginJob(Translate("Messages.UnzipCatture", "Estrazione immagini"), 0, 100, ProgramSettings.MostraBalloon);
  const std::string failed =
      Translate("Messages.UnzipFallito", "Si è verificato un errore durante l'estrazione dei file delle schermate");
  const std::string failedTitle = Translate("Messages.TtlUnzipFallito", "Impossibile estrarre le schermate");
  try {
    int error = 0;
    ZipCloser archive{::zip_open(ArchiveFile.c_str(), ZIP_RDONLY, &error)};
    int length = 0;
    const char* comment = archive.zip ? ::zip_get_archive_comment(archive.zip, &length, ZIP_FL_ENC_RAW) : nullptr;
    if (!archive.zip && error != ZIP_ER_NOZIP) throw Exception("Cannot open file " + ArchiveFile);
    if (!comment || std::string(comment, static_cast<std::size_t>(length)) != ArchiveComment) {
      ShowBox(Translate("Messages.FileZipIrregolare", "Il file indicato non sembra essere un archivio Ravelo valido"),
              Translate("Messages.TtlErrore", "Errore"));
      EndJob();
      return;
    }

    // Every entry is checked before the first one is written.
    struct Entry {
      zip_uint64_t index;
      std::string name, target;
      bool folder;
      std::int64_t size;
    };
    std::vector<Entry> entries;
    std::int64_t total = 0;
    const std::string folder = FolderWithSlash(ExtractFolder);
    const std::int64_t available = FreeSpace(folder);
    const zip_int64_t count = ::zip_get_num_entries(archive.zip, 0);
    for (zip_int64_t i = 0; i < count; ++i) {
      zip_stat_t stat;
      if (::zip_stat_index(archive.zip, static_cast<zip_uint64_t>(i), 0, &stat) != 0)
        throw Exception(ZipErrorText(archive.zip));
      const std::string name = Slashed(stat.name);
      const bool isFolder = !name.empty() && name.back() == '/';
      if (!SafeEntryName(name) || IsLink(archive.zip, static_cast<zip_uint64_t>(i)) ||
          !IsInsideFolder(folder + name, folder)) {
        ShowBox(TranslateFormat("Messages.ZipNomeNonAmmesso", "L'archivio contiene un nome non ammesso: {0}", {name}),
                failedTitle);
        EndJob();
        return;
      }
      const auto size = static_cast<std::int64_t>(std::min<zip_uint64_t>(stat.size, kInt64Max));
      if (size > MaxEntrySize)
        throw EArchiveRefused(TranslateFormat(
            "Messages.ZipVoceTroppoGrande", "L'archivio contiene un file troppo grande: {0} ({1} byte, al massimo {2})",
            {name, std::to_string(size), std::to_string(MaxEntrySize)}));
      if (size > available - total)
        throw EArchiveRefused(TranslateFormat(
            "Messages.ZipSpazioInsufficiente",
            "Spazio insufficiente per estrarre {0}: l'archivio richiede almeno {1} byte, ne restano {2}",
            {name, std::to_string(total + size), std::to_string(available)}));
      entries.push_back({static_cast<zip_uint64_t>(i), name, folder + name, isFolder, size});
      total += size;
    }

    SetProgress(0, Translate("Messages.AvvioEstrazione", "Avvio estrazione"));
    const std::string running = Translate("Messages.EstrazioneInCorso", "Estrazione in corso");
    std::int64_t done = 0;
    for (const Entry& entry : entries) {
      SetProgress(total > 0 ? static_cast<int>(done * 100 / total) : 0, running);
      done += entry.size;
      if (entry.folder) {
        ForceDirectories(entry.target);
        continue;
      }
      ForceDirectories(ExtractFilePath(entry.target));
      ExtractEntry(archive.zip, entry.index, entry.name, entry.target, entry.size);
    }
    SetProgress(100, Translate("Messages.EstrazioneConclusa", "Estrazione conclusa con successo"));
  } catch (const EArchiveRefused& e) {
    ReportError(e.what());
    ShowBox(e.what(), failedTitle);
  } catch (const std::exception& e) {
    ReportError(e.what());
    ShowBox(failed, failedTitle);
  }
  EndJob();
}

// ---------------------------------------------------------------------------------------------
// Catalog archives

void SaveCatalogArchive(const std::string& archiveFile) {
  try {
    DC->SaveCatalog();
  } catch (const std::exception& e) {
    ShowErrorMessage(e.what(), Translate("Messages.TtlZipFallito", "Impossibile salvare le schermate"));
    return;
  }
  auto job = std::make_unique<TZipperThread>(true);
  job->RootFolder = ScreensFolder();
  job->FileSpecs.Add("./");
  job->ArchiveFile = archiveFile;
  job->ZipMode = true;
  job->ArchiveComment = kCatalogArchiveComment;
  RunJob(std::move(job), false);
}

void LoadCatalogArchive(const std::string& archiveFile) {
  auto job = std::make_unique<TZipperThread>(true);
  job->ArchiveFile = archiveFile;
  job->ExtractFolder = ScreensFolder();
  job->ArchiveComment = kCatalogArchiveComment;
  job->ZipMode = false;
  RunJob(std::move(job), false);
  QCoreApplication::processEvents();
  ReloadCatalogTables();
}

void ReloadCatalogTables() {
  DC->TblScreens->ResetStructure();
  DC->TblExtra->ResetStructure();
  if (!DC->LoadCatalog()) return;
  TzorMemTable& screens = *DC->TblScreens;
  TField* path = screens.FieldByName("Path");
  const std::string folder = ScreensFolder();
  bool moved = false;
  for (screens.First(); !screens.Eof(); screens.Next()) {
    const std::string old = path->AsString();
    const std::string rebased = folder + ExtractFileName(Slashed(old));
    if (rebased == old) continue;
    screens.Edit();
    path->SetAsString(rebased);
    screens.Post();
    moved = true;
  }
  if (!moved) return;
  try {
    DC->SaveScreensTable();
  } catch (const std::exception& e) {
    ShowAppError(e.what());
  }
}

}  // namespace ravelo
