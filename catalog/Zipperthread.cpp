#include "catalog/Zipperthread.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <exception>
#include <functional>
#include <filesystem>
#include <limits>
#include <memory>
#include <set>
#include <sys/stat.h>
#include <vector>

#include <QCoreApplication>
#include <QPointer>
#include <QWidget>
#include <zip.h>

#include "catalog/Capturerepair.h"
#include "catalog/CatalogStore.h"
#include "catalog/Datamodule.h"
#include "catalog/Percorsi.h"
#include "catalog/Visualprogress.h"
#include "catalog/Ziparchivefile.h"
#include "catalog/Zipinputfile.h"
#include "foundation/AtomicFile.h"
#include "foundation/Log.h"
#include "foundation/Settings.h"
#include "foundation/StopRequest.h"
#include "foundation/Support/Supportfiles.h"
#include "foundation/Support/Supportlanguage.h"
#include "foundation/Support/Supportstring.h"
#include "foundation/SystemError.h"
#include "ui/Support/Supportmsg.h"

namespace ravelo {

namespace fs = std::filesystem;

namespace {

std::function<void(TExtractStep)>& ExtractStepHook() {
  static auto* hook = new std::function<void(TExtractStep)>;
  return *hook;
}

void Reached(TExtractStep step) {
  if (const auto& hook = ExtractStepHook()) hook(step);
}

// Why libzip failed: the system's reason when the system refused, else libzip's own text.
std::string ZipReason(zip_error_t* error) {
  if (::zip_error_system_type(error) == ZIP_ET_SYS && ::zip_error_code_system(error) != 0)
    return SystemErrorText(::zip_error_code_system(error));
  return ::zip_error_strerror(error);
}

// The archive's error as text, for the error line.
std::string ZipErrorText(zip_t* zip) { return zip ? ZipReason(::zip_get_error(zip)) : "zip"; }

std::string ZipErrorText(zip_error_t& error) {
  std::string text = ZipReason(&error);
  ::zip_error_fini(&error);
  return text;
}

// A failed operation on a file or folder, in the user's language: the operation with the quoted
// path, then the reason as the system (or libzip) gave it.
std::string ArchiveFileError(std::string_view key, std::string_view text, const std::string& path,
                             const std::string& reason) {
  std::string message = TranslateFormat(key, text, {path});
  if (!reason.empty()) message += " " + reason;
  return message;
}
std::string CannotCreateFile(const std::string& path, const std::string& reason) {
  return FileErrorText("Cannot create file", path, reason);
}
std::string CannotOpenFile(const std::string& path, const std::string& reason) {
  return FileErrorText("Cannot open file", path, reason);
}
// The same for the failure errno holds; call it right after the failed call.
[[noreturn]] void ThrowCannotCreateFile(const std::string& path) {
  const int code = errno;
  throw Exception(CannotCreateFile(path, code != 0 ? SystemErrorText(code) : std::string()));
}

// The same for the error code zip_open gives; call it right after zip_open, which leaves the
// system's error number in errno.
std::string ZipOpenErrorText(int code) {
  zip_error_t error;
  ::zip_error_init_with_code(&error, code);
  return ZipErrorText(error);
}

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

// zlib's default level (Z_DEFAULT_COMPRESSION), which libzip takes only as a number.
constexpr zip_uint32_t kArchiveDeflateLevel = 6;

constexpr std::int64_t kInt64Max = std::numeric_limits<std::int64_t>::max();

// The bytes the folder's file system still has for us; unknown counts as no limit.
std::int64_t FreeSpace(const std::string& folder) {
  std::error_code ec;
  const fs::space_info space = fs::space(folder, ec);
  return ec ? kInt64Max : static_cast<std::int64_t>(std::min<std::uintmax_t>(space.available, kInt64Max));
}

// The caption of every box about a failed extraction.
std::string UnzipFailedTitle() { return Translate("Messages.TtlUnzipFallito", "Impossibile estrarre le schermate"); }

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
                                            {name, std::to_string(size)}),
                            UnzipFailedTitle());
    if (!out.Write(std::string_view(buffer.data(), static_cast<std::size_t>(read))))
      ThrowCannotCreateFile(target);
  }
  if (read < 0) throw Exception(name + ": " + ::zip_file_strerror(file.get()));
  if (!out.Commit()) ThrowCannotCreateFile(target);
}

