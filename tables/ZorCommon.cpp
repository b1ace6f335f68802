/*
 * Holds the rows that one or more attached tables share: it computes the record layout, allocates
 * and copies records, keeps them in a list indexed by RecordID, and forwards changes to the open
 * tables. LayoutRecord has to run before records are allocated, because offsets and sizes come
 * from it. A record is a header followed by data slots, calculated slots and block slots, each led
 * by a state byte that is 0 for null. Texts sit in a heap belonging to the record, blobs and
 * longer texts in separately allocated blocks. Edit buffers share this format with stored rows,
 * which are marked by bit 0 of Flag.
 */
#include "tables/ZorCommon.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <new>

#include "tables/ZorCollation.h"
#include "tables/Zormemtable.h"

namespace ravelo {

namespace {

constexpr int kTextSlotSize = 8;   // uint32 offset, uint32 length
constexpr int kBlockSlotSize = 8;  // pointer
constexpr std::uint32_t kBufferTextMinimum = 64;

// Slots start with a one-byte state, so the numbers behind it are usually unaligned; memcpy reads
// them without an alignment fault.
std::uint32_t Load32(const std::uint8_t* p) {
  std::uint32_t v;
  std::memcpy(&v, p, 4);
  return v;
}

void Store32(std::uint8_t* p, std::uint32_t v) { std::memcpy(p, &v, 4); }

// Takes the start of the slot and skips the state byte itself, unlike Load32, whose callers add
// the offset.
std::uint8_t* LoadPointer(const std::uint8_t* slot) {
  std::uint8_t* p;
  std::memcpy(&p, slot + 1, sizeof p);
  return p;
}

void StorePointer(std::uint8_t* slot, std::uint8_t* p) { std::memcpy(slot + 1, &p, sizeof p); }

}  // namespace

// ---------------------------------------------------------------------------------------------
// Var-length blocks

std::uint8_t* AllocVarLength(std::uint32_t size) {
  // A block is a four-byte size followed by the zeroed data. Size 0 still yields a non-null block,
  // which keeps an empty value distinct from a null one.
  auto* block = new std::uint8_t[static_cast<std::size_t>(size) + 4]();
  Store32(block, size);
  return block;
}

std::uint8_t* VarLengthFromBuffer(const void* buffer, std::uint32_t size) {
  std::uint8_t* block = AllocVarLength(size);
  if (size) std::memcpy(block + 4, buffer, size);
  return block;
}

// The copy is owned by the caller and has to be released with FreeVarLength.
std::uint8_t* DuplicateVarLength(const std::uint8_t* block) {
  return block ? VarLengthFromBuffer(block + 4, Load32(block)) : nullptr;
}

std::uint8_t* VarLengthData(std::uint8_t* block) { return block + 4; }

std::uint32_t VarLengthSize(const std::uint8_t* block) { return block ? Load32(block) : 0; }

void FreeVarLength(std::uint8_t* block) { delete[] block; }

// ---------------------------------------------------------------------------------------------
// Store

TzorCommon::TzorCommon(TzorCustomMemTable* owner) : owner_(owner) {
  // One place exists from the start, so the first AttachTable call does not need to grow the list.
  attached_.resize(1, nullptr);
  dataID_ = GetUniqueDataID();
  SetLocaleID(1024);
}

TzorCommon::~TzorCommon() {
  // Works on a copy, so the loop stays valid if closing or detaching a table changes attached_.
  const std::vector<TzorCustomMemTable*> tables = attached_;
  for (TzorCustomMemTable* table : tables) {
    if (!table) continue;
    table->Close();
    if (table != owner_) table->SetAttachedTo(nullptr);
  }
}

// A standalone store skips locking altogether, so the setting must not change between a Lock and
// its Unlock.
void TzorCommon::Lock() {
  if (!standalone_) mutex_.lock();
}

void TzorCommon::Unlock() {
  if (!standalone_) mutex_.unlock();
}

void TzorCommon::SetStandalone(bool value) {
  // Takes the mutex directly, since Lock would do nothing while the store is standalone.
  std::lock_guard<std::recursive_mutex> guard(mutex_);
  if (attached_.size() > 1) throw EMemTableError("Children are attached to this table.");
  standalone_ = value;
}

std::int32_t TzorCommon::GetUniqueDataID() const {
  // Every store and every emptying gets an identity no other one in the process has.
  static std::atomic<std::uint32_t> counter{0x5A17u};
  std::int32_t id;
  do {
    // The step is odd, so the 32-bit counter passes through all its values before repeating one.
    // Clearing the top bit keeps the id non-negative, and the loop rejects a value equal to the
    // current id.
    id = static_cast<std::int32_t>(counter.fetch_add(0x9E3779B1u) & 0x7FFFFFFFu);
  } while (id == dataID_);
  return id;
}

// ---------------------------------------------------------------------------------------------
// Layout

int TzorCommon::GetFieldSize(TFieldType type, int size) const {
  // A text slot holds only offset and length, so its size does not depend on the declared text
  // length.
  if (IsTextType(type)) return kTextSlotSize;
  return FixedValueSize(type);
}

bool TzorCommon::GetFieldIsVarLength(TFieldType type, int size) const {
  if (IsBlobType(type)) return true;
  // A text declared with size 12 stays in the record's text heap, one with 13 gets a block, unless
  // performance is mtpfFast, where texts stay in the heap by default.
  return IsTextType(type) && size > 12 && performance_ != mtpfFast;
}

// Assigns slots in two passes. The first places fixed and text slots and only collects the block
// fields, because block slots follow the calculated part, whose start is not known until all other
// fields are placed. Records allocated under an earlier layout do not fit the new offsets.
void TzorCommon::LayoutRecord() {
  const TFieldDefs& defs = owner_->FieldDefs();
  if (defs.Count() == 0) throw EMemTableError("There must be at least one field");
  if (defs.Count() > kMaxFields) throw Exception("Too many fielddefs. Please raise ZOR_MAX_FIELDS value.");
  int running = 0;
  int varCount = 0;
  textSlots_.clear();
  blockSlots_.clear();
  for (int i = 0; i < defs.Count(); ++i) {
    const TFieldDef& def = defs[i];
    const int no = i + 1;
    if (def.DataType < ftString || def.DataType > ftTypedBinary)
      throw EMemTableError("Fielddef " + def.Name + " Datatype " + std::to_string(def.DataType) + " not supported.");
    TField* field = owner_->FindField(def.Name);
    // A definition without a matching data field object still gets a slot, but never a block one.
    const bool isData = field && (field->FieldKind() == fkData || field->FieldKind() == fkInternalCalc);
    std::uint8_t flags = 0;
    if (isData && GetFieldIsVarLength(def.DataType, def.Size)) {
      flags = kFieldVarLength;
      if (owner_->OnSetupField && !IsBlobType(def.DataType)) owner_->OnSetupField(owner_, field, flags);
    } else if (isData && owner_->OnSetupField && !IsBlobType(def.DataType) && IsTextType(def.DataType)) {
      owner_->OnSetupField(owner_, field, flags);
    }
    // Whatever flags hold after OnSetupField, only the var-length and compressed bits are kept.
    fieldFlags_[no] = flags & (kFieldVarLength | kFieldCompressed);
    fieldTypes_[no] = def.DataType;
    if (isData && (flags & kFieldVarLength)) {
      slotKinds_[no] = TzorSlotKind::Block;
      fieldOffsets_[no] = -1;
      blockSlots_.push_back(no);
      ++varCount;
    } else {
      slotKinds_[no] = IsTextType(def.DataType) ? TzorSlotKind::Text : TzorSlotKind::Fixed;
      fieldOffsets_[no] = running;
      if (slotKinds_[no] == TzorSlotKind::Text) textSlots_.push_back(running);
      // The extra byte is the state. A four-byte value at offset 0 takes 5 bytes, a text slot
      // after it starts at 5 and takes 9, and the next slot starts at 14.
      running += 1 + GetFieldSize(def.DataType, def.Size);
    }
  }
  fieldCount_ = defs.Count();
  startCalculated_ = running;
  calcRecordSize_ = owner_->CalcFieldsSize();
  // Calculated texts use the same heap, so their slots must be listed too; otherwise compaction
  // and copying would leave their offsets pointing at old positions.
  for (TField* f : owner_->Fields())
    if (f->Calculated() && IsTextType(f->DataType())) textSlots_.push_back(startCalculated_ + f->Offset());
  startVarLength_ = startCalculated_ + calcRecordSize_;
  int placed = 0;
  for (int no : blockSlots_) {
    if (performance_ == mtpfSmall) fieldFlags_[no] |= kFieldCompressed;
    // Each block slot takes 9 bytes: with startVarLength_ at 40, the first lies at 40 and the
    // second at 49.
    fieldOffsets_[no] = startVarLength_ + (1 + kBlockSlotSize) * placed++;
  }
  varLengthCount_ = varCount;
  fixedRecordSize_ = startVarLength_;
  dataRecordSize_ = fixedRecordSize_ + (1 + kBlockSlotSize) * varLengthCount_;
  // Counts header and slots; the text heap comes on top and differs per record.
  totalRecordSize_ = dataRecordSize_ + static_cast<int>(sizeof(TzorRecord));
  isDataModified_ = false;
  ClearModifiedFlags();
}

// Returns the address of the state byte, with the value one byte further on, or null when the
// field has no slot in this layout.
std::uint8_t* TzorCommon::GetFieldPointer(TzorRecord* record, const TField* field) const {
  if (!record || !field) return nullptr;
  if (field->FieldKind() == fkData || field->FieldKind() == fkInternalCalc) {
    const int no = field->FieldNo();
    // A field object whose type is not the one the layout was made for has no slot.
    if (no < 1 || no > fieldCount_ || fieldTypes_[no] != field->DataType()) return nullptr;
    return record->Data() + fieldOffsets_[no];
  }
  if (field->Calculated() && field->Offset() >= 0 && field->Offset() < calcRecordSize_)
    return record->Data() + startCalculated_ + field->Offset();
  return nullptr;
}

TzorSlotKind TzorCommon::SlotKindOf(const TField* field) const {
  if (field->FieldKind() == fkData || field->FieldKind() == fkInternalCalc) {
    const int no = field->FieldNo();
    if (no >= 1 && no <= fieldCount_) return slotKinds_[no];
  }
  // Calculated fields end here, so they are never block slots, however long their text is.
  return IsTextType(field->DataType()) ? TzorSlotKind::Text : TzorSlotKind::Fixed;
}

// ---------------------------------------------------------------------------------------------
// Records

TzorRecord* TzorCommon::_InternalAllocRecord(std::uint32_t textCapacity) {
  // The initial text heap is part of the same allocation, directly behind the slots, which saves a
  // second allocation for records whose text size is known.
  const std::size_t size = sizeof(TzorRecord) + static_cast<std::size_t>(dataRecordSize_) + textCapacity;
  void* inBlock = blocks_ ? blocks_->Allocate(size) : nullptr;
  // Without a block store, or when it returns null, the record comes from operator new. InBlock
  // remembers which, because _InternalFreeRecord has to release it the same way.
  auto* record = new (inBlock ? inBlock : ::operator new(size)) TzorRecord{};
  record->InBlock = inBlock != nullptr;
  _InternalClearRecord(record);
  if (textCapacity) {
    record->Text = record->Data() + dataRecordSize_;
    record->TextInline = 1;
    record->TextCapacity = textCapacity;
  }
  return record;
}

// Zeroes the slots without freeing blocks they point to, so a record that owns blocks needs
// _InternalFreeRecordVarLengths first. The text heap keeps its capacity and is merely marked
// empty.
void TzorCommon::_InternalClearRecord(TzorRecord* record) {
  record->RecordNo = -1;
  record->RecordID = -1;
  record->UniqueRecordID = -1;
  record->TransactionLevel = -1;
  record->Tag = 0;
  record->PrevRecordVersion = nullptr;
  record->UpdateStatus = usUnmodified;
  record->Flag = 0;
  record->BookmarkFlag = 0;
  record->TextSize = 0;
  std::memset(record->Data(), 0, static_cast<std::size_t>(dataRecordSize_));
}

void TzorCommon::FreeText(TzorRecord* record) {
  // Inline text lies inside the record's own allocation and disappears with it.
  if (!record->TextInline) delete[] record->Text;
  record->Text = nullptr;
  record->TextInline = 0;
  record->TextCapacity = 0;
  record->TextSize = 0;
}

void TzorCommon::_InternalFreeRecordVarLengths(TzorRecord* record) {
  for (int no : blockSlots_) {
    std::uint8_t* slot = record->Data() + fieldOffsets_[no];
    FreeVarLength(LoadPointer(slot));
    StorePointer(slot, nullptr);
    slot[0] = 0;
  }
}

void TzorCommon::_InternalFreeRecord(TzorRecord* record, bool freeVarLengths, bool freeVersions) {
  while (record) {
    // Older versions are followed only from stored rows. An edit buffer merely carries a copied
    // PrevRecordVersion pointer, and following it would free versions the stored row still owns.
    // The pointer is read before the record is destroyed.
    TzorRecord* older = (freeVersions && (record->Flag & 1)) ? record->PrevRecordVersion : nullptr;
    if (freeVarLengths) _InternalFreeRecordVarLengths(record);
    FreeText(record);
    const bool inBlock = record->InBlock;
    record->~TzorRecord();
    if (inBlock)
      TzorRecordBlocks::Free(record);
    else
      ::operator delete(record);
    record = older;
  }
}

// Sums the texts of non-null slots. This can be less than TextSize, because replaced and shortened
// texts leave gaps in the heap.
std::uint32_t TzorCommon::LiveTextSize(const TzorRecord* record) const {
  std::uint32_t total = 0;
  for (int offset : textSlots_) {
    const std::uint8_t* slot = record->Data() + offset;
    if (slot[0]) total += Load32(slot + 5);
  }
  return total;
}

std::string_view TzorCommon::TextOf(const TzorRecord* record, const std::uint8_t* slot) const {
  const std::uint32_t offset = Load32(slot + 1);
  const std::uint32_t length = Load32(slot + 5);
  // The sum is taken in 64 bits so that it cannot wrap; a slot reaching beyond the used heap
  // yields an empty view.
  if (!record->Text || static_cast<std::uint64_t>(offset) + length > record->TextSize) return {};
  return {reinterpret_cast<const char*>(record->Text) + offset, length};
}

// Moves the live texts into a new heap in slot order, which closes the gaps. The capacity must be
// at least LiveTextSize, and views obtained from TextOf become invalid.
void TzorCommon::RehomeText(TzorRecord* record, std::uint32_t capacity) {
  auto* text = new std::uint8_t[capacity ? capacity : 1];
  std::uint32_t used = 0;
  for (int offset : textSlots_) {
    std::uint8_t* slot = record->Data() + offset;
    if (!slot[0]) {
      Store32(slot + 1, 0);
      Store32(slot + 5, 0);
      continue;
    }
    const std::string_view value = TextOf(record, slot);
    if (!value.empty()) std::memcpy(text + used, value.data(), value.size());
    Store32(slot + 1, used);
    Store32(slot + 5, static_cast<std::uint32_t>(value.size()));
    used += static_cast<std::uint32_t>(value.size());
  }
  // Released only now, because TextOf was reading from the old heap during the loop.
  if (!record->TextInline) delete[] record->Text;
  record->Text = text;
  record->TextInline = 0;
  record->TextCapacity = capacity;
  record->TextSize = used;
}

void TzorCommon::SetText(TzorRecord* record, std::uint8_t* slot, std::string_view bytes) {
  // The new value may be a view into this record's own heap, which RehomeText would free before
  // the bytes are used. The copy lies outside the heap, so the recursion ends after one step.
  if (record->Text && !bytes.empty() && bytes.data() >= reinterpret_cast<const char*>(record->Text) &&
      bytes.data() < reinterpret_cast<const char*>(record->Text + record->TextCapacity)) {
    const std::string copy(bytes);
    SetText(record, slot, copy);
    return;
  }
  const std::uint32_t n = static_cast<std::uint32_t>(bytes.size());
  // A text that is no longer than the old one is written in its place. If "hello" at offset 10
  // becomes "hi", the slot keeps offset 10 with length 2, and three bytes stay unused until the
  // next compaction.
  if (slot[0] && n <= Load32(slot + 5) && Load32(slot + 1) + Load32(slot + 5) <= record->TextSize) {
    if (n) std::memmove(record->Text + Load32(slot + 1), bytes.data(), n);
    Store32(slot + 5, n);
    slot[0] = 2;
    return;
  }
  // Marked null first, so that neither LiveTextSize nor RehomeText carries the value being
  // replaced along.
  slot[0] = 0;
  if (static_cast<std::uint64_t>(record->TextSize) + n > record->TextCapacity) {
    std::uint32_t capacity = LiveTextSize(record) + n;
    // Edit buffers grow with headroom, stored rows exactly. With 50 live bytes, 20 new ones and a
    // capacity of 64, a buffer gets max(70, 128, 64) = 128 bytes and a stored row 70.
    if (!(record->Flag & 1)) capacity = std::max({capacity, record->TextCapacity * 2, kBufferTextMinimum});
    RehomeText(record, capacity);
  }
  if (n) std::memcpy(record->Text + record->TextSize, bytes.data(), n);
  Store32(slot + 1, record->TextSize);
  Store32(slot + 5, n);
  record->TextSize += n;
  slot[0] = 2;
}

// The kind has to match the slot, since it decides whether the bytes are read as a pointer and
// freed. A fixed value keeps its old bytes behind the cleared state.
void TzorCommon::SetNull(TzorRecord* record, std::uint8_t* slot, TzorSlotKind kind) {
  switch (kind) {
    case TzorSlotKind::Fixed: break;
    case TzorSlotKind::Text:
      Store32(slot + 1, 0);
      Store32(slot + 5, 0);
      break;
    case TzorSlotKind::Block:
      FreeVarLength(LoadPointer(slot));
      StorePointer(slot, nullptr);
      break;
  }
  slot[0] = 0;
}

// A set state byte with a null pointer means the record has a value whose block was not copied, as
// _InternalMoveRecord leaves it. The block is then read from the stored row and still belongs to
// that row.
std::uint8_t* TzorCommon::BlockOf(const TzorRecord* record, const std::uint8_t* slot, bool& invalidRecord) const {
  invalidRecord = false;
  std::uint8_t* block = LoadPointer(slot);
  if (block || !slot[0]) return block;
  // A record that was never appended has no stored row to look in.
  if (record->RecordID < 0) {
    invalidRecord = true;
    return nullptr;
  }
  const TzorRecord* stored = StoredRowOf(record);
  if (!stored) return nullptr;
  // Both records share one layout, so the slot lies at the same distance from the data start.
  const std::ptrdiff_t offset = slot - record->Data();
  return LoadPointer(stored->Data() + offset);
}

// Takes ownership of the block; passing null makes the field null. The old block is freed first,
// so the one already in the slot must not be passed again.
void TzorCommon::SetBlock(std::uint8_t* slot, std::uint8_t* block) {
  FreeVarLength(LoadPointer(slot));
  StorePointer(slot, block);
  slot[0] = block ? 2 : 0;
}

bool TzorCommon::FieldHasValue(TzorRecord* record, const TField* field) const {
  const std::uint8_t* slot = GetFieldPointer(record, field);
  return slot && slot[0];
}

// The result points into the record or its block and holds only until that value changes. A null
// fixed field also gets a pointer, so FieldHasValue is needed to tell null from zero.
TzorFieldValue TzorCommon::FieldValue(TzorRecord* record, const TField* field) const {
  TzorFieldValue value;
  const std::uint8_t* slot = GetFieldPointer(record, field);
  if (!slot) return value;
  switch (SlotKindOf(field)) {
    case TzorSlotKind::Fixed: value.fixed = slot + 1; break;
    case TzorSlotKind::Text: value.text = TextOf(record, slot); break;
    case TzorSlotKind::Block: {
      bool invalid = false;
      std::uint8_t* block = BlockOf(record, slot, invalid);
      if (invalid) throw EMemTableError("Invalid record ");
      if (block) value.text = {reinterpret_cast<const char*>(block + 4), VarLengthSize(block)};
      break;
    }
  }
  return value;
}

// Expects the state bytes to have been copied already and sets only offsets and lengths. Texts are
// packed on the way, so gaps in the source are not carried over.
void TzorCommon::CopyTexts(const TzorRecord* source, TzorRecord* destination) {
  const std::uint32_t live = LiveTextSize(source);
  if (destination->TextCapacity < live) {
    FreeText(destination);
    // Ten live bytes give an edit buffer a heap of 64, but a stored row one of 10.
    const std::uint32_t capacity = (destination->Flag & 1) ? live : std::max(live, kBufferTextMinimum);
    destination->Text = new std::uint8_t[capacity];
    destination->TextCapacity = capacity;
  }
  std::uint32_t used = 0;
  for (int offset : textSlots_) {
    const std::uint8_t* from = source->Data() + offset;
    std::uint8_t* to = destination->Data() + offset;
    if (!from[0]) {
      Store32(to + 1, 0);
      Store32(to + 5, 0);
      continue;
    }
    const std::string_view value = TextOf(source, from);
    if (!value.empty()) std::memcpy(destination->Text + used, value.data(), value.size());
    Store32(to + 1, used);
    Store32(to + 5, static_cast<std::uint32_t>(value.size()));
    used += static_cast<std::uint32_t>(value.size());
  }
  destination->TextSize = used;
}

// Copies rather than moves: the source stays intact. Flag is left out, because it tells whether
// the destination itself is a stored row.
void TzorCommon::_InternalMoveRecord(const TzorRecord* source, TzorRecord* destination) {
  if (source == destination) return;
  destination->RecordNo = source->RecordNo;
  destination->RecordID = source->RecordID;
  destination->UniqueRecordID = source->UniqueRecordID;
  destination->UpdateStatus = source->UpdateStatus;
  destination->PrevRecordVersion = source->PrevRecordVersion;
  destination->TransactionLevel = source->TransactionLevel;
  destination->Tag = source->Tag;
  // Stops before the block slots; copying their pointers would make two records own the same
  // block.
  std::memcpy(destination->Data(), source->Data(), static_cast<std::size_t>(fixedRecordSize_));
  // Only the state byte is taken over, which lets BlockOf find an uncopied block through the
  // stored row.
  for (int no : blockSlots_) destination->Data()[fieldOffsets_[no]] = source->Data()[fieldOffsets_[no]];
  CopyTexts(source, destination);
}

void TzorCommon::_InternalCopyVarLength(const TzorRecord* source, TzorRecord* destination, int fieldNo) {
  std::uint8_t* to = destination->Data() + fieldOffsets_[fieldNo];
  FreeVarLength(LoadPointer(to));
  StorePointer(to, nullptr);
  to[0] = 0;
  // Only a block held by the source itself is duplicated; without one the destination field ends
  // up null.
  const std::uint8_t* block = LoadPointer(source->Data() + fieldOffsets_[fieldNo]);
  if (block) {
    StorePointer(to, DuplicateVarLength(block));
    to[0] = 2;
  }
}

void TzorCommon::_InternalCopyVarLengths(const TzorRecord* source, TzorRecord* destination) {
  for (int no : blockSlots_) _InternalCopyVarLength(source, destination, no);
}

TzorRecord* TzorCommon::_InternalCopyRecord(const TzorRecord* record, bool withVarLengths) {
  // The heap is sized to the live text, so CopyTexts fits into the inline part and allocates
  // nothing more.
  TzorRecord* copy = _InternalAllocRecord(LiveTextSize(record));
  _InternalMoveRecord(record, copy);
  if (withVarLengths) _InternalCopyVarLengths(record, copy);
  return copy;
}

// Hands the source's blocks over without duplicating them. A block in the source replaces the
// destination's, a null field frees it, and a set state without a block means the value is
// unchanged, so the destination keeps its own.
void TzorCommon::_InternalTransferRecord(TzorRecord* source, TzorRecord* destination) {
  for (int no : blockSlots_) {
    std::uint8_t* from = source->Data() + fieldOffsets_[no];
    std::uint8_t* to = destination->Data() + fieldOffsets_[no];
    std::uint8_t* block = LoadPointer(from);
    if (block) {
      FreeVarLength(LoadPointer(to));
      StorePointer(to, block);
      StorePointer(from, nullptr);
    } else if (!from[0] && LoadPointer(to)) {
      FreeVarLength(LoadPointer(to));
      StorePointer(to, nullptr);
    }
  }
  _InternalMoveRecord(source, destination);
}

void TzorCommon::AppendRecord(TzorRecord* record) {
  Guard guard(*this);
  _InternalAppendRecord(record);
}

void TzorCommon::_InternalAppendRecord(TzorRecord* record) {
  bool outOfRange = false;
  if (!freeSlots_.empty()) {
    // The slot freed last is reused first. The fresh UniqueRecordID lets StoredRowOf tell the new
    // row from the one that had this RecordID before.
    record->RecordID = freeSlots_.back();
    freeSlots_.pop_back();
    record->UniqueRecordID = nextUniqueRecordID_++;
    recordList_[static_cast<std::size_t>(record->RecordID)] = record;
  } else {
    record->RecordID = nextRecordID_++;
    record->UniqueRecordID = nextUniqueRecordID_++;
    recordList_.push_back(record);
    outOfRange = nextUniqueRecordID_ >= 2147483600;
  }
  // From here on the record counts as a stored row, which affects text growth and the freeing of
  // versions.
  record->Flag |= 1;
  if (enableVersioning_) record->UpdateStatus = usInserted;
  if (outOfRange) throw EMemTableError("Bookmark counter is out of range. Please close and reopen table.");
}

// Always appends at the end, ignoring free slots, and keeps the UpdateStatus the record was loaded
// with. It takes no lock of its own.
void TzorCommon::AppendLoadedRecord(TzorRecord* record) {
  record->RecordID = nextRecordID_++;
  record->UniqueRecordID = nextUniqueRecordID_++;
  record->Flag |= 1;
  recordList_.push_back(record);
  if (record->UpdateStatus == usDeleted) ++deletedCount_;
}

// Only unlinks the row; its memory stays with the caller. A record that is not the one in its slot
// is ignored, so a repeated call cannot put the same slot on the free list twice.
void TzorCommon::DeleteRecord(TzorRecord* record) {
  Guard guard(*this);
  if (record->RecordID < 0 || record->RecordID >= static_cast<int>(recordList_.size()) ||
      recordList_[static_cast<std::size_t>(record->RecordID)] != record)
    return;
  freeSlots_.push_back(record->RecordID);
  recordList_[static_cast<std::size_t>(record->RecordID)] = nullptr;
}

void TzorCommon::_InternalDeleteRecord(TzorRecord* record) {
  if (!record) return;
  DeleteRecord(record);
  _InternalFreeRecord(record, true, true);
}

void TzorCommon::PackRecords() {
  Guard guard(*this);
  _InternalPackRecords();
}

// Closes the holes in place: from [A, null, C], C moves to RecordID 1 and the next id is 2. The
// write position never overtakes the read position. UniqueRecordIDs stay, but RecordIDs remembered
// elsewhere may no longer match.
void TzorCommon::_InternalPackRecords() {
  std::size_t to = 0;
  for (TzorRecord* record : recordList_) {
    if (!record) continue;
    record->RecordID = static_cast<std::int32_t>(to);
    recordList_[to++] = record;
  }
  recordList_.resize(to);
  freeSlots_.clear();
  nextRecordID_ = static_cast<int>(to);
}

void TzorCommon::_InternalEmpty() {
  // Empty slots need no test, as _InternalFreeRecord does nothing for null.
  for (TzorRecord* record : recordList_) _InternalFreeRecord(record, true, true);
  recordList_.clear();
  recordList_.shrink_to_fit();
  freeSlots_.clear();
  nextRecordID_ = 0;
  nextUniqueRecordID_ = 0;
  deletedCount_ = 0;
  // The new identity distinguishes the emptied store from its former contents, which matters
  // because the record ids start again at 0.
  dataID_ = GetUniqueDataID();
}

int TzorCommon::RecordCount() {
  Guard guard(*this);
  // Counts slots, including those emptied by deletion.
  return static_cast<int>(recordList_.size());
}

int TzorCommon::DeletedRecordCount() {
  Guard guard(*this);
  return static_cast<int>(freeSlots_.size());
}

TzorRecord* TzorCommon::Slot(int recordID) const {
  if (recordID < 0 || recordID >= static_cast<int>(recordList_.size())) return nullptr;
  return recordList_[static_cast<std::size_t>(recordID)];
}

// If row 5 was deleted and its slot reused, a buffer still holding RecordID 5 has a different
// UniqueRecordID and gets null instead of the wrong row.
TzorRecord* TzorCommon::StoredRowOf(const TzorRecord* buffer) const {
  TzorRecord* row = Slot(buffer->RecordID);
  return row && row->UniqueRecordID == buffer->UniqueRecordID ? row : nullptr;
}

void TzorCommon::SetCapacity(int capacity) {
  Guard guard(*this);
  // Only reserves space; a smaller value neither shrinks the list nor drops rows.
  if (capacity > static_cast<int>(recordList_.size())) recordList_.reserve(static_cast<std::size_t>(capacity));
}

int TzorCommon::GetCapacity() {
  Guard guard(*this);
  return static_cast<int>(recordList_.capacity());
}

// ---------------------------------------------------------------------------------------------
// Flags and settings

void TzorCommon::ClearModifiedFlags() {
  Guard guard(*this);
  for (std::uint8_t& flags : fieldFlags_) flags &= static_cast<std::uint8_t>(~kFieldModified);
}

bool TzorCommon::GetModifiedFlag(int i) {
  Guard guard(*this);
  if (i < 0 || i >= fieldCount_) throw ERangeError("Out of range (" + std::to_string(i) + ")");
  // The index counts from 0, while the flags are stored by field number from 1, so index 0 reads
  // entry 1.
  return (fieldFlags_[i + 1] & kFieldModified) != 0;
}

void TzorCommon::SetModifiedFlag(int i, bool value) {
  Guard guard(*this);
  if (i < 0 || i >= fieldCount_) throw ERangeError("Out of range (" + std::to_string(i) + ")");
  if (value) fieldFlags_[i + 1] |= kFieldModified;
  else fieldFlags_[i + 1] &= static_cast<std::uint8_t>(~kFieldModified);
}

void TzorCommon::SetAutoIncMin(int value) {
  Guard guard(*this);
  autoIncMin_ = value;
  // Keeps the maximum no lower than one below the minimum: a minimum of 10 with a maximum of 0
  // raises the maximum to 9.
  if (autoIncMax_ < value) autoIncMax_ = value - 1;
}

void TzorCommon::SetAutoIncMax(int value) {
  Guard guard(*this);
  autoIncMax_ = value;
}

void TzorCommon::SetPerformance(TzorPerformance value) {
  Guard guard(*this);
  performance_ = value;
}

void TzorCommon::SetVersioningMode(TzorVersioningMode value) {
  Guard guard(*this);
  versioningMode_ = value;
}

void TzorCommon::SetEnableVersioning(bool value) {
  Guard guard(*this);
  enableVersioning_ = value;
}

void TzorCommon::SetIsDataModified(bool value) {
  Guard guard(*this);
  isDataModified_ = value;
}

int TzorCommon::GetTransactionLevel() {
  Guard guard(*this);
  return transactionLevel_;
}

void TzorCommon::IncTransactionLevel() {
  Guard guard(*this);
  ++transactionLevel_;
}

void TzorCommon::DecTransactionLevel() {
  Guard guard(*this);
  if (transactionLevel_ > 0) --transactionLevel_;
}

// Merges the current level into the one below, so it has to run before the level is decremented. A
// level 2 row with versions of levels 2, 2 and 1 loses the first two, becomes level 1 and keeps
// the last.
void TzorCommon::Commit() {
  for (TzorRecord* row : recordList_) {
    if (!row) continue;
    TzorRecord* version = row->PrevRecordVersion;
    while (version && version->TransactionLevel == transactionLevel_) {
      TzorRecord* older = version->PrevRecordVersion;
      // The chain is walked here, so the older versions must not be freed along with this one.
      _InternalFreeRecord(version, true, false);
      version = older;
    }
    row->PrevRecordVersion = version;
    if (row->TransactionLevel == transactionLevel_) row->TransactionLevel = transactionLevel_ - 1;
  }
}

// Undoes the current level row by row, stepping back through the versions until one of another
// level is on top. The modified flag is then rebuilt from the rows that remain.
void TzorCommon::RollBack() {
  isDataModified_ = false;
  for (TzorRecord*& slot : recordList_) {
    while (slot && slot->TransactionLevel == transactionLevel_) {
      TzorRecord* row = slot;
      if (row->UpdateStatus == usUnmodified) break;
      if (row->UpdateStatus == usInserted) {
        // A row inserted at this level has nothing to return to, so it goes together with its
        // versions.
        _InternalFreeRecord(row, true, true);
        slot = nullptr;
        break;
      }
      slot = row->PrevRecordVersion;
      // The older version takes over the slot and needs its current RecordID, or Slot and
      // DeleteRecord would not find it there.
      if (slot) slot->RecordID = row->RecordID;
      _InternalFreeRecord(row, true, false);
    }
    if (slot && slot->UpdateStatus != usUnmodified) isDataModified_ = true;
  }
}

void TzorCommon::SetLocaleID(int value) {
  Guard guard(*this);
  localeID_ = value;
  sortID_ = (value >> 16) & 0xF;
  languageID_ = value & 0xFF;
  subLanguageID_ = (value >> 10) & 0x3F;
}

namespace {
int ComposeLocale(int sortID, int subLanguageID, int languageID) {
  // Sort 1, sub-language 1 and language 7 give 0x10407. The mask keeps an oversized sub-language
  // from spilling into the sort bits.
  return (sortID << 16) | (((subLanguageID << 10) | languageID) & 0xFFFF);
}
}  // namespace

void TzorCommon::SetLanguageID(int value) {
  Guard guard(*this);
  languageID_ = value;
  localeID_ = ComposeLocale(sortID_, subLanguageID_, languageID_);
}

void TzorCommon::SetSubLanguageID(int value) {
  Guard guard(*this);
  subLanguageID_ = value;
  localeID_ = ComposeLocale(sortID_, subLanguageID_, languageID_);
}

void TzorCommon::SetSortID(int value) {
  Guard guard(*this);
  sortID_ = value;
  localeID_ = ComposeLocale(sortID_, subLanguageID_, languageID_);
}

int TzorCommon::CompareText(std::string_view a, std::string_view b, bool caseInsensitive) {
  // The setters only record the ids, so the collation is built on first use after a change, and an
  // unknown language raises its error here rather than in the setter.
  if (!collation_ || collation_->LocaleID() != localeID_) collation_ = std::make_unique<TzorCollation>(localeID_);
  return collation_->Compare(a, b, caseInsensitive);
}

// ---------------------------------------------------------------------------------------------
// Attached tables

int TzorCommon::AttachCount() const {
  return static_cast<int>(std::count_if(attached_.begin(), attached_.end(), [](auto* t) { return t != nullptr; }));
}

void TzorCommon::SetAttachMaxCount(int value) {
  if (value == static_cast<int>(attached_.size())) return;
  if (value <= 0) throw EMemTableError("Invalid argument.");
  if (IsAnyTableActive()) throw EMemTableError("Table must be closed for this operation.");
  Guard guard(*this);
  // Shrinking is refused if a place to be dropped is occupied, even when other places are free.
  for (std::size_t i = static_cast<std::size_t>(value); i < attached_.size(); ++i)
    if (attached_[i]) throw EMemTableError("Children are attached to this table.");
  attached_.resize(static_cast<std::size_t>(value), nullptr);
}

// The place in the list becomes the table's id. Freed places are filled first; the list grows only
// while no attached table is active.
void TzorCommon::AttachTable(TzorCustomMemTable* table) {
  Guard guard(*this);
  for (std::size_t i = 0; i < attached_.size(); ++i)
    if (!attached_[i]) {
      attached_[i] = table;
      table->SetTableID(static_cast<int>(i));
      return;
    }
  if (IsAnyTableActive()) throw EMemTableError("Table must be closed for this operation.");
  attached_.push_back(table);
  table->SetTableID(static_cast<int>(attached_.size()) - 1);
}

void TzorCommon::DeAttachTable(TzorCustomMemTable* table) {
  Guard guard(*this);
  for (auto& slot : attached_)
    if (slot == table) slot = nullptr;
}

bool TzorCommon::IsAnyTableActive() {
  Guard guard(*this);
  for (TzorCustomMemTable* t : attached_)
    if (t && t->Active()) return true;
  return false;
}

void TzorCommon::CloseTables(TzorCustomMemTable* caller) {
  Guard guard(*this);
  // Runs from the last place to the first and leaves the calling table open.
  for (std::size_t i = attached_.size(); i-- > 0;)
    if (attached_[i] && attached_[i] != caller) attached_[i]->Close();
}

template <typename F>
void TzorCommon::ForOpenTables(F&& f) {
  Guard guard(*this);
  // The lock is held for the whole pass, and the copy keeps the loop valid if f attaches or
  // detaches a table.
  const std::vector<TzorCustomMemTable*> tables = attached_;
  for (TzorCustomMemTable* t : tables)
    if (t && t->Active()) f(t);
}

void TzorCommon::RefreshTables(TzorCustomMemTable* caller) {
  ForOpenTables([caller](TzorCustomMemTable* t) {
    // Tables in the middle of an edit or insert are left alone; only browsing ones are refreshed.
    if (t != caller && t->State() == TDataSetState::dsBrowse) t->Refresh();
  });
}

void TzorCommon::ResyncTables() {
  ForOpenTables([](TzorCustomMemTable* t) { t->Resync(); });
}

void TzorCommon::EmptyTables() {
  Guard guard(*this);
  // Open tables are told first, while the records still exist; only then are the rows freed. The
  // nested guards rely on the mutex being recursive.
  ForOpenTables([](TzorCustomMemTable* t) { t->InternalEmptyTable(); });
  _InternalEmpty();
}

void TzorCommon::RebuildIndexes() {
  ForOpenTables([](TzorCustomMemTable* t) { t->Indexes().ReBuildAll(); });
}

void TzorCommon::MarkIndexesDirty() {
  ForOpenTables([](TzorCustomMemTable* t) { t->Indexes().MarkAllDirty(); });
}

void TzorCommon::ClearIndexes() {
  ForOpenTables([](TzorCustomMemTable* t) { t->Indexes().EmptyAll(); });
}

void TzorCommon::UpdateIndexes() {
  ForOpenTables([](TzorCustomMemTable* t) { t->UpdateIndexes(); });
}

void TzorCommon::ReflectToIndexes(TzorCustomMemTable* caller, TzorIndexUpdateHow how, TzorRecord* oldRecord,
                                  TzorRecord* newRecord, int position) {
  ForOpenTables([&](TzorCustomMemTable* t) {
    // The position applies to the caller's index order only, so the other tables get -1.
    t->Indexes().ReflectToIndexes(how, oldRecord, newRecord, t == caller ? position : -1);
  });
}

}  // namespace ravelo
