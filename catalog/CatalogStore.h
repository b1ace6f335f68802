#pragma once

#include <array>
#include <string>
#include <vector>

#include "foundation/DateTime.h"

// The captures of the catalog as typed rows: the one way the other folders read and change the
// rows of TblScreens and TblExtra. Field names are known here and in the tables' declarations
// (Datamodule) only.
namespace ravelo {

class TDataSet;
class TField;
struct TPrivateCatalog;
struct TScreensSummary;

// One capture: its TblScreens row and the metadata of its TblExtra row.
struct CaptureRow {
  int ImgIndex = 0;
  TDateTime Date = 0;
  std::string Path;
  int CursorX = 0;
  int CursorY = 0;
  int CursorID = 0;
  int Width = 0;
  int Height = 0;
  bool Selected = false;
  std::string Keys;
  std::string Title;
  std::string Text;

  bool operator==(const CaptureRow&) const = default;
};

// A pair of catalog tables (the live ones, or a job's private copy) read and changed row by row.
// The store moves the tables' current rows and works on them; it finds each field once, on its
// first use, so a walk over the whole catalog looks no name up per row. Loading or resetting a
// table makes its fields anew: a store made before that must not be used after it.
class CatalogStore {
 public:
  // A TblScreens-shaped and a TblExtra-shaped table; either may be null when the caller has
  // only the other one.
  CatalogStore(TDataSet* screens, TDataSet* extra);
  CatalogStore(TDataSet& screens, TDataSet& extra) : CatalogStore(&screens, &extra) {}
  explicit CatalogStore(TDataSet& screens) : CatalogStore(&screens, nullptr) {}
  explicit CatalogStore(TPrivateCatalog& catalog);
  // The data module's live tables.
  static CatalogStore Live();

  // The tables themselves, for what works on any data set (field placeholders of templates).
  // A store made without one of them raises std::logic_error when it is needed.
  TDataSet& Screens() const { return Table(screens_, "TblScreens"); }
  TDataSet& Extra() const { return Table(extra_, "TblExtra"); }

  // --- Captures (TblScreens rows)
  int Count() const;
  // No current capture: the table is empty or the walk went past its last row.
  bool AtEnd() const;
  void First();
  void Next();
  // Moves to the first (next) selected capture; false when there is none (the store is then
  // at its end).
  bool FirstSelected();
  bool NextSelected();
  // Makes the capture with ImgIndex n current (no search when it already is); false when there
  // is none.
  bool Locate(int n);
  // The ImgIndex of the last capture, -1 when there is none; the last capture is then current.
  int HighestIndex();

  // The current capture's fields.
  int ImgIndex() const;
  TDateTime Date() const;
  std::string Path() const;
  int Width() const;
  int Height() const;
  bool Selected() const;
  // Every field of the current capture, with the metadata of the current TblExtra row (empty
  // without a metadata table).
  CaptureRow Row() const;

  // Changes of the current capture, each written to the table at once (the file is not saved).
  void SetPath(const std::string& path);
  void SetSelected(bool value);
  void SetSize(int width, int height);
  // Appends a capture with the TblScreens fields of row (Selected only when set) and makes it
  // current. Its metadata is not written.
  void Append(const CaptureRow& row);
  // Deletes the current capture's TblScreens row.
  void Delete();

  // Counts over all captures; the store is left at its end.
  TScreensSummary Summary();

  // --- Metadata (TblExtra rows)
  // Locate(n), and when found the metadata row of n made current (appended when missing).
  bool LocateWithMetadata(int n);
  // Makes the metadata row of n current; false when there is none.
  bool LocateMetadata(int n);
  // Makes the metadata row of n current, appending one with only ImgIndex set when there is
  // none.
  void LocateOrAppendMetadata(int n);
  // The current metadata row's fields.
  int MetadataIndex() const;
  std::string Keys() const;
  std::string Title() const;
  std::string Text() const;
  // Changes the current metadata row.
  void SetMetadata(const std::string& keys, const std::string& title, const std::string& text);
  // Appends a metadata row with ImgIndex, Keys, Title and Text of row (empty texts unset).
  void AppendMetadata(const CaptureRow& row);
  // Deletes the current metadata row; nothing when the table is empty.
  void DeleteMetadata();
  // The metadata rows that hold a key, a title or a text, in the table's order, with ImgIndex
  // and those three set; the metadata table is left at its end.
  std::vector<CaptureRow> MetadataWithText();

 private:
  enum Slot {
    kImgIndex, kDate, kPath, kCursorX, kCursorY, kCursorID, kWidth, kHeight, kSelected,
    kExtraImgIndex, kKeys, kTitle, kText, kSlotCount
  };
  static TDataSet& Table(TDataSet* table, const char* what);
  TField* Field(Slot slot) const;
  TDataSet& TableOf(Slot slot) const;

  TDataSet* screens_;
  TDataSet* extra_;
  mutable std::array<TField*, kSlotCount> fields_{};
};

// The same on one table, for callers that hold the table rather than a store: the row with
// ImgIndex n made current (false when there is none), and the metadata row of n made current
// or appended.
bool LocateImageRow(TDataSet& table, int n);
void LocateOrAppendExtraRow(TDataSet& extra, int n);

}  // namespace ravelo
