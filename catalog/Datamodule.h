#pragma once

#include <exception>
#include <functional>
#include <future>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "catalog/CatalogJournal.h"
#include "catalog/CatalogStore.h"
#include "catalog/Capturerepair.h"
#include "tables/Fields.h"
#include "tables/Zormembinarystreamformat.h"
#include "tables/Zormemtable.h"

// The catalog data module: the two catalog tables and the format every save and load of them
// goes through. It is created first at start, before any form, and resolves the user data
// folder and the settings that every form's constructor reads.
class QWidget;

namespace ravelo {

// One declared field of a catalog table.
struct TCatalogField {
  const char* name;
  TFieldType type;
  int size;
  const char* component;  // the field component's name
};

// A catalog table ("TblScreens" or "TblExtra", or a job's private copy of one): open with its
// declared fields from construction, and loaded only from a file that holds every declared
// field with its type. A file without them raises EMemTableError naming the first missing
// field; the table is then empty with its declared fields, and a save to that file is refused
// until a load of it succeeds.
class TCatalogTable : public TzorMemTable {
 public:
  TCatalogTable(const std::string& name, std::vector<TCatalogField> fields);

  void InternalLoadFromStreamViaFormat(TStream& stream, TzorCustomStreamFormat* format) override;
  // Empty again, with the declared fields and no index definitions.
  void ResetStructure();
  // The first declared field the table lacks or holds with another type, empty when none.
  std::string MissingField() const;
  // A new table with the same name and declared fields, without rows.
  std::unique_ptr<TCatalogTable> EmptyCopy() const;
  // Counts the load of fileName as failed, as a file without the declared fields: the table is
  // emptied and never saved over that file, there or not, until a load of it succeeds.
  void RefuseFile(const std::string& fileName);

 private:
  void CreateDeclaredFields();

  std::vector<TCatalogField> declared_;
};

// The sizes, in characters, of the metadata's text fields: the longest texts the catalog keeps.
inline constexpr int kKeysFieldSize = 256;
inline constexpr int kTitleFieldSize = 256;
inline constexpr int kTextFieldSize = 4096;

// The declared fields of the two tables.
const std::vector<TCatalogField>& ScreensFields();
const std::vector<TCatalogField>& ExtraFields();
// A new "TblScreens" or "TblExtra" with the data module's table settings.
std::unique_ptr<TCatalogTable> CreateScreensTable();
std::unique_ptr<TCatalogTable> CreateExtraTable();
// A new table format with the data module's option sets.
std::unique_ptr<TzorBinaryStreamFormat> CreateCatalogFormat();

// A job's private copies of the two catalog tables, loaded from their files (the starter saves
// the catalog first); a file that cannot be loaded raises.
struct TPrivateCatalog {
  std::unique_ptr<TCatalogTable> Screens;
  std::unique_ptr<TCatalogTable> Extra;
};
TPrivateCatalog LoadPrivateCatalog(const std::string& screensFile, const std::string& extraFile);

class TDC {
 public:
  // Sets the application title, loads the settings (InitSettings) and writes ReportPdf.lst.
  TDC();
  // Frees the configuration objects (FreeSharedConfig).
  ~TDC();
  TDC(const TDC&) = delete;
  TDC& operator=(const TDC&) = delete;

