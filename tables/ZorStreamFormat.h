#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "tables/Component.h"
#include "tables/DataSet.h"
#include "tables/Streams.h"
#include "tables/ZorCommon.h"

namespace ravelo {

class TzorCustomMemTable;

// The flags of a format's option sets, as bits of one value.
using TzorStreamFormatFlags = unsigned;
constexpr TzorStreamFormatFlags sfSaveData = 1u << 0, sfLoadData = 1u << 1;
constexpr TzorStreamFormatFlags sfSaveCalculated = 1u << 2, sfLoadCalculated = 1u << 3;
constexpr TzorStreamFormatFlags sfSaveLookup = 1u << 4, sfLoadLookup = 1u << 5;
constexpr TzorStreamFormatFlags sfSaveNonVisible = 1u << 6, sfLoadNonVisible = 1u << 7;
constexpr TzorStreamFormatFlags sfSaveBlobs = 1u << 8, sfLoadBlobs = 1u << 9;
constexpr TzorStreamFormatFlags sfSaveDef = 1u << 10, sfLoadDef = 1u << 11;
constexpr TzorStreamFormatFlags sfSaveIndexDef = 1u << 12, sfLoadIndexDef = 1u << 13;
constexpr TzorStreamFormatFlags sfSaveFiltered = 1u << 14;
constexpr TzorStreamFormatFlags sfSaveIgnoreRange = 1u << 15;
constexpr TzorStreamFormatFlags sfSaveIgnoreMasterDetail = 1u << 16;
constexpr TzorStreamFormatFlags sfSaveDeltas = 1u << 17, sfLoadDeltas = 1u << 18;
constexpr TzorStreamFormatFlags sfSaveDontFilterDeltas = 1u << 19;
constexpr TzorStreamFormatFlags sfSaveAppend = 1u << 20, sfSaveInsert = 1u << 21;
constexpr TzorStreamFormatFlags sfSaveFieldKind = 1u << 22, sfLoadFieldKind = 1u << 23;
constexpr TzorStreamFormatFlags sfLoadFromStart = 1u << 24;
// All flags of the fifteen option sets (what Assign copies).
constexpr TzorStreamFormatFlags kAllStreamFormatOptions = (1u << 25) - 1;
// The binary format's own option set (sfUsingIndex).
constexpr TzorStreamFormatFlags sfSaveUsingIndex = 1u << 25;

// The constructor defaults of the option sets.
constexpr TzorStreamFormatFlags kDefaultStreamFormatOptions =
    sfSaveData | sfLoadData | sfSaveNonVisible | sfLoadNonVisible | sfSaveBlobs | sfLoadBlobs | sfSaveDef |
    sfLoadDef | sfSaveIndexDef | sfLoadIndexDef | sfSaveFiltered | sfSaveIgnoreRange | sfSaveIgnoreMasterDetail |
    sfSaveFieldKind | sfLoadFromStart;

enum TzorDetermineLoadFieldsSituation { dlfBeforeLoad, dlfAfterLoadDef };

// Base of the formats through which a table is saved to and loaded from a stream: option sets,
// the order of the steps, the maps of saved and loaded fields, compression hooks and events,
// and the table state switched off and restored around a save or a load.
class TzorCustomStreamFormat : public TComponent {
 public:
  using CompressEvent = std::function<void(TzorCustomMemTable*, TStream& from, TStream& to)>;
  using NotifyEvent = std::function<void(TzorCustomStreamFormat*)>;

  explicit TzorCustomStreamFormat(TComponent* owner = nullptr);
  ~TzorCustomStreamFormat() override;

  virtual std::string GetVersion() const { return "1.00"; }
  std::string Version() const { return GetVersion(); }
  void SetVersion(const std::string&) {}

  TzorStreamFormatFlags Flags() const { return flags_; }
  void SetFlags(TzorStreamFormatFlags flags) { flags_ = flags; }
  bool Has(TzorStreamFormatFlags flag) const { return (flags_ & flag) == flag; }
  void SetFlag(TzorStreamFormatFlags flag, bool on) { flags_ = on ? (flags_ | flag) : (flags_ & ~flag); }
  // Copies the option sets of another format.
  void Assign(const TzorCustomStreamFormat& other);

  CompressEvent OnCompress, OnDeCompress;
  NotifyEvent OnBeforeSave, OnAfterSave, OnBeforeLoad, OnAfterLoad;

  // The steps, called by the table's save and load entry points.
  virtual void DetermineSaveFields(TzorCustomMemTable* table);
  virtual void BeforeSave(TzorCustomMemTable* table);
  virtual void SaveDef(TzorCustomMemTable* table) {}
  virtual void SaveData(TzorCustomMemTable* table) {}
  virtual void Save(TzorCustomMemTable* table);
  virtual void AfterSave(TzorCustomMemTable* table);
  virtual void DetermineLoadFieldIDs(TzorCustomMemTable* table, std::vector<std::string>& list,
                                     TzorDetermineLoadFieldsSituation situation);
  virtual void DetermineLoadFields(TzorCustomMemTable* table, TzorDetermineLoadFieldsSituation situation);
  virtual void DetermineLoadFieldIndex(TzorCustomMemTable* table, const std::string& id,
                                       TzorDetermineLoadFieldsSituation situation, int& index, int position,
                                       int count) {}
  virtual void BeforeLoad(TzorCustomMemTable* table);
  virtual void LoadDef(TzorCustomMemTable* table) {}
  virtual void LoadData(TzorCustomMemTable* table) {}
  virtual void Load(TzorCustomMemTable* table);
  virtual void AfterLoad(TzorCustomMemTable* table);
  void SetIgnoreAutoIncPopulation(TzorCustomMemTable* table, bool value);

  int SaveFieldsCount() const { return saveFieldsCount_; }
  int SaveFields(int i) const { return saveFields_[static_cast<std::size_t>(i)]; }
  int LoadFieldsCount() const { return loadFieldsCount_; }
  int LoadFields(int i) const { return loadFields_[static_cast<std::size_t>(i)]; }

  // Set by the table for one save or load.
  void SetTargetStream(TStream* stream) { targetStream_ = stream; }
  TStream* TargetStream() const { return targetStream_; }
  TStream* WorkStream() const { return workStream_; }
  void ClearStreams();

 protected:
  TStream* targetStream_ = nullptr;
  TStream* workStream_ = nullptr;
  std::unique_ptr<TMemoryStream> ownedWorkStream_;

 private:
  class WorkStreamRelease;
  TzorStreamFormatFlags flags_ = kDefaultStreamFormatOptions;
  TBookmark repositionBookmark_;
  bool wasFiltered_ = false, wasRangeActive_ = false, wasEnableIndexes_ = true, wasPersistent_ = false;
  // What BeforeSave and BeforeLoad did, so that the After steps undo exactly that.
  bool saveLocked_ = false, loadLocked_ = false;
  int saveFields_[kMaxFields + 1] = {};
  int loadFields_[kMaxFields + 1] = {};
  int saveFieldsCount_ = 0, loadFieldsCount_ = 0;
};

// The published form; adds nothing.
class TzorStreamFormat : public TzorCustomStreamFormat {
 public:
  using TzorCustomStreamFormat::TzorCustomStreamFormat;
};

}  // namespace ravelo