// A restore first unpacks every entry below "files/" of a staging folder beside the target
// folder, then writes the journal and only then moves the files into place: a run that ends
// before the journal exists has changed nothing, and one that ends after it is finished by
// the next start (FinishInterruptedExtraction).
constexpr const char* kStagedFiles = "files/";
constexpr const char* kStagingMark = "Staging";
constexpr const char* kJournal = "Journal";
// The folder of the thumbnails, which no archive holds: moved aside with the first step of the
// moves, so that no thumbnail of the replaced catalog is shown for a restored capture.
constexpr const char* kThumbnails = "Thumbs";

bool Exists(const std::string& path) {
  std::error_code ec;
  return fs::exists(fs::symlink_status(path, ec));
}

// An entry of the archive that cannot take its place in folder: a file where a folder is, a
// folder where a file is, or a file on the way to it.
bool BlockedInFolder(const std::string& folder, const std::string& name, bool isFolder) {
  std::error_code ec;
  const std::vector<std::string> parts = SplitText(name, '/').Texts();
  std::string path = folder;
  for (std::size_t i = 0; i < parts.size(); ++i) {
    if (parts[i].empty()) continue;
    path += parts[i];
    const fs::file_status status = fs::symlink_status(path, ec);
    if (!fs::exists(status)) return false;
    const bool last = i + 1 == parts.size();
    if (last && !isFolder) return fs::is_directory(status);
    if (!fs::is_directory(status)) return true;
    path += "/";
  }
  return false;
}

// Moves the thumbnails aside and every staged file over its place in folder; the first
// failure, with every failure written to the day's log, when something could not be moved
// (the journal then stays for the next try).
std::error_code MoveStagedFiles(const std::string& folder, const std::string& staging) {
  Reached(TExtractStep::JournalWritten);
  std::error_code first;
  std::error_code ec;
  const std::string thumbnails = folder + kThumbnails;
  if (Exists(thumbnails)) {
    fs::remove_all(staging + kThumbnails, ec);
    fs::rename(thumbnails, staging + kThumbnails, ec);
    if (ec) {
      LogLine(FileErrorText("Cannot move aside", thumbnails, ec.value()));
      first = ec;
    }
    Reached(TExtractStep::ThumbnailsAside);
  }
  // The captures of the replaced catalog that the archive does not hold would be taken into
  // the restored one by the next start's repair, and those it holds under the same name with
  // other bytes would be lost under the archive's: they go aside as the repair's own do, and
  // the next load of the catalog names them. A file whose staged one is gone is the archive's,
  // moved in by an earlier try.
  std::string listed;
  ReadWholeFile(staging + kJournal, listed);
  std::set<std::string, std::less<>> held;
  for (const std::string& name : SplitText(listed, '\n').Texts()) held.insert(name);
  std::vector<TCaptureFile> others = ListCaptureFiles(folder);
  std::erase_if(others, [&](const TCaptureFile& file) {
    const std::string name = ExtractFileName(file.Path);
    if (held.count(name) == 0) return false;
    const std::string archived = staging + kStagedFiles + name;
    return !Exists(archived) || SameBytes(file.Path, archived);
  });
  if (!others.empty()) {
    for (const TKeptFile& kept : SetAsideCaptureFiles(std::move(others)).Kept) {
      LogLine(FileErrorText("Cannot move aside", kept.Path, kept.Error));
      if (!first) first = std::error_code(kept.Error, std::generic_category());
    }
    Reached(TExtractStep::CapturesAside);
  }
  const fs::path staged = staging + kStagedFiles;
  std::vector<std::pair<fs::path, bool>> entries;
  for (fs::recursive_directory_iterator it(staged, ec), end; !ec && it != end; it.increment(ec))
    entries.emplace_back(it->path(), it->is_directory(ec) && !it->is_symlink(ec));
  if (ec && !first) first = ec;
  for (const auto& [path, isFolder] : entries) {
    const fs::path target = fs::path(folder) / path.lexically_relative(staged);
    std::error_code failed;
    if (isFolder) {
      fs::create_directories(target, failed);
    } else {
      fs::create_directories(target.parent_path(), failed);
      if (!failed) fs::rename(path, target, failed);
    }
    if (failed) {
      LogLine(FileErrorText("Cannot restore", target.string(), failed.value()));
      if (!first) first = failed;
    }
    Reached(TExtractStep::EntryMoved);
  }
  return first;
}