  // Loads both tables from their files (a missing file leaves its table empty), sorts them on
  // ImgIndex and replays the changes of the catalog's journal over them. A file that cannot be read, or lacks a declared field, is reported in an
  // error box; its table stays empty and the file is not saved over. True when both loaded.
  // After StartLoadingCatalog it waits for that load instead and reports it in the same way,
  // and tells in a box what the repair did with capture files the catalog could not take in;
  // otherwise the box names the files set aside since (a restore's) that no box has told of.
  bool LoadCatalog();
  // What went wrong with each table's file, none for a table that loaded, and what the start's
  // repair did. A failure is worded when it is told: the catalog is read before the language.
  struct TLoadFailures {
    std::exception_ptr Screens;
    std::exception_ptr Extra;
    TCaptureRepair Repair;
  };
  // LoadCatalog's two halves, for a caller that shows the catalog before its boxes: the tables
  // loaded without a word, then what went wrong told (true when both loaded), in boxes over
  // owner when one is given.
  TLoadFailures TakeCatalog();
  bool TellCatalogLoad(const TLoadFailures& failures, QWidget* owner = nullptr);
  // Begins LoadCatalog's reading and sorting on a thread of its own, so that the start can
  // build and show its windows meanwhile, followed there by the start's repair of interrupted
  // stores (TStartCaptureRepair); whenRead is called on that thread once it is over. Nothing
  // may touch either table until LoadCatalog has returned.
  void StartLoadingCatalog(std::function<void()> whenRead);
  // A load StartLoadingCatalog began is not yet taken by LoadCatalog.
  bool CatalogLoading() const { return loading_.valid(); }
  // That load is over: LoadCatalog returns without waiting.
  bool CatalogRead() const;
  // Writes each table whole to its file; while the journal is empty, a file that already holds
  // its table is left as it is (metadata rows without any text count for nothing). Both are
  // attempted; the first failure is raised afterwards. Once both are written the journal is
  // emptied.
  void SaveCatalog();
  // Whether the files hold the catalog as it is and the journal holds nothing: a close that
  // could not save loses nothing.
  bool CatalogUnchanged();
  void SaveScreensTable();
  void SaveExtraTable();
  // Takes the metadata of the captures indices, about to be deleted, out of TblExtra and, when
  // any of it holds a text, out of its file, so that no later capture of a freed index shows
  // it; returns the rows taken. A file that cannot be written raises, TblExtra as it was: the
  // deletion must not go ahead.
  std::vector<CaptureRow> RemoveMetadata(const std::vector<int>& indices);
  // Puts back rows RemoveMetadata took, for a deletion that could not go ahead, and writes the
  // file again; a failure goes to the log.
  void RestoreMetadata(const std::vector<CaptureRow>& rows);
  // The ImgIndex of the last TblScreens row, -1 when it is empty; the table is left on its
  // last row.
  int HighestImageIndex();
  // The journal that the user's changes of ticks, deletions and paths go into before they are
  // made (TCatalogJournal).
  TCatalogJournal Journal() const;

  // Lists the PDF report templates for the settings dialog in "<config>ReportPdf.lst": an
  // empty line, then the name of every "Report/*.scm" without folder and extension.
  static void WriteReportList();

  std::unique_ptr<TzorBinaryStreamFormat> SaveFormat;
  std::unique_ptr<TCatalogTable> TblScreens;
  std::unique_ptr<TCatalogTable> TblExtra;

 private:
  TLoadFailures ReadCatalog(const std::string& screensFile, const std::string& extraFile);
  // Whether two files of a table, as stored and as it would be saved, hold the same.
  using TEquivalent = bool (*)(const std::string& stored, const std::string& saved);
  // Writes table to path unless the file there already holds it (the same bytes, or what
  // equivalent, when given, takes for the same) and the journal is empty.
  void SaveTable(TCatalogTable& table, const std::string& path, TEquivalent equivalent);
  // Whether the file at path holds table (the same bytes, or what equivalent, when given,
  // takes for the same); a missing file holds the table without rows.
  bool FileHoldsTable(TCatalogTable& table, const std::string& path, TEquivalent equivalent);
  // Appends metadata rows to TblExtra, kept in ImgIndex order.
  void PutBackMetadata(const std::vector<CaptureRow>& rows);

  std::future<TLoadFailures> loading_;
  std::thread loader_;
};

// The program-wide data module; null outside the run.
extern TDC* DC;

// The number of selected TblScreens rows; with none, the "no image selected" error box.
int CountSelectedImages();

}  // namespace ravelo
