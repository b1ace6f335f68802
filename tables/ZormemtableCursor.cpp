/*
 * Moves a cursor over the rows of the current index and copies the row it stands on into a record
 * buffer. currentPos_ is a zero-based place in that index, with -1 before the first row and the
 * row count past the last. Bookmarks name a row by its identity instead of its place, so they
 * still find it after the index is reordered. Edits and deletes first look up the stored row
 * behind the active buffer, then update the indexes, then change or drop the row. Rows live in the
 * shared common_ object, and fetching, posting and deleting hold its guard.
 */
#include <cstring>

#include "tables/Zormemtable.h"

// The memory table's cursor: row buffers, moving, record numbers, bookmarks, posting and
// deleting.
namespace ravelo {

namespace {

constexpr int kBookmarkSize = 12;  // RecordID, UniqueRecordID, DataID

// Copies with memcpy because the byte buffer gives no alignment promise for a 32-bit read. The
// size is not checked here, so a caller must first pass the bookmark through BookmarkValid; i runs
// from 0 to 2.
std::int32_t BookmarkPart(const TBookmark& bookmark, int i) {
  std::int32_t v;
  std::memcpy(&v, bookmark.data() + 4 * i, 4);
  return v;
}

}  // namespace

TRecordBuffer TzorCustomMemTable::AllocRecordBuffer() { return common_->_InternalAllocRecord(0); }

// Nulls the caller's pointer as well, so a second call with the same variable does nothing.
void TzorCustomMemTable::FreeRecordBuffer(TRecordBuffer& buffer) {
  if (!buffer) return;
  common_->_InternalFreeRecord(buffer, true, false);
  buffer = nullptr;
}

void TzorCustomMemTable::InternalInitRecord(TRecordBuffer buffer) {
  common_->_InternalFreeRecordVarLengths(buffer);
  common_->_InternalClearRecord(buffer);
}

// Returns null for a position outside the index, which lets callers pass currentPos_ while it
// stands at -1 or at the row count.
TzorRecord* TzorCustomMemTable::RecordAt(int position) const {
  if (!curIndex_ || position < 0 || position >= curIndex_->Count()) return nullptr;
  return curIndex_->References()[static_cast<std::size_t>(position)];
}

// Stops one past the last row, so that a following _InternalPrior lands on the last row that
// passes the filter.
void TzorCustomMemTable::_InternalLast() { currentPos_ = curIndex_ ? curIndex_->Count() : 0; }

// Steps to the next row that FilterRecord accepts. From -1 the first row tried is 0; if row 0 is
// rejected and row 1 accepted, currentPos_ becomes 1. When nothing is left the cursor parks at the
// row count, from where _InternalPrior can walk back.
bool TzorCustomMemTable::_InternalNext(bool forceFilter) {
  const int count = curIndex_ ? curIndex_->Count() : 0;
  int pos = std::max(currentPos_, -1);
  while (++pos < count)
    if (FilterRecord(RecordAt(pos), forceFilter)) {
      currentPos_ = pos;
      return true;
    }
  currentPos_ = count;
  return false;
}

bool TzorCustomMemTable::_InternalPrior(bool forceFilter) {
  const int count = curIndex_ ? curIndex_->Count() : 0;
  // A position beyond the end is pulled back to the row count, since the index may have shrunk
  // since the cursor was set. With 5 rows and a position of 8, the first row tried is 4.
  int pos = std::min(currentPos_, count);
  while (--pos >= 0)
    if (FilterRecord(RecordAt(pos), forceFilter)) {
      currentPos_ = pos;
      return true;
    }
  currentPos_ = -1;
  return false;
}

TGetResult TzorCustomMemTable::GetRecord(TRecordBuffer buffer, TGetMode mode, bool doCheck) {
  TzorCommon::Guard guard(*common_);
  TGetResult result = TGetResult::grOK;
  switch (mode) {
    case TGetMode::gmCurrent:
      if (!curIndex_ || currentPos_ >= curIndex_->Count()) result = TGetResult::grEOF;
      else if (currentPos_ < 0) result = TGetResult::grBOF;
      else result = FilterRecord(RecordAt(currentPos_), false) ? TGetResult::grOK : TGetResult::grEOF;
      break;
    case TGetMode::gmNext: result = _InternalNext(false) ? TGetResult::grOK : TGetResult::grEOF; break;
    case TGetMode::gmPrior: result = _InternalPrior(false) ? TGetResult::grOK : TGetResult::grBOF; break;
  }
  // For gmCurrent, a missing or filtered-out row is reported as grError; the two moving modes keep
  // grEOF and grBOF so that the caller knows which end was reached.
  if (result != TGetResult::grOK) return mode == TGetMode::gmCurrent ? TGetResult::grError : result;
  TzorRecord* row = RecordAt(currentPos_);
  // Buffers are reused between fetches, so the variable-length data of the previous row is
  // released before the slots are cleared and overwritten.
  common_->_InternalFreeRecordVarLengths(buffer);
  common_->_InternalClearRecord(buffer);
  common_->_InternalMoveRecord(row, buffer);
  // Keeps the zero-based index position in the buffer; GetRecNo adds 1 to it.
  buffer->RecordNo = currentPos_;
  buffer->BookmarkFlag = static_cast<std::uint8_t>(TBookmarkFlag::bfCurrent);
  buffer->Flag &= static_cast<std::uint8_t>(~1u);
  if (recalcOnFetch_) GetCalcFields(buffer);
  return TGetResult::grOK;
}

void TzorCustomMemTable::ClearCalcFields(TRecordBuffer buffer) {
  // A slot whose first byte is 0 reads as null, so zeroing the calculated area resets those fields
  // before they are computed again.
  if (common_->CalcRecordSize() > 0)
    std::memset(buffer->Data() + common_->StartCalculated(), 0, static_cast<std::size_t>(common_->CalcRecordSize()));
}

// Without a filter the index count is the answer. With one, the rows are walked from the start
// using the real cursor, so currentPos_ and the dataset state are saved and put back, on an
// exception too.
int TzorCustomMemTable::GetRecordCount() {
  CheckActive();
  if (!IsFiltered()) return curIndex_ ? curIndex_->Count() : 0;
  const int saved = currentPos_;
  const TDataSetState old = SetTempState(TDataSetState::dsBrowse);
  int count = 0;
  try {
    currentPos_ = -1;
    while (_InternalNext(false)) ++count;
  } catch (...) {
    currentPos_ = saved;
    RestoreState(old);
    throw;
  }
  currentPos_ = saved;
  RestoreState(old);
  return count;
}

// Record numbers start at 1, so a buffer at index position 0 gives 1. No active row, or a row
// still being inserted, gives -1.
int TzorCustomMemTable::GetRecNo() {
  if (!Active() || !ActiveBuffer() || IsEmpty()) return -1;
  if (State() == TDataSetState::dsInsert) return -1;
  const int no = ActiveBuffer()->RecordNo;
  return no < 0 ? -1 : no + 1;
}

// Turns the wanted number into a relative move: from record 3 to 7 is MoveBy(4). Numbers below 1
// or above the index count are ignored without an error.
void TzorCustomMemTable::DoSetRecNo(int value) {
  CheckActive();
  const int current = GetRecNo();
  if (value <= 0 || !curIndex_ || value > curIndex_->Count() || value == current) return;
  MoveBy(value - current);
  CursorPosChanged();
  UpdateCursorPos();
}

// ---------------------------------------------------------------------------------------------
// Bookmarks

TBookmarkFlag TzorCustomMemTable::GetBookmarkFlag(TRecordBuffer buffer) {
  return static_cast<TBookmarkFlag>(buffer->BookmarkFlag);
}

void TzorCustomMemTable::SetBookmarkFlag(TRecordBuffer buffer, TBookmarkFlag flag) {
  buffer->BookmarkFlag = static_cast<std::uint8_t>(flag);
}

TBookmark TzorCustomMemTable::GetBookmarkData(TRecordBuffer buffer) {
  TBookmark bookmark(kBookmarkSize);
  // The order of these parts is the one BookmarkPart and BookmarkValid index by: 0, 1 and 2.
  const std::int32_t parts[3] = {buffer->RecordID, buffer->UniqueRecordID, common_->DataID()};
  std::memcpy(bookmark.data(), parts, sizeof parts);
  return bookmark;
}

// The data id rejects bookmarks taken from other data. The unique id is compared as well, because
// the slot number alone would accept a different row now held in that slot.
bool TzorCustomMemTable::BookmarkValid(const TBookmark& bookmark) {
  if (bookmark.size() != kBookmarkSize || !IsCursorOpen()) return false;
  TzorCommon::Guard guard(*common_);
  if (BookmarkPart(bookmark, 2) != common_->DataID()) return false;
  const TzorRecord* row = common_->Slot(BookmarkPart(bookmark, 0));
  return row && row->UniqueRecordID == BookmarkPart(bookmark, 1);
}

// Orders two rows as the current index does. An invalid bookmark also gives 0, so 0 alone does not
// prove that both name the same row.
int TzorCustomMemTable::CompareBookmarks(const TBookmark& a, const TBookmark& b) {
  if (!BookmarkValid(a) || !BookmarkValid(b)) return 0;
  TzorCommon::Guard guard(*common_);
  TzorRecord* ra = common_->Slot(BookmarkPart(a, 0));
  TzorRecord* rb = common_->Slot(BookmarkPart(b, 0));
  // Differences are taken in 64 bits, as 2147483647 minus -1 would overflow a 32-bit int and flip
  // the sign.
  auto sign = [](long long v) { return v < 0 ? -1 : (v > 0 ? 1 : 0); };
  if (!curIndex_ || curIndex_->IsRowOrder()) return sign(static_cast<long long>(ra->RecordID) - rb->RecordID);
  int result = curIndex_->CompareRecords(curIndex_->IndexFieldList(), ra, rb, false, false);
  // Rows with equal keys are told apart by record number and then by record id, so distinct rows
  // do not compare as equal.
  if (result == 0) result = sign(static_cast<long long>(ra->RecordNo) - rb->RecordNo);
  if (result == 0) result = sign(static_cast<long long>(ra->RecordID) - rb->RecordID);
  return sign(result);
}

// An empty bookmark throws, while a stale one, or one whose row is not in the current index,
// leaves the cursor where it was.
void TzorCustomMemTable::InternalGotoBookmark(const TBookmark& bookmark) {
  if (bookmark.empty()) throw EMemTableError("Bookmark -200 not found.");
  if (!BookmarkValid(bookmark) || !curIndex_) return;
  TzorCommon::Guard guard(*common_);
  int position = -1;
  curIndex_->SearchRecord(common_->Slot(BookmarkPart(bookmark, 0)), position, false);
  if (position >= 0) currentPos_ = position;
}

void TzorCustomMemTable::InternalSetToRecord(TRecordBuffer buffer) {
  if (buffer) InternalGotoBookmark(GetBookmarkData(buffer));
}

// ---------------------------------------------------------------------------------------------
// Posting and deleting

void TzorCustomMemTable::InternalAddRecord(TRecordBuffer buffer, bool append) {
  TzorCommon::Guard guard(*common_);
  // The table stores its own copy, so the caller keeps ownership of the buffer. The copy is
  // appended to the row store before the indexes are told about it; position -1 stands for
  // appending.
  TzorRecord* copy = common_->_InternalCopyRecord(buffer, true);
  copy->TransactionLevel = common_->GetTransactionLevel();
  common_->AppendRecord(copy);
  common_->ReflectToIndexes(this, mtiuhInsert, nullptr, copy, append ? -1 : currentPos_ + 1);
  common_->SetIsDataModified(true);
}

void TzorCustomMemTable::InternalPost() {
  TzorCommon::Guard guard(*common_);
  TzorRecord* buffer = ActiveBuffer();
  if (State() == TDataSetState::dsEdit) {
    // The row the buffer was fetched from, checked through its slot.
    TzorRecord* stored = common_->StoredRowOf(buffer);
    if (!stored) throw EMemTableError("Record not found or changed by another user");
    // Runs before anything is changed, so a duplicate key throws with the stored row and the
    // indexes untouched.
    indexes_->CheckRecordUniqueness(buffer, stored);
    bool modified = false;
    for (int i = 0; i < common_->FieldCount() && !modified; ++i) modified = common_->GetModifiedFlag(i);
    // The chain behind the row is the stored row's own, not what the buffer saw when fetched.
    buffer->PrevRecordVersion = stored->PrevRecordVersion;
    buffer->UpdateStatus = stored->UpdateStatus;
    if (modified) {
      // With mtvmAllSinceCheckPoint each modified post adds a version. Otherwise one is taken just
      // when the row is still unmodified, so a second edit keeps the first saved version as it is.
      if (common_->EnableVersioning() &&
          (common_->VersioningMode() == mtvmAllSinceCheckPoint || stored->UpdateStatus == usUnmodified)) {
        TzorRecord* previous = common_->_InternalCopyRecord(stored, true);
        previous->Flag |= 1;
        buffer->PrevRecordVersion = previous;
        buffer->UpdateStatus = usModified;
      }
      common_->SetIsDataModified(true);
    }
    // The position is passed on only if the cursor still stands on the stored row; -1 tells that
    // it is unknown.
    const int position = RecordAt(currentPos_) == stored ? currentPos_ : -1;
    // Must come before the transfer below: here stored still holds the old key values and buffer
    // the new ones, and afterwards the old ones are gone.
    common_->ReflectToIndexes(this, mtiuhEdit, stored, buffer, position);
    common_->_InternalTransferRecord(buffer, stored);
    stored->Flag |= 1;
    stored->TransactionLevel = common_->GetTransactionLevel();
  } else if (State() == TDataSetState::dsInsert) {
    indexes_->CheckRecordUniqueness(buffer, nullptr);
    TzorRecord* copy = common_->_InternalCopyRecord(buffer, true);
    common_->_InternalFreeRecordVarLengths(buffer);
    copy->TransactionLevel = common_->GetTransactionLevel();
    common_->AppendRecord(copy);
    // A buffer flagged bfEOF came from an append and goes in with -1; otherwise the row takes the
    // place held in insertPos_.
    const bool append = GetBookmarkFlag(buffer) == TBookmarkFlag::bfEOF;
    common_->ReflectToIndexes(this, mtiuhInsert, nullptr, copy, append ? -1 : insertPos_);
    common_->SetIsDataModified(true);
  }
  common_->ClearModifiedFlags();
}

void TzorCustomMemTable::InternalCancel() { common_->ClearModifiedFlags(); }

void TzorCustomMemTable::InternalDelete() {
  TzorCommon::Guard guard(*common_);
  TzorRecord* row = common_->StoredRowOf(ActiveBuffer());
  if (!row) throw EMemTableError("Record not found or changed by another user");
  // The indexes let go of the row first, while it still exists with its key values.
  common_->ReflectToIndexes(this, mtiuhDelete, row, nullptr, currentPos_);
  // With versioning the row stays in storage, marked usDeleted and chained to a copy of its former
  // state; without it the record is really removed.
  if (common_->EnableVersioning()) {
    TzorRecord* previous = common_->_InternalCopyRecord(row, true);
    previous->Flag |= 1;
    row->PrevRecordVersion = previous;
    row->UpdateStatus = usDeleted;
    row->TransactionLevel = common_->GetTransactionLevel();
    common_->SetDeletedCount(common_->DeletedCount() + 1);
  } else {
    common_->_InternalDeleteRecord(row);
  }
  ClearBuffers();
  common_->SetIsDataModified(true);
}

void TzorCustomMemTable::DoAfterPost() {
  if (attachedAutoRefresh_) common_->RefreshTables(this);
  if (autoReposition_ && repositionPos_ >= 0) {
    currentPos_ = repositionPos_;
    // Reset before Resync, so the saved position is used for one post and not again.
    repositionPos_ = -1;
    Resync();
  }
  TDataSet::DoAfterPost();
}

void TzorCustomMemTable::DoAfterDelete() {
  if (attachedAutoRefresh_) common_->RefreshTables(this);
  TDataSet::DoAfterDelete();
}

bool TzorCustomMemTable::MoveRecord(int from, int to) {
  TzorIndex* rowOrder = indexes_->RowOrderIndex();
  if (!IsCursorOpen() || curIndex_ != rowOrder || from == to) return false;
  const int count = rowOrder->Count();
  if (from < 1 || from > count || to < 1 || to > count) return false;
  {
    TzorCommon::Guard guard(*common_);
    auto& refs = rowOrder->References();
    TzorRecord* row = refs[static_cast<std::size_t>(from - 1)];
    refs.erase(refs.begin() + (from - 1));
    // Erasing shifts later rows up by one, hence the smaller offset when moving down. With rows A
    // B C D E, moving 2 to 4 gives A C B D E, in front of the row that stood at 4; moving 4 to 2
    // gives A D B C E.
    refs.insert(refs.begin() + (to > from ? to - 2 : to - 1), row);
  }
  CursorPosChanged();
  UpdateCursorPos();
  Resync();
  return true;
}

// Searches with the filter forced on. With restart it begins outside the first or last row,
// otherwise next to the active row, to which UpdateCursorPos has brought the cursor.
bool TzorCustomMemTable::FindRecord(bool restart, bool goForward) {
  CheckBrowseMode();
  DoBeforeScroll();
  SetFound(false);
  UpdateCursorPos();
  CursorPosChanged();
  bool found = false;
  if (goForward) {
    if (restart) currentPos_ = -1;
    found = _InternalNext(true);
  } else {
    if (restart) currentPos_ = curIndex_ ? curIndex_->Count() : 0;
    found = _InternalPrior(true);
  }
  if (found) {
    Resync();
    SetFound(true);
    DoAfterScroll();
  }
  return found;
}

}  // namespace ravelo
