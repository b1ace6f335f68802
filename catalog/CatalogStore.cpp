/*
 * Reads and changes captures and their metadata through the current rows of two tables, which the
 * store points to but does not own. A caller first moves a row into place with a locate or a walk,
 * then the getters and setters act on whatever row is current. That position belongs to the table,
 * so two stores over one table move each other's row. Field lookups go through a cache of pointers
 * filled on first use, and changes are made between an Edit or Append and its Post.
 */
#include "catalog/CatalogStore.h"

#include <algorithm>
#include <stdexcept>
#include <utility>

#include "catalog/Classiappoggio.h"
#include "catalog/Datamodule.h"
#include "tables/DataSet.h"
#include "tables/Fields.h"
#include "tables/Variant.h"

namespace ravelo {

namespace {

// Inside the members of CatalogStore this name means the Slot enumerator, which hides the string;
// the slot names and the helpers of this namespace see the string.
constexpr const char* kImgIndex = "ImgIndex";

// The field names of the slots, in their order.
constexpr std::array<const char*, 13> kSlotNames = {kImgIndex, "Date",   "Path",     "CursorX", "CursorY",
                                                    "CursorID", "Width", "Height",   "Selected", kImgIndex,
                                                    "Keys",     "Title", "Text"};

// The row with ImgIndex n made current through its index field.
bool LocateIndex(TDataSet& table, TField* index, int n) {
  // The field is read only when there is a current row: an empty table, or a walk gone past its
  // last row, goes on to the search.
  if (!table.IsEmpty() && !table.Eof() && index->AsInteger() == n) return true;
  return table.Locate(kImgIndex, TVariant(n), 0);
}

void AppendIndexRow(TDataSet& table, TField* index, int n) {
  table.Append();
  index->SetAsInteger(n);
  table.Post();
}

}  // namespace

CatalogStore::CatalogStore(TDataSet* screens, TDataSet* extra) : screens_(screens), extra_(extra) {}

CatalogStore::CatalogStore(TPrivateCatalog& catalog) : CatalogStore(catalog.Screens.get(), catalog.Extra.get()) {}

CatalogStore CatalogStore::Live() { return CatalogStore(*DC->TblScreens, *DC->TblExtra); }

TDataSet& CatalogStore::Table(TDataSet* table, const char* what) {
  // A missing table is met here, on its first use, not in the constructor: a store made with one
  // table works as long as only that one is needed.
  if (!table) throw std::logic_error(std::string("The catalog store has no ") + what + " table");
  return *table;
}

// The order of Slot decides the table: 0 to 8 are Screens, 9 to 12 Extra. kTitle is 11, so it goes
// to Extra, and kSlotNames[11] gives "Title". A new slot must take the same place in both lists,
// on the right side of kExtraImgIndex.
TDataSet& CatalogStore::TableOf(Slot slot) const { return slot < kExtraImgIndex ? Screens() : Extra(); }

TField* CatalogStore::Field(Slot slot) const {
  // A reference into the cache, so that the lookup below fills the entry itself; null means not
  // looked up yet.
  TField*& field = fields_[slot];
  if (!field) field = TableOf(slot).FieldByName(kSlotNames[slot]);
  return field;
}

// --- Captures

int CatalogStore::Count() const { return Screens().RecordCount(); }

bool CatalogStore::AtEnd() const { return Screens().IsEmpty() || Screens().Eof(); }

void CatalogStore::First() { Screens().First(); }

void CatalogStore::Next() { Screens().Next(); }

bool CatalogStore::FirstSelected() {
  Screens().First();
  if (AtEnd()) return false;
  // NextSelected moves before it tests, so the first row has to be tested here. With ticks on,
  // off, on, this stops at row 1, the next call at row 3, and the one after returns false.
  return Selected() || NextSelected();
}

bool CatalogStore::NextSelected() {
  TField* selected = Field(kSelected);
  for (Screens().Next(); !Screens().Eof(); Screens().Next())
    if (selected->AsBoolean()) return true;
  return false;
}

bool CatalogStore::Locate(int n) { return LocateIndex(Screens(), Field(kImgIndex), n); }

// Takes the last row without comparing any, so the result is the highest only while the rows stand
// in ImgIndex order.
int CatalogStore::HighestIndex() {
  if (Screens().IsEmpty()) return -1;
  Screens().Last();
  return ImgIndex();
}

int CatalogStore::ImgIndex() const { return Field(kImgIndex)->AsInteger(); }

TDateTime CatalogStore::Date() const { return Field(kDate)->AsDateTime(); }

std::string CatalogStore::Path() const { return Field(kPath)->AsString(); }

int CatalogStore::Width() const { return Field(kWidth)->AsInteger(); }

int CatalogStore::Height() const { return Field(kHeight)->AsInteger(); }

bool CatalogStore::Selected() const { return Field(kSelected)->AsBoolean(); }

CaptureRow CatalogStore::Row() const {
  CaptureRow row;
  row.ImgIndex = ImgIndex();
  row.Date = Date();
  row.Path = Path();
  row.CursorX = Field(kCursorX)->AsInteger();
  row.CursorY = Field(kCursorY)->AsInteger();
  row.CursorID = Field(kCursorID)->AsInteger();
  row.Width = Width();
  row.Height = Height();
  row.Selected = Selected();
  // Without a metadata table the getters below would raise. With one, they read its current row,
  // which is not matched against ImgIndex here: LocateWithMetadata brings the two together first.
  if (!extra_) return row;
  row.Keys = Keys();
  row.Title = Title();
  row.Text = Text();
  return row;
}

void CatalogStore::SetPath(const std::string& path) {
  Screens().Edit();
  Field(kPath)->SetAsString(path);
  Screens().Post();
}

void CatalogStore::SetSelected(bool value) {
  Screens().Edit();
  Field(kSelected)->SetAsBoolean(value);
  Screens().Post();
}

void CatalogStore::SetSize(int width, int height) {
  Screens().Edit();
  Field(kWidth)->SetAsInteger(width);
  Field(kHeight)->SetAsInteger(height);
  Screens().Post();
}

void CatalogStore::Append(const CaptureRow& row) {
  Screens().Append();
  Field(kImgIndex)->SetAsInteger(row.ImgIndex);
  Field(kDate)->SetAsDateTime(row.Date);
  Field(kPath)->SetAsString(row.Path);
  Field(kCursorX)->SetAsInteger(row.CursorX);
  Field(kCursorY)->SetAsInteger(row.CursorY);
  Field(kCursorID)->SetAsInteger(row.CursorID);
  Field(kWidth)->SetAsInteger(row.Width);
  Field(kHeight)->SetAsInteger(row.Height);
  // A capture that was never checked keeps Selected empty, as a new capture has it.
  if (row.Selected) Field(kSelected)->SetAsBoolean(true);
  Screens().Post();
}

// Removes whichever capture is current, so Locate comes first; the metadata row stays until
// DeleteMetadata.
void CatalogStore::Delete() { Screens().Delete(); }

// The maxima cover selected captures only, while RecordCount covers all. Width and height are
// taken apart: 800x600 and 640x900 give 800 and 900, a size neither capture has.
TScreensSummary CatalogStore::Summary() {
  TScreensSummary summary;
  summary.RecordCount = Count();
  for (bool on = FirstSelected(); on; on = NextSelected()) {
    ++summary.SelectedCount;
    summary.MaxWidth = std::max(summary.MaxWidth, Width());
    summary.MaxHeight = std::max(summary.MaxHeight, Height());
    summary.MaxImgIndex = std::max(summary.MaxImgIndex, ImgIndex());
  }
  return summary;
}

// --- Metadata

bool CatalogStore::LocateWithMetadata(int n) {
  // Tested first, so that an index without a capture does not gain a metadata row.
  if (!Locate(n)) return false;
  LocateOrAppendMetadata(n);
  return true;
}

bool CatalogStore::LocateMetadata(int n) { return LocateIndex(Extra(), Field(kExtraImgIndex), n); }

void CatalogStore::LocateOrAppendMetadata(int n) {
  if (LocateMetadata(n)) return;
  AppendIndexRow(Extra(), Field(kExtraImgIndex), n);
  // The table keeps its rows in ImgIndex order: the new row need not be the current one.
  LocateMetadata(n);
}

int CatalogStore::MetadataIndex() const { return Field(kExtraImgIndex)->AsInteger(); }

std::string CatalogStore::Keys() const { return Field(kKeys)->AsString(); }

std::string CatalogStore::Title() const { return Field(kTitle)->AsString(); }

std::string CatalogStore::Text() const { return Field(kText)->AsString(); }

// Unlike AppendMetadata, this writes empty texts too, which is how an earlier text is cleared.
void CatalogStore::SetMetadata(const std::string& keys, const std::string& title, const std::string& text) {
  Extra().Edit();
  Field(kKeys)->SetAsString(keys);
  Field(kTitle)->SetAsString(title);
  Field(kText)->SetAsString(text);
  Extra().Post();
}

// Does not look for a row that already has this ImgIndex; LocateOrAppendMetadata is the call that
// does.
void CatalogStore::AppendMetadata(const CaptureRow& row) {
  Extra().Append();
  Field(kExtraImgIndex)->SetAsInteger(row.ImgIndex);
  // Texts left empty stay unset, as in a row the catalog view appends.
  for (const auto& [slot, text] : {std::pair{kKeys, &row.Keys}, {kTitle, &row.Title}, {kText, &row.Text}})
    if (!text->empty()) Field(slot)->SetAsString(*text);
  Extra().Post();
}

void CatalogStore::DeleteMetadata() {
  if (!Extra().IsEmpty()) Extra().Delete();
}

std::vector<CaptureRow> CatalogStore::MetadataWithText() {
  std::vector<CaptureRow> rows;
  for (Extra().First(); !Extra().Eof(); Extra().Next()) {
    CaptureRow row;
    row.ImgIndex = MetadataIndex();
    row.Keys = Keys();
    row.Title = Title();
    row.Text = Text();
    if (!row.Keys.empty() || !row.Title.empty() || !row.Text.empty()) rows.push_back(std::move(row));
  }
  return rows;
}

bool LocateImageRow(TDataSet& table, int n) { return CatalogStore(table).Locate(n); }

// The null table is not touched: locating and appending metadata use Extra alone. The row stays
// current after this temporary store is gone, since the position is the table's.
void LocateOrAppendExtraRow(TDataSet& extra, int n) { CatalogStore(nullptr, &extra).LocateOrAppendMetadata(n); }

}  // namespace ravelo
