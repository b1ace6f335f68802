/*
 * Moves a memory table's definition and rows to or from a stream in three steps each way: a Before
 * step, Save or Load, and an After step. The Before step locks the table, sets table settings
 * aside, picks the work stream and maps the fields; the After step undoes this. The target stream
 * must be set before either Before step runs. With a compression handler the work stream is a
 * memory buffer, otherwise it is the target stream itself.
 */
#include "tables/ZorStreamFormat.h"

#include "tables/Zormemtable.h"
#include "foundation/Log.h"

namespace ravelo {

TzorCustomStreamFormat::TzorCustomStreamFormat(TComponent* owner) : TComponent(owner) {}

TzorCustomStreamFormat::~TzorCustomStreamFormat() = default;

void TzorCustomStreamFormat::Assign(const TzorCustomStreamFormat& other) {
  // Only the bits inside kAllStreamFormatOptions are taken over; other bits keep this object's
  // values, and streams and handlers are not copied.
  flags_ = (flags_ & ~kAllStreamFormatOptions) | (other.flags_ & kAllStreamFormatOptions);
}

// Frees an owned work stream when an After step ends, however it ends.
class TzorCustomStreamFormat::WorkStreamRelease {
 public:
  explicit WorkStreamRelease(TzorCustomStreamFormat& format) : format_(format) {}
  ~WorkStreamRelease() {
    format_.ownedWorkStream_.reset();
    // The pointer may refer to the buffer just freed, so it is cleared with it. The target stream
    // stays set.
    format_.workStream_ = nullptr;
  }