// Removes a staging folder whose journal was never written; why not when it stays on disk.
std::error_code DropUnfinishedStaging(const std::string& staging) {
  std::error_code ec;
  const fs::file_status status = fs::symlink_status(staging, ec);
  if (!fs::exists(status)) return {};
  if (!fs::is_directory(status)) return std::make_error_code(std::errc::not_a_directory);
  // A journal belongs to a restore whose moves are still to be finished.
  if (Exists(staging + kJournal)) return std::make_error_code(std::errc::file_exists);
  if (Exists(staging + kStagingMark))
    fs::remove_all(staging, ec);
  else
    fs::remove(staging, ec);  // only an empty folder: a run ended before it marked it ours
  if (ec) return ec;
  return Exists(staging) ? std::make_error_code(std::errc::directory_not_empty) : std::error_code();
}

}  // namespace

std::string ExtractionStagingFolder(const std::string& folder) {
  fs::path path = fs::path(folder).lexically_normal();
  if (!path.has_filename()) path = path.parent_path();
  return (path.parent_path() / ("." + path.filename().string() + ".restore")).string() + "/";
}

void ExtractArchive(const std::string& archiveFile, const std::string& extractFolder, const std::string& comment,
                    std::int64_t maxEntrySize, const std::function<void(int)>& progress) {
  int error = 0;
  ZipCloser archive{::zip_open(archiveFile.c_str(), ZIP_RDONLY, &error)};
  if (!archive.zip && error != ZIP_ER_NOZIP) {
    const std::string reason = ZipOpenErrorText(error);
    throw Exception(CannotOpenFile(archiveFile, reason));
  }
  int length = 0;
  const char* found = archive.zip ? ::zip_get_archive_comment(archive.zip, &length, ZIP_FL_ENC_RAW) : nullptr;
  if (!found || std::string(found, static_cast<std::size_t>(length)) != comment)
    throw EArchiveRefused(
        Translate("Messages.FileZipIrregolare", "Il file indicato non sembra essere un archivio Ravelo valido"),
        Translate("Messages.TtlErrore", "Errore"));

  // Every entry is checked before the first one is written.
  struct Entry {
    zip_uint64_t index;
    std::string name;
    bool folder;
    std::int64_t size;
  };
  std::vector<Entry> entries;
  std::int64_t total = 0;
  const std::string folder = FolderWithSlash(extractFolder);
  const std::int64_t available = FreeSpace(folder);
  const zip_int64_t count = ::zip_get_num_entries(archive.zip, 0);
  for (zip_int64_t i = 0; i < count; ++i) {
    zip_stat_t stat;
    if (::zip_stat_index(archive.zip, static_cast<zip_uint64_t>(i), 0, &stat) != 0)
      throw Exception(ZipErrorText(archive.zip));
    const std::string name = Slashed(stat.name);
    const bool isFolder = !name.empty() && name.back() == '/';
    if (!SafeEntryName(name) || IsLink(archive.zip, static_cast<zip_uint64_t>(i)) ||
        !IsInsideFolder(folder + name, folder) || BlockedInFolder(folder, name, isFolder))
      throw EArchiveRefused(
          TranslateFormat("Messages.ZipNomeNonAmmesso", "L'archivio contiene un nome non ammesso: {0}", {name}),
          UnzipFailedTitle());
    const auto size = static_cast<std::int64_t>(std::min<zip_uint64_t>(stat.size, kInt64Max));
    if (size > maxEntrySize)
      throw EArchiveRefused(
          TranslateFormat("Messages.ZipVoceTroppoGrande",
                          "L'archivio contiene un file troppo grande: {0} ({1} byte, al massimo {2})",
                          {name, std::to_string(size), std::to_string(maxEntrySize)}),
          UnzipFailedTitle());
    if (size > available - total)
      throw EArchiveRefused(
          TranslateFormat("Messages.ZipSpazioInsufficiente",
                          "Spazio insufficiente per estrarre {0}: l'archivio richiede almeno {1} byte, ne restano {2}",
                          {name, std::to_string(total + size), std::to_string(available)}),
          UnzipFailedTitle());
    entries.push_back({static_cast<zip_uint64_t>(i), name, isFolder, size});
    total += size;
  }
  Reached(TExtractStep::Checked);

  const std::string staging = ExtractionStagingFolder(folder);
  DropFinishedExtraction(folder);  // an earlier restore whose catalog was not loaded again
  if (const std::error_code kept = DropUnfinishedStaging(staging))
    throw Exception(ArchiveFileError("Messages.ArchivioCartellaNonRimossa", "Impossibile rimuovere la cartella \"{0}\".",
                                     staging, SystemErrorText(kept.value())));
  std::error_code ec;
  ForceDirectories(folder);
  if (!fs::create_directory(staging, ec))
    throw Exception(ArchiveFileError("Messages.ArchivioCartellaNonCreata", "Impossibile creare la cartella \"{0}\".",
                                     staging, SystemErrorText(ec ? ec.value() : EEXIST)));
  try {
    const std::string mark = staging + kStagingMark;
    if (!WriteFileAtomically(mark, "")) ThrowCannotCreateFile(mark);
    progress(-1);
    std::int64_t done = 0;
    for (const Entry& entry : entries) {
      progress(total > 0 ? static_cast<int>(done * 100 / total) : 0);
      done += entry.size;
      const std::string target = staging + kStagedFiles + entry.name;
      if (entry.folder) {
        ForceDirectories(target);
        continue;
      }
      ForceDirectories(ExtractFilePath(target));
      ExtractEntry(archive.zip, entry.index, entry.name, target, entry.size);
      Reached(TExtractStep::EntryUnpacked);
    }
    progress(100);  // the last moment the restore may still be given up
    ForceDirectories(staging + kStagedFiles);
    // The journal lists the archive's files: the moves tell the other captures by it.
    std::string names;
    for (const Entry& entry : entries)
      if (!entry.folder) names += entry.name + "\n";
    const std::string journal = staging + kJournal;
    if (!WriteFileAtomically(journal, names)) ThrowCannotCreateFile(journal);
  } catch (...) {
    fs::remove_all(staging, ec);
    throw;
  }
  if (const std::error_code failed = MoveStagedFiles(folder, staging))
    throw Exception(ArchiveFileError("Messages.ArchivioFileNonSpostati",
                                     "Impossibile spostare i file ripristinati in \"{0}\".", folder,
                                     SystemErrorText(failed.value())));
}

