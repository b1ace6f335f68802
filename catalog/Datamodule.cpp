#include "catalog/Datamodule.h"

#include <algorithm>
#include <chrono>
#include <exception>
#include <filesystem>
#include <iterator>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "catalog/CatalogStore.h"
#include "catalog/Catalogstrip.h"
#include "catalog/Classiappoggio.h"
#include "catalog/Percorsi.h"
#include "foundation/AtomicFile.h"
#include "foundation/Configurazione.h"
#include "foundation/Log.h"
#include "foundation/ProductInfo.h"
#include "foundation/Settings.h"
#include "foundation/Sharedmodule.h"
#include "foundation/Support/Supportfiles.h"
#include "foundation/Support/Supportlanguage.h"
#include "foundation/SystemError.h"
#include "foundation/Windows1252.h"
#include "tables/Streams.h"
#include "ui/Support/Supportmsg.h"

namespace ravelo {

TDC* DC = nullptr;

// ---------------------------------------------------------------------------------------------
// Catalog tables

TCatalogTable::TCatalogTable(const std::string& name, std::vector<TCatalogField> fields)
    : declared_(std::move(fields)) {
  SetName(name);
  SetAttachedAutoRefresh(true);
  SetAttachMaxCount(1);
  SetPersistentBackup(false);
  SetProgressFlags(ProgressCode(mtpcLoad) | ProgressCode(mtpcSave) | ProgressCode(mtpcCopy));
  SetLanguageID(0);
  SetSortID(0);
  SetSubLanguageID(1);
  SetLocaleID(1024);
  CreateDeclaredFields();
  Open();
}

void TCatalogTable::CreateDeclaredFields() {
  for (const TCatalogField& declared : declared_) {
    auto* field = new TField(this, declared.name, declared.type, declared.size);
    field->SetName(declared.component);
  }
}

std::string TCatalogTable::MissingField() const {
  for (const TCatalogField& declared : declared_) {
    const TField* field = FindField(declared.name);
    if (!field || field->DataType() != declared.type || field->FieldKind() != fkData) return declared.name;
  }
  return {};
}

std::unique_ptr<TCatalogTable> TCatalogTable::EmptyCopy() const {
  return std::make_unique<TCatalogTable>(Name(), declared_);
}

void TCatalogTable::ResetStructure() {
  Close();
  DestroyIndexes();
  IndexDefs().Clear();
  FieldDefs().Clear();
  DeleteTable();
  CreateDeclaredFields();
  Open();
}

void TCatalogTable::RefuseFile(const std::string& fileName) {
  ResetStructure();
  RefuseSavesTo(fileName);
}

void TCatalogTable::InternalLoadFromStreamViaFormat(TStream& stream, TzorCustomStreamFormat* format) {
  TzorMemTable::InternalLoadFromStreamViaFormat(stream, format);
  const std::string missing = MissingField();
  if (missing.empty()) return;
  ResetStructure();
  throw EMemTableError(Name() + ": Field '" + missing + "' not found");
}

// The capture folder is kept short enough for every image's path to fit the Path field.
constexpr int kPathFieldSize = 1024;
static_assert(kMaxCaptureFolderCharacters + std::string_view("Capture_2147483647.png").size() <= kPathFieldSize);

const std::vector<TCatalogField>& ScreensFields() {
  static const std::vector<TCatalogField> fields = {
      {"ImgIndex", ftInteger, 0, "TblScreensImgIndex"}, {"Date", ftDateTime, 0, "TblScreensDate"},
      {"Path", ftString, kPathFieldSize, "TblScreensPath"}, {"CursorX", ftInteger, 0, "TblScreensCursorX"},
      {"CursorY", ftInteger, 0, "TblScreensCursorY"},   {"CursorID", ftInteger, 0, "TblScreensCursorID"},
      {"Width", ftInteger, 0, "TblScreensWidth"},       {"Height", ftInteger, 0, "TblScreensHeight"},
      {"Selected", ftBoolean, 0, "TblScreensSelected"}};
  return fields;
}

const std::vector<TCatalogField>& ExtraFields() {
  static const std::vector<TCatalogField> fields = {{"ImgIndex", ftInteger, 0, "IntegerField3"},
                                                    {"Keys", ftString, kKeysFieldSize, "StringField6"},
                                                    {"Title", ftString, kTitleFieldSize, "TblExtraTitle"},
                                                    {"Text", ftString, kTextFieldSize, "StringField7"}};
  return fields;
}

std::unique_ptr<TCatalogTable> CreateScreensTable() {
  return std::make_unique<TCatalogTable>("TblScreens", ScreensFields());
}

std::unique_ptr<TCatalogTable> CreateExtraTable() { return std::make_unique<TCatalogTable>("TblExtra", ExtraFields()); }

std::unique_ptr<TzorBinaryStreamFormat> CreateCatalogFormat() {
  auto format = std::make_unique<TzorBinaryStreamFormat>();
  format->SetName("SaveFormat");
  format->SetBufferSize(16384);
  format->SetFlags(sfSaveUsingIndex | sfSaveData | sfLoadData | sfSaveCalculated | sfLoadCalculated |
                   sfSaveNonVisible | sfLoadNonVisible | sfSaveBlobs | sfLoadBlobs | sfSaveDef | sfLoadDef |
                   sfSaveIndexDef | sfLoadIndexDef | sfSaveFiltered | sfSaveIgnoreRange | sfSaveIgnoreMasterDetail |
                   sfSaveFieldKind | sfLoadFromStart);
  return format;
}

// ---------------------------------------------------------------------------------------------
// The data module

TPrivateCatalog LoadPrivateCatalog(const std::string& screensFile, const std::string& extraFile) {
  auto format = CreateCatalogFormat();
  TPrivateCatalog catalog{CreateScreensTable(), CreateExtraTable()};
  catalog.Screens->LoadFromFileViaFormat(screensFile, format.get());
  catalog.Extra->LoadFromFileViaFormat(extraFile, format.get());
  return catalog;
}

TDC::TDC() : SaveFormat(CreateCatalogFormat()), TblScreens(CreateScreensTable()), TblExtra(CreateExtraTable()) {
  SetApplicationTitle(std::string(kProductWord) + " " + std::string(kVersion));
  InitSettings();
  WriteReportList();
}

TDC::~TDC() {
  if (loader_.joinable()) loader_.join();
  FreeSharedConfig();
}

namespace {

// Loads one table when its file exists; why it could not, none when it did. Its table is then
// empty.
std::exception_ptr LoadTable(TCatalogTable& table, const std::string& path, TzorCustomStreamFormat* format) {
  // A link that leads nowhere readable (a loop) is there all the same: it is named, not taken
  // for a catalog without captures.
  std::error_code ec;
  if (!FileExists(path) && !std::filesystem::is_symlink(path, ec)) return {};
  try {
    table.LoadFromFileViaFormat(path, format);
    return {};
  } catch (const std::exception&) {
    return std::current_exception();
  }
}

// Shows a table file that could not be loaded; true when there was none.
bool ReportLoadFailure(const std::string& path, const std::exception_ptr& failure, QWidget* owner) {
  if (!failure) return true;
  OwnerMessageBox(owner,
                  TranslateFormat("Messages.CatalogoIllegibile", "Impossibile caricare il catalogo \"{0}\": {1}",
                                  {path, ExceptionText(failure)}),
                  Translate("Messages.TtlErrore", "Errore"), kMbError);
  return false;
}

// A list in a box names at most this many files, so that the box fits the screen; the log
// names them all.
constexpr std::size_t kListedFiles = 10;

// One line a file, each after a line break, the first kListedFiles of them; true in cut when
// there were more.
template <class T, class Line>
std::string FileLines(const std::vector<T>& files, Line line, bool& cut) {
  std::string text;
  for (std::size_t i = 0; i < files.size() && i < kListedFiles; ++i) text += "\n" + line(files[i]);
  if (files.size() > kListedFiles) {
    cut = true;
    text += "\n" + TranslateFormat("Messages.AltriFile", "e altri {0} file",
                                   {std::to_string(files.size() - kListedFiles)});
  }
  return text;
}

// What a box says of the files set aside (list) from the capture folder: a restore moved aside
// the captures its archive did not hold, the start's repair those the catalog could not take in.
std::string SetAsideText(bool restored, const std::string& list, const std::string& folder) {
  if (restored)
    return TranslateFormat("Messages.FileMessiDaParteRipristino",
                           "Il ripristino ha sostituito il catalogo della cartella delle catture {1} con quello "
                           "dell'archivio: le catture che l'archivio non conteneva, o conteneva con altri "
                           "dati sotto lo stesso nome, non sono state cancellate, ma "
                           "spostate cos\xC3\xAC:{0}",
                           {list, folder});
  return TranslateFormat("Messages.FileMessiDaParte",
                         "Nella cartella delle catture {1} c'erano file con il nome di una cattura che il catalogo non "
                         "ha potuto accogliere: non sono stati cancellati, ma spostati cos\xC3\xAC:{0}",
                         {list, folder});
}

// Tells what the start's repair, or a restore, did with the capture files the catalog could not
// take in: where they went (each group with why), which stayed where they were and why, and a
// catalog it could not save. The files set aside are untold until the box has been closed.
void ReportRepair(const TCaptureRepair& repair, QWidget* owner) {
  const std::string folder = ScreensFolder();
  bool cut = false;
  std::vector<std::string> parts;
  for (const bool byRestore : {true, false}) {
    std::vector<TSetAsideFile> group;
    std::copy_if(repair.SetAside.begin(), repair.SetAside.end(), std::back_inserter(group),
                 [byRestore](const TSetAsideFile& file) { return file.ByRestore == byRestore; });
    if (group.empty()) continue;
    parts.push_back(SetAsideText(byRestore,
                                 FileLines(group,
                                           [](const TSetAsideFile& file) {
                                             return ExtractFileName(file.From) + " \xE2\x86\x92 " + kRecoveredFolder +
                                                    ExtractFileName(file.To);
                                           },
                                           cut),
                                 folder));
  }
  if (!repair.Kept.empty())
    parts.push_back(TranslateFormat(
        "Messages.FileNonSpostati",
        "Nella cartella delle catture {1} ci sono file con il nome di una cattura che il catalogo non ha potuto "
        "accogliere e che non \xC3\xA8 stato possibile spostare in {2}: restano dove sono.{0}",
        {FileLines(repair.Kept,
                   [](const TKeptFile& file) {
                     return ExtractFileName(file.Path) + " (" + SystemErrorText(file.Error) + ")";
                   },
                   cut),
         folder, folder + kRecoveredFolder}));
  if (repair.Failure)
    parts.push_back(TranslateFormat("Messages.CatalogoRiparatoNonSalvato",
                                    "Il catalogo con le catture ritrovate non \xC3\xA8 stato salvato: {0}",
                                    {ExceptionText(repair.Failure)}));
  if (parts.empty()) return;
  if (cut)
    parts.push_back(TranslateFormat("Messages.ElencoNelRegistro", "L'elenco completo \xC3\xA8 nel registro {0}.",
                                    {TLog(DebugFolder()).FileName()}));
  std::string text;
  for (const std::string& part : parts) text += (text.empty() ? "" : "\n\n") + part;
  const std::string title =
      ApplicationTitle() + " - " + Translate("Messages.TtlFileMessiDaParte", "File messi da parte");
  OwnerMessageBox(owner, text, title, repair.Kept.empty() && !repair.Failure ? kMbInformation : kMbError);
  if (!repair.SetAside.empty()) ForgetUntoldSetAside(folder);
}

}  // namespace

TDC::TLoadFailures TDC::ReadCatalog(const std::string& screensFile, const std::string& extraFile) {
  TLoadFailures failures{LoadTable(*TblScreens, screensFile, SaveFormat.get()),
                         LoadTable(*TblExtra, extraFile, SaveFormat.get()), {}};
  TblScreens->SortOn("ImgIndex", TblScreens->SortOptions());
  TblExtra->SortOn("ImgIndex", TblExtra->SortOptions());
  try {
    ReplayCatalogJournal(*TblScreens, *TblExtra, screensFile);
  } catch (const std::exception&) {
    // Without its journal the table is not what the user last saw (deleted captures would
    // come back): it is refused as a table that could not be read, and the journal kept.
    failures.Screens = std::current_exception();
    TblScreens->RefuseFile(screensFile);
  }
  return failures;
}

void TDC::StartLoadingCatalog(std::function<void()> whenRead) {
  // The paths read the settings and may create the capture folder: that stays on this thread.
  std::promise<TLoadFailures> promise;
  loading_ = promise.get_future();
  loader_ = std::thread([this, screensFile = ScreensDatPath(), extraFile = ExtraDatPath(),
                         repair = std::make_unique<TStartCaptureRepair>(), whenRead = std::move(whenRead),
                         promise = std::move(promise)]() mutable {
    try {
      TLoadFailures failures = ReadCatalog(screensFile, extraFile);
      failures.Repair = repair->Run(*TblScreens, SaveFormat.get());
      promise.set_value(std::move(failures));
    } catch (...) {
      promise.set_exception(std::current_exception());
    }
    if (whenRead) whenRead();
  });
}

bool TDC::CatalogRead() const {
  return loading_.valid() && loading_.wait_for(std::chrono::seconds(0)) == std::future_status::ready;
}

bool TDC::LoadCatalog() { return TellCatalogLoad(TakeCatalog()); }

TDC::TLoadFailures TDC::TakeCatalog() {
  if (loading_.valid()) {
    loader_.join();
    return loading_.get();
  }
  TLoadFailures failures = ReadCatalog(ScreensDatPath(), ExtraDatPath());
  // Files set aside since the start (by a restore) are named as the start's repair names them.
  failures.Repair.SetAside = UntoldSetAside(ScreensFolder());
  return failures;
}

bool TDC::TellCatalogLoad(const TLoadFailures& failures, QWidget* owner) {
  const bool screens = ReportLoadFailure(ScreensDatPath(), failures.Screens, owner);
  const bool extra = ReportLoadFailure(ExtraDatPath(), failures.Extra, owner);
  ReportRepair(failures.Repair, owner);
  return screens && extra;
}

namespace {

// The metadata rows with a text that bytes, a metadata file, holds; none when it holds no
// metadata table.
std::optional<std::vector<CaptureRow>> MetadataWithText(std::string bytes) {
  auto table = CreateExtraTable();
  TMemoryStream stream;
  stream.SetBytes(std::move(bytes));
  try {
    table->LoadFromStreamViaFormat(stream, CreateCatalogFormat().get());
  } catch (const std::exception&) {
    return std::nullopt;
  }
  return CatalogStore(nullptr, table.get()).MetadataWithText();
}

// Two metadata files hold the same keys, titles and texts for the same captures. The rows
// without any, which showing a capture makes, count for nothing: they are made again when
// needed.
bool SameMetadata(const std::string& stored, const std::string& saved) {
  const auto before = MetadataWithText(stored);
  return before && before == MetadataWithText(saved);
}

}  // namespace

bool TDC::FileHoldsTable(TCatalogTable& table, const std::string& path, TEquivalent equivalent) {
  // A file not there yet stands for the table without rows, as the start reads it.
  std::string stored;
  if (!FileExists(path)) {
    TMemoryStream empty;
    table.EmptyCopy()->SaveToStreamViaFormat(empty, SaveFormat.get());
    stored = empty.TakeBytes();
  } else if (!ReadWholeFile(path, stored)) {
    return false;
  }
  TMemoryStream stream;
  table.SaveToStreamViaFormat(stream, SaveFormat.get());
  return stream.Bytes() == stored || (equivalent && equivalent(stored, stream.Bytes()));
}

void TDC::SaveTable(TCatalogTable& table, const std::string& path, TEquivalent equivalent) {
  // Nothing to save is no write: a session that changed nothing leaves a catalog it may not
  // write (a read-only capture folder) as it is. While the journal holds changes the file is
  // written all the same: a whole write is what retires them. A missing file is written, as
  // the jobs read their copy of the catalog from the files.
  if (!FileExists(CatalogJournalPath(ScreensDatPath())) && FileExists(path) &&
      FileHoldsTable(table, path, equivalent))
    return;
  table.SaveToFileViaFormat(path, SaveFormat.get());
}

bool TDC::CatalogUnchanged() {
  return !FileExists(CatalogJournalPath(ScreensDatPath())) && FileHoldsTable(*TblScreens, ScreensDatPath(), nullptr) &&
         FileHoldsTable(*TblExtra, ExtraDatPath(), SameMetadata);
}

void TDC::SaveScreensTable() { SaveTable(*TblScreens, ScreensDatPath(), nullptr); }

void TDC::SaveExtraTable() { SaveTable(*TblExtra, ExtraDatPath(), SameMetadata); }

std::vector<CaptureRow> TDC::RemoveMetadata(const std::vector<int>& indices) {
  CatalogStore store(nullptr, TblExtra.get());
  std::vector<CaptureRow> removed;
  bool text = false;
  for (int n : indices) {
    if (!store.LocateMetadata(n)) continue;
    CaptureRow row;
    row.ImgIndex = n;
    row.Keys = store.Keys();
    row.Title = store.Title();
    row.Text = store.Text();
    text = text || !row.Keys.empty() || !row.Title.empty() || !row.Text.empty();
    removed.push_back(std::move(row));
    store.DeleteMetadata();
  }
  if (!text) return removed;
  try {
    SaveExtraTable();
  } catch (const std::exception&) {
    PutBackMetadata(removed);
    throw;
  }
  return removed;
}

void TDC::PutBackMetadata(const std::vector<CaptureRow>& rows) {
  CatalogStore store(nullptr, TblExtra.get());
  for (const CaptureRow& row : rows) store.AppendMetadata(row);
  TblExtra->SortOn("ImgIndex", TblExtra->SortOptions());
}

void TDC::RestoreMetadata(const std::vector<CaptureRow>& rows) {
  if (rows.empty()) return;
  PutBackMetadata(rows);
  try {
    SaveExtraTable();
  } catch (const std::exception&) {
    LogCurrentException("Putting back the metadata of captures not deleted");
  }
}

void TDC::SaveCatalog() {
  std::exception_ptr failure;
  for (void (TDC::*save)() : {&TDC::SaveScreensTable, &TDC::SaveExtraTable}) {
    try {
      (this->*save)();
    } catch (...) {
      if (!failure) failure = std::current_exception();
    }
  }
  if (failure) std::rethrow_exception(failure);
  Journal().Clear();
}

TCatalogJournal TDC::Journal() const { return TCatalogJournal(ScreensDatPath()); }

int TDC::HighestImageIndex() {
  return CatalogStore(*TblScreens).HighestIndex();
}

void TDC::WriteReportList() {
  const std::string target = UserConfig()->GetConfigFolder() + "ReportPdf.lst";
  std::string text = "\r\n";
  const TStringList reports = ListFiles(UserSubFolder("Report") + "*.scm");
  for (int i = 0; i < reports.Count(); ++i) text += FileNameWithoutExt(reports[i]) + "\r\n";
  if (!WriteFileAtomically(target, EncodeTextFile(text))) {
    const int code = errno;
    // A settings folder that could not be made was named, with its reason, when it was made.
    if (!DirectoryExists(ExtractFilePath(target))) return;
    ShowAppError(TranslateFormat("Messages.ErroreScritturaFile", "Impossibile scrivere il file {0}. {1}",
                                 {target, SystemErrorText(code)}));
  }
}

// ---------------------------------------------------------------------------------------------
// Catalog helpers

int CountSelectedImages() {
  const int count = CreateScreensSummary(*DC->TblScreens)->SelectedCount;
  if (count == 0)
    ShowErrorMessage(Translate("Messages.NessunaImmagineSelezionata", "Non è stata selezionata nessuna immagine."),
                     Translate("Messages.TtlNessunaImmagineSelezionata", "Impossibile procedere"));
  return count;
}

}  // namespace ravelo
