// Any bytes as a table file. A load either succeeds, and the table then walks, reads, saves
// and loads its own image again, or fails and leaves the table exactly as it was.
#include <cstdint>
#include <cstdlib>
#include <exception>
#include <string>

#include "tables/Zormembinarystreamformat.h"
#include "tables/Zormemtable.h"
#include "tests/tables/CatalogTables.h"

namespace {

using namespace ravelo;

void Check(bool condition) {
  if (!condition) std::abort();
}

std::string Save(TzorCustomMemTable& table) {
  TzorBinaryStreamFormat format;
  format.SetFlag(sfSaveDeltas, true);
  return test::SaveImage(table, format);
}

bool Load(TzorCustomMemTable& table, TzorCustomStreamFormat& format, const std::string& bytes) {
  try {
    test::LoadImage(table, format, bytes);
    return true;
  } catch (const std::exception&) {
    return false;
  }
}

// Reads every value of every row in both directions.
void Walk(TzorCustomMemTable& table) {
  int rows = 0;
  for (table.First(); !table.Eof(); table.Next(), ++rows)
    for (TField* field : table.Fields()) {
      field->AsVariant();
      if (field->DataType() != ftDate && field->DataType() != ftTime && field->DataType() != ftDateTime) field->AsString();
    }
  Check(rows == table.RecordCount());
  for (table.Last(); !table.Bof(); table.Prior()) table.GetBookmark();
}

std::unique_ptr<TzorMemTable> Catalog() {
  auto table = std::make_unique<TzorMemTable>();
  table->FieldDefs().Add("ImgIndex", ftInteger);
  table->FieldDefs().Add("Keys", ftString, 256);
  table->FieldDefs().Add("Date", ftDateTime);
  table->Open();
  for (int i = 1; i <= 3; ++i) {
    table->Append();
    table->FieldByName("ImgIndex")->SetAsInteger(i);
    table->FieldByName("Keys")->SetAsString("k" + std::to_string(i));
    table->Post();
  }
  return table;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string bytes(reinterpret_cast<const char*>(data), size);

  // As a job loads a private copy: a fresh table, a fresh format.
  TzorMemTable fresh;
  TzorBinaryStreamFormat format;
  if (Load(fresh, format, bytes) && fresh.Active()) {
    Walk(fresh);
    try {
      fresh.SortOn(fresh.Fields()[0]->FieldName(), 0);
      Walk(fresh);
    } catch (const EDatabaseError&) {
      // Not every type can be sorted on ("Can't index on field").
    }
    const std::string image = Save(fresh);
    TzorMemTable again;
    TzorBinaryStreamFormat second;
    Check(Load(again, second, image));
    Check(again.RecordCount() == fresh.RecordCount() && again.FieldCount() == fresh.FieldCount());
  }

  // Into a table that has rows, applying or ignoring the stored definitions.
  for (bool applyDefinitions : {true, false}) {
    auto table = Catalog();
    const std::string before = Save(*table);
    TzorBinaryStreamFormat into;
    into.SetFlag(sfLoadDef, applyDefinitions);
    if (!Load(*table, into, bytes)) {
      Check(table->Active() && Save(*table) == before);
      continue;
    }
    if (table->Active()) Walk(*table);
  }
  return 0;
}