bool FinishInterruptedExtraction(const std::string& folder) {
  const std::string staging = ExtractionStagingFolder(folder);
  if (!Exists(staging + kJournal)) {
    DropUnfinishedStaging(staging);
    return false;
  }
  MoveStagedFiles(FolderWithSlash(folder), staging);
  return true;
}

void SetExtractStepHook(std::function<void(TExtractStep)> hook) { ExtractStepHook() = std::move(hook); }

bool ExtractionMovingIn(const std::string& folder) {
  return Exists(ExtractionStagingFolder(folder) + kJournal);
}

void DropFinishedExtraction(const std::string& folder) {
  const std::string staging = ExtractionStagingFolder(folder);
  if (!Exists(staging + kJournal)) return;
  std::error_code ec;
  for (fs::recursive_directory_iterator it(staging + kStagedFiles, ec), end; !ec && it != end; it.increment(ec))
    if (!it->is_directory(ec)) return;  // not yet moved: the next start tries again
  if (!ec) fs::remove_all(staging, ec);
}

TZipperThread::TZipperThread(bool createSuspended) : TProgressThread(createSuspended) {}

void TZipperThread::Execute() {
  if (ZipMode)
    Zip();
  else
    Unzip();
  SetDone();
}

void TZipperThread::ShowBox(const std::string& text, const std::string& caption) {
  Synchronize([&] { ShowJobError(text, caption); });
}

