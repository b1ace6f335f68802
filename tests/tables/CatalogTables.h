/*
 * Builds in-memory tables of two fixed layouts, fills rows of the first and turns a table into
 * bytes and back, so that the table tests share one set of definitions. Each maker names the table
 * and adds its fields before opening it, and the caller owns the result. Saving and loading go
 * through a memory stream and the format object the caller passes in, so flags set on that object
 * before the call take effect.
 */
#pragma once

#include <memory>
#include <string>

#include "tables/Streams.h"

#include "tables/ZorStreamFormat.h"
#include "tables/Zormemtable.h"

// The two catalog tables as the data module declares them, for the table engine's tests.
namespace ravelo::test {

inline std::unique_ptr<TzorMemTable> MakeTblScreens() {
  auto table = std::make_unique<TzorMemTable>();
  table->SetName("TblScreens");
  TFieldDefs& defs = table->FieldDefs();
  defs.Add("ImgIndex", ftInteger);
  defs.Add("Date", ftDateTime);
  defs.Add("Path", ftString, 1024);
  defs.Add("CursorX", ftInteger);
  defs.Add("CursorY", ftInteger);
  defs.Add("CursorID", ftInteger);
  defs.Add("Width", ftInteger);
  defs.Add("Height", ftInteger);
  defs.Add("Selected", ftBoolean);
  table->Open();
  return table;
}

inline std::unique_ptr<TzorMemTable> MakeTblExtra() {
  auto table = std::make_unique<TzorMemTable>();
  table->SetName("TblExtra");
  TFieldDefs& defs = table->FieldDefs();
  defs.Add("ImgIndex", ftInteger);
  defs.Add("Keys", ftString, 256);
  defs.Add("Title", ftString, 256);
  defs.Add("Text", ftString, 4096);
  table->Open();
  return table;
}

// Appends one TblScreens row as a capture does.
inline void AppendScreen(TzorCustomMemTable& t, int index, const std::string& path = "", TDateTime date = 45000.5) {
  t.Append();
  t.FieldByName("ImgIndex")->SetAsInteger(index);
  t.FieldByName("Date")->SetAsDateTime(date);
  // An empty path is replaced by one made from the index: 7 gives a name ending in Capture_7.png.
  t.FieldByName("Path")->SetAsString(path.empty() ? "/home/user/.local/share/Ravelo/Screenshots/Capture_" + std::to_string(index) + ".png" : path);
  // The remainders keep the cursor inside a 1920 by 1080 screen for any index from 0 up: 2000
  // gives 80 and 920.
  t.FieldByName("CursorX")->SetAsInteger(index % 1920);
  t.FieldByName("CursorY")->SetAsInteger(index % 1080);
  t.FieldByName("CursorID")->SetAsInteger(65539);
  t.FieldByName("Width")->SetAsInteger(1920);
  t.FieldByName("Height")->SetAsInteger(1080);
  t.Post();
}

// A table's image through a format, and a table loaded from one.
inline std::string SaveImage(TzorCustomMemTable& t, TzorCustomStreamFormat& format) {
  TMemoryStream stream;
  t.SaveToStreamViaFormat(stream, &format);
  return stream.TakeBytes();
}

inline void LoadImage(TzorCustomMemTable& t, TzorCustomStreamFormat& format, const std::string& bytes) {
  TMemoryStream stream;
  stream.SetBytes(bytes);
  t.LoadFromStreamViaFormat(stream, &format);
}

}  // namespace ravelo::test