 private:
  TzorCustomStreamFormat& format_;
};

void TzorCustomStreamFormat::ClearStreams() {
  ownedWorkStream_.reset();
  workStream_ = nullptr;
  targetStream_ = nullptr;
}

void TzorCustomStreamFormat::SetIgnoreAutoIncPopulation(TzorCustomMemTable* table, bool value) {
  table->SetIgnoreAutoIncPopulation(value);
}

// ---------------------------------------------------------------------------------------------
// Saving

void TzorCustomStreamFormat::DetermineSaveFields(TzorCustomMemTable* table) {
  // Each entry holds the field's own index, or -1 for a field left out. Fields past kMaxFields get
  // no entry.
  saveFieldsCount_ = std::min(table->FieldCount(), kMaxFields);
  for (int i = 0; i < saveFieldsCount_; ++i) {
    TField* field = table->Fields()[i];
    int& entry = saveFields_[i];
    entry = -1;
    if (field->IsBlob()) {
      if (!Has(sfSaveBlobs)) continue;
      // Set before the switch, so with sfSaveBlobs a blob data field keeps its index even when
      // sfSaveData is off. An unlisted kind or the visibility test can still reset it to -1.
      entry = i;
    }
    switch (field->FieldKind()) {
      case fkData:
      case fkInternalCalc:
        if (Has(sfSaveData)) entry = i;
        break;
      case fkCalculated:
        if (Has(sfSaveCalculated)) entry = i;
        break;
      case fkLookup:
        if (Has(sfSaveLookup)) entry = i;
        break;
      default: entry = -1; break;
    }
    if (!field->Visible() && !Has(sfSaveNonVisible)) entry = -1;
  }
}

void TzorCustomStreamFormat::BeforeSave(TzorCustomMemTable* table) {
  table->DisableControls();
  table->Lock();
  // AfterSave restores the table only when this is set, so calling it without a started save
  // changes nothing in the table.
  saveLocked_ = true;
  table->SetTableState(mtstSave);
  table->Progress(0, mtpcSave);
  wasFiltered_ = table->Filtered();
  wasRangeActive_ = table->rangeActive_;
  if (wasFiltered_ && Has(sfSaveFiltered)) table->TDataSet::SetFiltered(false);
  if (table->MasterSource() && Has(sfSaveIgnoreMasterDetail)) table->masterLinkUsed_ = false;
  if (wasRangeActive_ && Has(sfSaveIgnoreRange)) table->rangeActive_ = false;
  if (OnCompress) {
    ownedWorkStream_ = std::make_unique<TMemoryStream>();
    workStream_ = ownedWorkStream_.get();
  } else {
    workStream_ = targetStream_;
  }
  // These options act on the work stream, which under OnCompress is the new memory buffer. With
  // sfSaveInsert alone, writing starts at the current position and nothing is cut off.
  if (Has(sfSaveAppend)) {
    workStream_->Seek(0, TSeekOrigin::soEnd);
  } else if (!Has(sfSaveInsert)) {
    workStream_->SetSize(0);
    workStream_->SetPosition(0);
  }
  DetermineSaveFields(table);
}

void TzorCustomStreamFormat::Save(TzorCustomMemTable* table) {
  if (OnBeforeSave) OnBeforeSave(this);
  SaveDef(table);
  SaveData(table);
  if (OnAfterSave) OnAfterSave(this);
}

void TzorCustomStreamFormat::AfterSave(TzorCustomMemTable* table) {
  // Declared ahead of the early return and of the restore object, so the buffer is freed on every
  // path, and only after the table has been restored.
  WorkStreamRelease release(*this);
  if (!saveLocked_) return;
  saveLocked_ = false;
  // The destructor puts the table back even when OnCompress throws.
  struct Restore {
    TzorCustomStreamFormat* f;
    TzorCustomMemTable* t;
    ~Restore() {
      t->masterLinkUsed_ = true;
      t->rangeActive_ = f->wasRangeActive_;
      t->TDataSet::SetFiltered(f->wasFiltered_);
      t->SetTableState(mtstBrowse);
      // An exception leaving a destructor would end the program, so it is logged here and the
      // unlock below still happens.
      try {
        t->Progress(100, mtpcSave);
      } catch (...) {
        LogCurrentException("Saving a table: end of progress");
      }
      t->Unlock();
      t->EnableControls();
    }
  } restore{this, table};
  if (OnCompress && workStream_ && targetStream_) {
    // Writing left the position at the end; the handler has to read from the start.
    workStream_->SetPosition(0);
    OnCompress(table, *workStream_, *targetStream_);
  }
}

// ---------------------------------------------------------------------------------------------
// Loading

void TzorCustomStreamFormat::DetermineLoadFieldIDs(TzorCustomMemTable* table, std::vector<std::string>& list,
                                                   TzorDetermineLoadFieldsSituation) {
  list.clear();
  for (TField* f : table->Fields()) list.push_back(f->DisplayName());
}

void TzorCustomStreamFormat::DetermineLoadFields(TzorCustomMemTable* table, TzorDetermineLoadFieldsSituation situation) {
  std::vector<std::string> ids;
  DetermineLoadFieldIDs(table, ids, situation);
  loadFieldsCount_ = std::min(static_cast<int>(ids.size()), kMaxFields);
  // Maps each id's position to a table field index, or -1 when it is not to be loaded. If the
  // third id resolves to field 5, a lookup field, and sfLoadLookup is off, loadFields_[2] becomes
  // -1.
  for (int i = 0; i < loadFieldsCount_; ++i) {
    int index = -1;
    DetermineLoadFieldIndex(table, ids[static_cast<std::size_t>(i)], situation, index, i, loadFieldsCount_);
    if (index >= 0 && index < table->FieldCount()) {
      TField* field = table->Fields()[index];
      switch (field->FieldKind()) {
        case fkData:
        case fkInternalCalc:
          if (!Has(sfLoadData)) index = -1;
          break;
        case fkCalculated:
          if (!Has(sfLoadCalculated)) index = -1;
          break;
        case fkLookup:
          if (!Has(sfLoadLookup)) index = -1;
          break;
        default: index = -1; break;
      }
      // Unlike saving, a blob must pass both the option of its kind and sfLoadBlobs.
      if (field->IsBlob() && !Has(sfLoadBlobs)) index = -1;
      if (!field->Visible() && !Has(sfLoadNonVisible)) index = -1;
    } else {
      index = -1;
    }
    loadFields_[i] = index;
  }
}

void TzorCustomStreamFormat::BeforeLoad(TzorCustomMemTable* table) {
  table->DisableControls();
  table->Lock();
  loadLocked_ = true;
  table->SetTableState(mtstLoad);
  // Both settings are read before being switched off, since AfterLoad puts these values back.
  wasPersistent_ = table->Persistent();
  wasEnableIndexes_ = table->EnableIndexes();
  table->SetPersistent(false);
  table->SetEnableIndexes(false);
  table->SetIgnoreReadOnly(true);
  table->SetIgnoreAutoIncPopulation(true);
  repositionBookmark_.clear();
  if (table->AutoReposition() && table->Active()) repositionBookmark_ = table->GetBookmark();
  table->Progress(0, mtpcLoad);
  if (OnDeCompress) {
    ownedWorkStream_ = std::make_unique<TMemoryStream>();
    workStream_ = ownedWorkStream_.get();
    if (Has(sfLoadFromStart)) targetStream_->SetPosition(0);
    // The whole target is unpacked into memory up front, then rewound, so that reading begins at
    // the first unpacked byte.
    OnDeCompress(table, *targetStream_, *workStream_);
    workStream_->SetPosition(0);
  } else {
    workStream_ = targetStream_;
    if (Has(sfLoadFromStart)) workStream_->SetPosition(0);
  }
  DetermineLoadFields(table, dlfBeforeLoad);
}

void TzorCustomStreamFormat::Load(TzorCustomMemTable* table) {
  if (OnBeforeLoad) OnBeforeLoad(this);
  LoadDef(table);
  // The mapping from BeforeLoad is made again because loading the definition may have changed the
  // table's fields.
  DetermineLoadFields(table, dlfAfterLoadDef);
  // This counts ids, not accepted fields: three ids that all map to -1 still pass.
  if (loadFieldsCount_ <= 0) throw EMemTableError("Couldnt determine field count for load.");
  LoadData(table);
  if (OnAfterLoad) OnAfterLoad(this);
}

void TzorCustomStreamFormat::AfterLoad(TzorCustomMemTable* table) {
  WorkStreamRelease release(*this);
  if (!loadLocked_) return;
  loadLocked_ = false;
  table->SetPersistent(wasPersistent_);
  table->SetEnableIndexes(wasEnableIndexes_);
  table->SetIgnoreReadOnly(false);
  table->SetIgnoreAutoIncPopulation(false);
  // The first failure is kept and rethrown at the end, so a failed index rebuild does not leave
  // the table locked or its controls disabled.
  std::exception_ptr failure;
  try {
    // Indexes were off during the load, so they are all marked stale and rebuilt from the rows now
    // present, while the table is still locked.
    table->Common().MarkIndexesDirty();
    table->Common().RebuildIndexes();
  } catch (...) {
    failure = std::current_exception();
  }
  table->Unlock();
  try {
    if (table->Active()) {
      if (table->AutoReposition()) {
        table->ClearBuffers();
        // The load may have removed the bookmarked row; the cursor then goes to the first one.
        if (!repositionBookmark_.empty() && table->BookmarkValid(repositionBookmark_)) table->GotoBookmark(repositionBookmark_);
        else table->First();
      }
    }
  } catch (...) {
    if (!failure) failure = std::current_exception();
  }
  repositionBookmark_.clear();
  table->EnableControls();
  table->Progress(100, mtpcLoad);
  table->SetTableState(mtstBrowse);
  try {
    if (table->AutoUpdateFieldVariables()) table->UpdateFieldVariables();
    if (table->Active()) table->Refresh();
  } catch (...) {
    // An earlier failure takes precedence over one raised here.
    if (!failure) failure = std::current_exception();
  }
  if (failure) std::rethrow_exception(failure);
}

}  // namespace ravelo