void TZipperThread::ShowFailure(const std::string& what, const std::string& cause, const std::string& caption) {
  ReportError(cause);
  ShowBox(what + "\n\n" + cause, caption);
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

namespace {

// A restore stopped by the user before its files moved in.
struct TExtractionCancelled {};

// The bytes the files hold, as far as they can be told.
std::int64_t TotalSize(const std::vector<std::pair<std::string, std::string>>& files) {
  std::int64_t total = 0;
  for (const auto& file : files) {
    std::error_code ec;
    const std::uintmax_t size = fs::file_size(file.first, ec);
    if (!ec) total += static_cast<std::int64_t>(size);
  }
  return total;
}

}  // namespace

void TZipperThread::Zip() {
  BeginJob(Translate("Messages.ZipCatture", "Compressione immagini"), 0, 100, ProgramSettings.MostraBalloon);
  bool interrupted = false;
  // A cancel request stops the job in every phase up to the renaming of the finished archive,
  // dropping its temporary file: the target stays as it was.
  const TStopScope stoppable(CancelRequest());
  try {
    ForceDirectories(ExtractFilePath(ArchiveFile));
    const auto files = CollectFiles();
    ThrowIfStopped();
    SetProgress(0, Translate("Messages.AvvioCompressione", "Avvio compressione"));
    zip_error_t created;
    ::zip_error_init(&created);
    ZipCloser archive{CreateZipArchive(ArchiveFile, &created)};
    if (!archive.zip) throw Exception(CannotCreateFile(ArchiveFile, ZipErrorText(created)));
    ::zip_error_fini(&created);
    const std::string running = Translate("Messages.CompressioneInCorso", "Compressione in corso");
    TPackingProgress packing(TotalSize(files), [&](int percent) { SetProgress(percent, running); });
    for (const auto& [path, name] : files) {
      zip_source_t* source = CreateZipInputFile(archive.zip, path, packing);
      const zip_int64_t index =
          source ? ::zip_file_add(archive.zip, name.c_str(), source, ZIP_FL_ENC_UTF_8 | ZIP_FL_OVERWRITE) : -1;
      if (index < 0) {
        if (source) ::zip_source_free(source);
        throw Exception(CannotOpenFile(path, ZipErrorText(archive.zip)));
      }
      // libzip deflates at the slowest level unless told: zlib's default packs several times
      // faster for a few more bytes.
      if (::zip_set_file_compression(archive.zip, static_cast<zip_uint64_t>(index), ZIP_CM_DEFLATE,
                                     kArchiveDeflateLevel) != 0)
        throw Exception(ZipErrorText(archive.zip));
    }
    if (::zip_set_archive_comment(archive.zip, ArchiveComment.c_str(),
                                  static_cast<zip_uint16_t>(std::min<std::size_t>(ArchiveComment.size(), 65535))) != 0)
      throw Exception(ZipErrorText(archive.zip));
    // The packing itself happens while the archive is closed.
    if (::zip_close(archive.zip) != 0) {
      interrupted = packing.Stopped() || ::zip_error_code_zip(::zip_get_error(archive.zip)) == ZIP_ER_CANCELLED;
      if (!interrupted) throw Exception(CannotCreateFile(ArchiveFile, ZipErrorText(archive.zip)));
    } else {
      archive.zip = nullptr;
      SetProgress(100, Translate("Messages.CompressioneConclusa", "Compressione conclusa con successo"));
    }
  } catch (const EStopped&) {
    interrupted = true;
  } catch (const std::exception& e) {
    ShowFailure(Translate("Messages.ZipFallito", "Si è verificato un errore durante la creazione del file delle schermate"),
                e.what(), Translate("Messages.TtlZipFallito", "Impossibile salvare le schermate"));
  }
  EndJob(interrupted);
}

void TZipperThread::Unzip() {
  BeginJob(Translate("Messages.UnzipCatture", "Estrazione immagini"), 0, 100, ProgramSettings.MostraBalloon);
  const std::string running = Translate("Messages.EstrazioneInCorso", "Estrazione in corso");
  bool interrupted = false;
  try {
    // A cancel request stops the restore between its entries, before anything moves in.
    ExtractArchive(ArchiveFile, ExtractFolder, ArchiveComment, MaxEntrySize, [&](int percent) {
      if (IsCancelled()) throw TExtractionCancelled();
      if (percent < 0)
        SetProgress(0, Translate("Messages.AvvioEstrazione", "Avvio estrazione"));
      else
        SetProgress(percent, running);
    });
    SetProgress(100, Translate("Messages.EstrazioneConclusa", "Estrazione conclusa con successo"));
  } catch (const TExtractionCancelled&) {
    interrupted = true;
  } catch (const EArchiveRefused& e) {
    ReportError(e.what());
    ShowBox(e.what(), e.Caption);
  } catch (const std::exception& e) {
    ShowFailure(Translate("Messages.UnzipFallito", "Si è verificato un errore durante l'estrazione dei file delle schermate"),
                e.what(), UnzipFailedTitle());
  }
  if (WhenExtracted) Synchronize(WhenExtracted);
  EndJob(interrupted);
}

// ---------------------------------------------------------------------------------------------
// Catalog archives

namespace {

// Points the Path of every capture at its file in this capture folder and saves the table when
// one moved; why it could not be saved, empty when it was (or nothing moved).
std::string RebaseCapturePaths() {
  CatalogStore store = CatalogStore::Live();
  const std::string folder = ScreensFolder();
  bool moved = false;
  for (store.First(); !store.AtEnd(); store.Next()) {
    const std::string old = store.Path();
    const std::string rebased = folder + ExtractFileName(Slashed(old));
    if (rebased == old) continue;
    store.SetPath(rebased);
    moved = true;
  }
  if (!moved) return {};
  try {
    DC->SaveScreensTable();
  } catch (const std::exception& e) {
    return e.what();
  }
  return {};
}

}  // namespace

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

void LoadCatalogArchive(const std::string& archiveFile, const std::function<void()>& showCatalog,
                        const std::function<bool()>& exitAsked, QWidget* owner) {
  std::function<void()> tell;
  const auto reload = [&] {
    tell = ReloadCatalogTables(owner);
    if (showCatalog) showCatalog();
  };
  auto job = std::make_unique<TZipperThread>(true);
  job->ArchiveFile = archiveFile;
  job->ExtractFolder = ScreensFolder();
  job->ArchiveComment = kCatalogArchiveComment;
  job->ZipMode = false;
  job->WhenExtracted = reload;
  RunJob(std::move(job), false);
  if (!tell) reload();  // the job never ran
  QCoreApplication::processEvents();
  if (!(exitAsked && exitAsked())) tell();
}

std::function<void()> ReloadCatalogTables(QWidget* owner) {
  DC->TblScreens->ResetStructure();
  DC->TblExtra->ResetStructure();
  TDC::TLoadFailures failures = DC->TakeCatalog();
  std::string unsaved;
  if (!failures.Screens && !failures.Extra) unsaved = RebaseCapturePaths();
  return [failures = std::move(failures), unsaved, owner = QPointer<QWidget>(owner)] {
    DC->TellCatalogLoad(failures, owner);
    if (!unsaved.empty()) OwnerMessageBox(owner, unsaved, ErrorBoxTitle(), kMbError);
  };
}

}  // namespace ravelo
