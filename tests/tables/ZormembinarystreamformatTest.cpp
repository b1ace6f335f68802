/*
 * Pins down the binary table format, from single tagged values up to whole files. The first tests
 * run a writer or reader on a bare memory stream and compare bytes; the later ones save tables to
 * images, load images into tables and look at fields, rows, indexes and errors. Images that the
 * writer does not produce, such as older versions and damaged ones, are put together by hand from
 * the same value encoding. Two rules run through the load tests: a refused load leaves the table's
 * fields and rows as they were, and a file that failed to load is not overwritten until the table
 * is told to forget the failure.
 */
#include "tables/Zormembinarystreamformat.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <functional>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "tables/Zormemtable.h"
#include "tests/tables/CatalogTables.h"
#include "tests/support/TempDir.h"

namespace ravelo {
namespace {

using test::AppendScreen;
using test::MakeTblExtra;
using test::MakeTblScreens;

// Makes bytes readable in a failed comparison: 200 becomes "C8". The loop variable has to be
// unsigned, because a negative char would index outside the digits.
std::string Hex(const std::string& bytes) {
  static const char* digits = "0123456789ABCDEF";
  std::string out;
  for (unsigned char c : bytes) {
    if (!out.empty()) out += ' ';
    out += digits[c >> 4];
    out += digits[c & 15];
  }
  return out;
}

// Takes numbers so that zero bytes can be given anywhere; a plain string literal converted to
// std::string would end at the first one.
std::string Bytes(std::initializer_list<int> values) {
  std::string s;
  for (int v : values) s.push_back(static_cast<char>(v));
  return s;
}

std::string Save(TzorCustomMemTable& t, TzorCustomStreamFormat& format) { return test::SaveImage(t, format); }

void Load(TzorCustomMemTable& t, TzorCustomStreamFormat& format, const std::string& bytes) {
  test::LoadImage(t, format, bytes);
}

// Builds images value by value, for the versions and damages the writer never produces.
class Image {
 public:
  // The signature goes in at once, so each image starts with its four bytes. Code that joins the
  // pieces of several images cuts them off with substr(4).
  Image() : writer_(stream_, 16384) { writer_.WriteSignature(); }
  Image& Int(int v) { return Do([&] { writer_.WriteInteger(v); }); }
  Image& Str(const std::string& s) { return Do([&] { writer_.WriteString(s); }); }
  Image& Bool(bool b) { return Do([&] { writer_.WriteBoolean(b); }); }
  Image& Float(double d) { return Do([&] { writer_.WriteFloat(d); }); }
  Image& Begin() { return Do([&] { writer_.WriteListBegin(); }); }
  Image& End() { return Do([&] { writer_.WriteListEnd(); }); }
  Image& Raw(const std::string& bytes) { return Do([&] { writer_.FlushBuffer(); stream_.Write(bytes.data(), static_cast<std::int64_t>(bytes.size())); }); }
  // A field definition as the given version writes it.
  Image& Field(int version, const std::string& name, const std::string& type, int size) {
    // The reader takes these values by position, so their order is part of the format. Up to
    // version 249 a definition ends with the two booleans; 250 adds the kind and 251 one more
    // text.
    Str(name).Str(type).Int(size).Str(name).Str("").Int(10).Bool(false).Bool(false);
    if (version >= 250) Str("Data");
    if (version >= 251) Str("");
    return *this;
  }
  std::string Bytes() {
    // Values may still sit in the writer's buffer, and without the flush the end of the image
    // would be lost.
    writer_.FlushBuffer();
    return stream_.Bytes();
  }

 private:
  // Runs the write at once and returns the image, which lets calls be chained; the lambdas may
  // therefore capture their arguments by reference.
  Image& Do(const std::function<void()>& f) {
    f();
    return *this;
  }
  // Must stay declared before writer_, which is built on it: members are constructed in the order
  // of their declaration.
  TMemoryStream stream_;
  TWriter writer_;
};

// ---------------------------------------------------------------------------------------------
// The value encoding

TEST(TableFileValues, IntegersStringsAndBooleansUseTheirTags) {
  // Integers take the smallest of three signed sizes, low byte first: tag 2 for one byte, 3 for
  // two, 4 for four. So 127 fits in one byte, but 200 needs two. Texts have a one-byte length
  // under tag 6 up to 255 bytes, and a four-byte length under tag 0x0C beyond that: 300 is written
  // as 2C 01 00 00. Booleans and list marks are a tag alone.
  struct Case {
    std::function<void(TWriter&)> write;
    std::string bytes;
  } cases[] = {
      {[](TWriter& w) { w.WriteInteger(200); }, Bytes({0x03, 0xC8, 0x00})},
      {[](TWriter& w) { w.WriteInteger(-5); }, Bytes({0x02, 0xFB})},
      {[](TWriter& w) { w.WriteInteger(32768); }, Bytes({0x04, 0x00, 0x80, 0x00, 0x00})},
      {[](TWriter& w) { w.WriteInteger(127); }, Bytes({0x02, 0x7F})},
      {[](TWriter& w) { w.WriteInteger(-128); }, Bytes({0x02, 0x80})},
      {[](TWriter& w) { w.WriteInteger(-129); }, Bytes({0x03, 0x7F, 0xFF})},
      {[](TWriter& w) { w.WriteInteger(-32769); }, Bytes({0x04, 0xFF, 0x7F, 0xFF, 0xFF})},
      {[](TWriter& w) { w.WriteString(""); }, Bytes({0x06, 0x00})},
      {[](TWriter& w) { w.WriteString(std::string(255, 'a')); }, Bytes({0x06, 0xFF}) + std::string(255, 'a')},
      {[](TWriter& w) { w.WriteString(std::string(300, 'b')); }, Bytes({0x0C, 0x2C, 0x01, 0x00, 0x00}) + std::string(300, 'b')},
      {[](TWriter& w) { w.WriteBoolean(true); }, Bytes({0x09})},
      {[](TWriter& w) { w.WriteBoolean(false); }, Bytes({0x08})},
      {[](TWriter& w) { w.WriteListBegin(); w.WriteListEnd(); }, Bytes({0x01, 0x00})},
  };
  for (const Case& c : cases) {
    TMemoryStream stream;
    TWriter writer(stream, 0);
    c.write(writer);
    writer.FlushBuffer();
    EXPECT_EQ(Hex(stream.Bytes()), Hex(c.bytes));
  }
}

TEST(TableFileValues, FloatsAreTenByteExtendedValuesConvertedBitByBit) {
  const double tiny = std::numeric_limits<double>::denorm_min();
  const double inf = std::numeric_limits<double>::infinity();
  // Eight mantissa bytes, low first and with the leading 1 stored, are followed by the sign and an
  // exponent biased by 0x3FFF. 12.5 is 1.5625 times 2 to the 3rd, which gives C8 as the top
  // mantissa byte and the exponent 0x4002. The smallest subnormal double, 2 to the -1074, is an
  // ordinary number here with the exponent 0x3BCD.
  struct Case {
    double value;
    std::string bytes;
  } cases[] = {
      {1.0, Bytes({0, 0, 0, 0, 0, 0, 0, 0x80, 0xFF, 0x3F})},
      {12.5, Bytes({0, 0, 0, 0, 0, 0, 0, 0xC8, 0x02, 0x40})},
      {0.0, Bytes({0, 0, 0, 0, 0, 0, 0, 0, 0, 0})},
      {-0.0, Bytes({0, 0, 0, 0, 0, 0, 0, 0, 0, 0x80})},
      {-2.0, Bytes({0, 0, 0, 0, 0, 0, 0, 0x80, 0x00, 0xC0})},
      {tiny, Bytes({0, 0, 0, 0, 0, 0, 0, 0x80, 0xCD, 0x3B})},
      {inf, Bytes({0, 0, 0, 0, 0, 0, 0, 0x80, 0xFF, 0x7F})},
      {std::numeric_limits<double>::max(), Bytes({0x00, 0xF8, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFE, 0x43})},
  };
  for (const Case& c : cases) {
    std::uint8_t out[10];
    DoubleToExtended(c.value, out);
    EXPECT_EQ(Hex(std::string(reinterpret_cast<char*>(out), 10)), Hex(c.bytes)) << c.value;
    // Compares the bits, since == takes 0.0 and -0.0 for equal and would miss a lost sign.
    EXPECT_EQ(std::bit_cast<std::uint64_t>(ExtendedToDouble(out)), std::bit_cast<std::uint64_t>(c.value)) << c.value;
  }
  // Every double survives the way there and back, subnormals included.
  std::mt19937_64 random(251);
  // The fixed seed gives the same values on each run. Random bits, unlike evenly spread values,
  // reach the whole range of exponents; patterns that are NaN are left out.
  for (int i = 0; i < 20000; ++i) {
    const std::uint64_t bits = random();
    const double d = std::bit_cast<double>(bits);
    if (std::isnan(d)) continue;
    std::uint8_t out[10];
    DoubleToExtended(d, out);
    ASSERT_EQ(std::bit_cast<std::uint64_t>(ExtendedToDouble(out)), bits) << d;
  }
}

TEST(TableFileValues, ExtendedValuesBeyondADoubleAreRounded) {
  // The exponent argument includes the sign as its top bit: 0xBFFF is 0x3FFF with the sign set,
  // and so gives -1.0.
  auto extended = [](std::uint64_t mantissa, int exponent) {
    std::uint8_t b[10];
    for (int i = 0; i < 8; ++i) b[i] = static_cast<std::uint8_t>(mantissa >> (8 * i));
    b[8] = static_cast<std::uint8_t>(exponent & 0xFF);
    b[9] = static_cast<std::uint8_t>(exponent >> 8);
    return ExtendedToDouble(b);
  };
  // A double keeps 53 of the 64 mantissa bits, so the low 11 are rounded away and 0x400 is exactly
  // half a step. Exponent 0x3BCC lies one below the smallest subnormal: the mantissa
  // 0x8000000000000000 is half of that subnormal and goes to 0, while 0xC000000000000000 is three
  // quarters of it and rounds up.
  struct Case {
    std::uint64_t mantissa;
    int exponent;
    double expected;
  } cases[] = {
      {0x8000000000000400ull, 0x3FFF, 1.0},                         // half way: to even
      {0x8000000000000C00ull, 0x3FFF, 1.0 + std::ldexp(1.0, -51)},  // half way: to even (up)
      {0x8000000000000401ull, 0x3FFF, 1.0 + std::ldexp(1.0, -52)},  // above half way
      {0xFFFFFFFFFFFFFC00ull, 0x3FFF, 2.0},                         // carries into the exponent
      {0x8000000000000000ull, 0x7000, std::numeric_limits<double>::infinity()},
      {0x8000000000000000ull, 0x0001, 0.0},
      {0x0000000000000001ull, 0x0000, 0.0},
      {0x4000000000000000ull, 0x3FFF, 0.5},  // an unnormal is normalised
      {0x8000000000000000ull, 0x3BCC, 0.0},  // half the smallest subnormal: to even
      {0xC000000000000000ull, 0x3BCC, std::numeric_limits<double>::denorm_min()},
      {0x8000000000000000ull, 0xBFFF, -1.0},
  };
  for (const Case& c : cases) EXPECT_EQ(extended(c.mantissa, c.exponent), c.expected) << std::hex << c.mantissa;
  // Checked apart from the table because a NaN is not equal even to itself.
  EXPECT_TRUE(std::isnan(extended(0xC000000000000000ull, 0x7FFF)));
}

TEST(TableFileValues, TheReaderRefusesWhatItDoesNotExpect) {
  // An integer cut short is a read error, but a text whose length goes beyond the end is an
  // invalid value: the length is held against what is left in the stream. So a claimed length of
  // 2147483647 with one byte behind it is refused for the length itself.
  struct Case {
    std::string bytes;
    std::function<void(TReader&)> read;
    const char* error;
  } cases[] = {
      {"", [](TReader& r) { r.ReadInteger(); }, "Stream read error"},
      {Bytes({0x04, 0x01}), [](TReader& r) { r.ReadInteger(); }, "Stream read error"},
      {Bytes({0x06, 0x01}), [](TReader& r) { r.ReadInteger(); }, "Invalid property value"},
      {Bytes({0x0C, 0xFF, 0xFF, 0xFF, 0x7F, 0x41}), [](TReader& r) { r.ReadString(); }, "Invalid property value"},
      {Bytes({0x06, 0x05, 0x41}), [](TReader& r) { r.ReadString(); }, "Invalid property value"},
      {Bytes({0x02, 0x00}), [](TReader& r) { r.ReadListBegin(); }, "Invalid property value"},
      {Bytes({0x06, 0x00}), [](TReader& r) { r.ReadFloat(); }, "Invalid property value"},
      {"TPF1", [](TReader& r) { r.ReadSignature(); }, "Invalid stream format"},
  };
  for (const Case& c : cases) {
    TMemoryStream stream;
    stream.SetBytes(c.bytes);
    TReader reader(stream, 16384);
    try {
      c.read(reader);
      ADD_FAILURE() << "no error for " << Hex(c.bytes);
    } catch (const EReadError& e) {
      EXPECT_STREQ(e.what(), c.error) << Hex(c.bytes);
    }
  }
  // A float stored as an integer is read as one; a boolean is true only for tag 9.
  TMemoryStream stream;
  stream.SetBytes(Bytes({0x02, 0x07, 0x09, 0x06}));
  TReader reader(stream, 16384);
  EXPECT_EQ(reader.ReadFloat(), 7.0);
  EXPECT_TRUE(reader.ReadBoolean());
  EXPECT_FALSE(reader.ReadBoolean());
}

// ---------------------------------------------------------------------------------------------
// Table images

TEST(TableFileImage, AnEmptyCatalogIsItsDefinitionsAndEmptyLists) {
  auto t = MakeTblScreens();
  TzorBinaryStreamFormat format;
  const std::string image = Save(*t, format);
  // The signature, then version 251 as a two-byte integer (03 FB 00), then the start of the
  // definition list. At the other end, 00 closes the definitions, and two pairs of 01 00 are the
  // empty index list and the empty record list.
  EXPECT_EQ(Hex(image.substr(0, 8)), "54 50 46 30 03 FB 00 01");
  EXPECT_EQ(Hex(image.substr(image.size() - 5)), "00 01 00 01 00");
  // The first definition: name, type, size, label, mask, width, required, read-only, kind, "".
  const std::string imgIndex = Bytes({0x06, 0x08}) + "ImgIndex" + Bytes({0x06, 0x07}) + "Integer" + Bytes({0x02, 0x00}) +
                               Bytes({0x06, 0x08}) + "ImgIndex" + Bytes({0x06, 0x00, 0x02, 0x0B, 0x08, 0x08, 0x06, 0x04}) +
                               "Data" + Bytes({0x06, 0x00});
  EXPECT_EQ(Hex(image.substr(8, imgIndex.size())), Hex(imgIndex));
  // The size 1024 is 0x0400, written low byte first as 03 00 04.
  EXPECT_NE(image.find(Bytes({0x06, 0x04}) + "Path" + Bytes({0x06, 0x06}) + "String" + Bytes({0x03, 0x00, 0x04})),
            std::string::npos);
}

TEST(TableFileImage, RecordsAreListsOfStatusNullFlagsAndValues) {
  auto extra = MakeTblExtra();
  extra->Append();
  extra->FieldByName("ImgIndex")->SetAsInteger(7);
  extra->FieldByName("Title")->SetAsString("abc");
  extra->Post();
  TzorBinaryStreamFormat format;
  std::string image = Save(*extra, format);
  // Read from the left: record list, record, status 0, then the fields. ImgIndex is not null (08)
  // and 7, Keys is null (09), Title is not null and "abc", and Text is null. The last two zeros
  // close the record and the list.
  EXPECT_EQ(Hex(image.substr(image.size() - 17)), "01 01 02 00 08 02 07 09 08 06 03 61 62 63 09 00 00");

  // A null Date is the flag alone; a Date of 0 is written as a value.
  auto screens = MakeTblScreens();
  screens->Append();
  screens->FieldByName("ImgIndex")->SetAsInteger(1);
  screens->Post();
  image = Save(*screens, format);
  EXPECT_EQ(Hex(image.substr(image.size() - 17)), "01 01 02 00 08 02 01 09 09 09 09 09 09 09 09 00 00");
  screens->Edit();
  screens->FieldByName("Date")->SetAsDateTime(0);
  screens->Post();
  image = Save(*screens, format);
  // After ImgIndex comes 08 for a Date that is not null, tag 5 and ten zero bytes for the value 0,
  // then 09 for the null Path.
  EXPECT_NE(image.find(Bytes({0x08, 0x02, 0x01, 0x08, 0x05, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x09})), std::string::npos);
}

TEST(TableFileImage, BothCatalogTablesRoundTripThroughFiles) {
  test::TempDir dir;
  auto screens = MakeTblScreens();
  for (int i = 1; i <= 250; ++i)
    AppendScreen(*screens, i, i == 3 ? "/tmp/\xC3\xA9t\xC3\xA9 \xE2\x82\xAC.png" : "", 45000.0 + i / 7.0);
  // The cursor is still on row 250, the last one appended. This row gets the special cases: a true
  // boolean, a number too large for two bytes and a null date.
  screens->Edit();
  screens->FieldByName("Selected")->SetAsBoolean(true);
  screens->FieldByName("CursorX")->SetAsInteger(-40000);
  screens->FieldByName("Date")->Clear();
  screens->Post();
  screens->SortOn("ImgIndex:D", 0);

  auto extra = MakeTblExtra();
  for (int i = 1; i <= 40; ++i) {
    extra->Append();
    extra->FieldByName("ImgIndex")->SetAsInteger(i);
    // Even rows leave Keys null, while each third row stores an empty Title; the comparison below
    // covers both, so null and empty must come back as they were. Each fifth Text is over 4000
    // bytes, still within the field's 4096, and needs the long text tag.
    if (i % 2) extra->FieldByName("Keys")->SetAsString("key" + std::to_string(i) + ",caf\xC3\xA9");
    extra->FieldByName("Title")->SetAsString(i % 3 ? "Title " + std::to_string(i) : "");
    if (i % 5 == 0) extra->FieldByName("Text")->SetAsString(std::string(4000, 'x') + std::to_string(i));
    extra->Post();
  }

  TzorBinaryStreamFormat saveFormat;
  saveFormat.SetFlag(sfSaveCalculated | sfLoadCalculated, true);
  screens->SaveToFileViaFormat(dir.Path() + "Screens.dat", &saveFormat);
  extra->SaveToFileViaFormat(dir.Path() + "Extra.dat", &saveFormat);
  // Just the two tables may be in the folder, so a save must not leave a helper file behind.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.Path()), std::filesystem::directory_iterator()), 2);

  // Loaded as a job does: a fresh table and a fresh format.
  for (auto* original : {static_cast<TzorCustomMemTable*>(screens.get()), static_cast<TzorCustomMemTable*>(extra.get())}) {
    // Has no fields of its own; names, types and sizes all have to come from the file.
    TzorMemTable copy;
    TzorBinaryStreamFormat format;
    copy.LoadFromFileViaFormat(dir.Path() + (original == screens.get() ? "Screens.dat" : "Extra.dat"), &format);
    ASSERT_EQ(copy.FieldCount(), original->FieldCount());
    ASSERT_EQ(copy.RecordCount(), original->RecordCount());
    copy.First();
    // Both cursors move together, so the copy must also show the rows in the original's order,
    // which for the screens is descending by ImgIndex.
    for (original->First(); !original->Eof(); original->Next(), copy.Next()) {
      for (int f = 0; f < original->FieldCount(); ++f) {
        TField* a = original->Fields()[f];
        TField* b = copy.Fields()[f];
        ASSERT_EQ(a->FieldName(), b->FieldName());
        ASSERT_EQ(a->DataType(), b->DataType());
        ASSERT_EQ(a->Size(), b->Size());
        ASSERT_EQ(a->IsNull(), b->IsNull()) << a->FieldName();
        ASSERT_EQ(a->AsVariant(), b->AsVariant()) << a->FieldName();
      }
    }
    EXPECT_TRUE(copy.Eof());
  }
}

// A load of many rows makes them out of shared blocks: rows edited, deleted and added later,
// and the table dropped, each free only their own (the sanitizer build checks the memory).
TEST(TableFileImage, RowsOfALargeLoadLiveAndDieOneByOne) {
  auto original = MakeTblScreens();
  for (int i = 0; i < 20000; ++i) AppendScreen(*original, i);
  TzorBinaryStreamFormat format;
  const std::string image = Save(*original, format);
  original.reset();

  auto screens = MakeTblScreens();
  Load(*screens, format, image);
  ASSERT_EQ(screens->RecordCount(), 20000);
  screens->First();
  while (!screens->Eof()) {
    const int index = screens->FieldByName("ImgIndex")->AsInteger();
    if (index % 5 == 0) {
      screens->Delete();
      // Delete already brings the next row under the cursor. A Next here would step over it: after
      // 5 goes, row 6 would miss its edit.
      continue;
    }
    if (index % 3 == 0) {
      screens->Edit();
      // Longer than the path it replaces, so the edited row needs a text of a new size.
      screens->FieldByName("Path")->SetAsString("/elsewhere/" + std::string(300, 'p') + std::to_string(index));
      screens->Post();
    }
    screens->Next();
  }
  AppendScreen(*screens, 20002);
  // The 4000 multiples of five below 20000 are gone and one row was added: 20000 - 4000 + 1.
  EXPECT_EQ(screens->RecordCount(), 16001);
  for (screens->First(); !screens->Eof(); screens->Next()) {
    const int index = screens->FieldByName("ImgIndex")->AsInteger();
    const std::string path = screens->FieldByName("Path")->AsString();
    ASSERT_NE(index % 5, 0);
    if (index % 3 == 0 && index < 20000)
      ASSERT_EQ(path, "/elsewhere/" + std::string(300, 'p') + std::to_string(index));
    else
      ASSERT_EQ(path, "/home/user/.local/share/Ravelo/Screenshots/Capture_" + std::to_string(index) + ".png");
  }
}

TEST(TableFileImage, TextIsUtf8AndOtherBytesAreWindows1252) {
  auto extra = MakeTblExtra();
  TzorBinaryStreamFormat format;
  const std::string image = Image()
                                .Int(251)
                                .Begin()
                                .Field(251, "ImgIndex", "Integer", 0)
                                .Field(251, "Keys", "String", 256)
                                .End()
                                .Begin()
                                .End()
                                .Begin()
                                .Begin().Int(0).Bool(false).Int(1).Bool(false).Str("caf\xC3\xA9").End()
                                .Begin().Int(0).Bool(false).Int(2).Bool(false).Str("caf\xE9 \x80").End()
                                .End()
                                .Bytes();
  // The image defines two fields where the table had four, and its definitions apply. In the
  // second text the byte E9 is followed by a blank, which is not valid UTF-8, so the text is taken
  // as Windows-1252: E9 becomes é and 80 the euro sign. The first text is valid UTF-8 and stays as
  // it is.
  Load(*extra, format, image);
  extra->First();
  EXPECT_EQ(extra->FieldByName("Keys")->AsString(), "caf\xC3\xA9");
  extra->Next();
  EXPECT_EQ(extra->FieldByName("Keys")->AsString(), "caf\xC3\xA9 \xE2\x82\xAC");
}

// Fields ImgIndex (Integer), Title (String 20) and Date (DateTime), with two records,
// as each version of the file wrote them.
std::string OldImage(int version) {
  Image image;
  // Version 100 has no number at all. The index list comes with 200, the list and status around
  // each record with 230 and the null flag before each value with 249. Below 230 the values of all
  // rows simply follow one another, so only the number of fields tells where a row ends.
  if (version != 100) image.Int(version);
  image.Begin().Field(version, "ImgIndex", "Integer", 0).Field(version, "Title", "String", 20).Field(version, "Date", "DateTime", 0).End();
  if (version >= 200) image.Begin().End();
  image.Begin();
  for (int row = 1; row <= 2; ++row) {
    if (version >= 230) image.Begin().Int(0);
    auto value = [&](const std::function<void()>& write) {
      if (version >= 249) image.Bool(false);
      write();
    };
    value([&] { image.Int(row); });
    value([&] { image.Str("row " + std::to_string(row)); });
    value([&] { image.Float(row == 1 ? 0.0 : 41000.25); });
    if (version >= 230) image.End();
  }
  return image.End().Bytes();
}

TEST(TableFileImage, ImagesOfOlderVersionsLoad) {
  // Before 249 there is no null flag, and a date of 0 is loaded as null; from 249 on the flag
  // decides and 0 is a real date. Versions 248 and 249 stand on either side of that change.
  struct Case {
    int version;
    bool zeroDateIsNull;
  } cases[] = {{100, true}, {199, true}, {229, true}, {248, true}, {249, false}, {250, false}, {251, false}};
  for (const Case& c : cases) {
    TzorMemTable t;
    TzorBinaryStreamFormat format;
    Load(t, format, OldImage(c.version));
    EXPECT_EQ(format.FileVersion(), c.version);
    ASSERT_EQ(t.RecordCount(), 2) << c.version;
    t.First();
    EXPECT_EQ(t.FieldByName("ImgIndex")->AsInteger(), 1);
    EXPECT_EQ(t.FieldByName("Title")->AsString(), "row 1");
    EXPECT_EQ(t.FieldByName("Date")->IsNull(), c.zeroDateIsNull) << c.version;
    t.Next();
    EXPECT_EQ(t.FieldByName("Title")->AsString(), "row 2");
    EXPECT_EQ(t.FieldByName("Date")->AsDateTime(), 41000.25);
  }
}

TEST(TableFileImage, DamagedImagesAreRefusedWithTheirErrorAndChangeNothing) {
  const std::string good = OldImage(251);
  // Ends inside the open definition list. Each case that uses it adds its definitions and then
  // closes the list with a zero.
  const std::string head = "TPF0" + Bytes({0x03, 0xFB, 0x00, 0x01});
  auto def = [](const std::string& type, int size) { return Image().Field(251, "A", type, size).Bytes().substr(4); };
  auto withStatus = [&](int status) {
    // After the definitions and an empty index list comes a single record holding the integer 5.
    // The status is a one-byte integer, so 0xFF is read as -1.
    return head + def("Integer", 0) + Bytes({0x00, 0x01, 0x00, 0x01, 0x01, 0x02, status, 0x08, 0x02, 0x05, 0x00, 0x00});
  };
  auto index = [](const std::string& fields, bool unique) {
    // The last of the four booleans is the unique flag.
    return Image().Str("I").Str(fields).Str("I").Bool(false).Bool(false).Bool(false).Bool(unique).Bytes().substr(4);
  };
  // Closes the index list and adds two records that both hold 5. They are well formed, so only the
  // unique index can refuse them.
  const std::string twoFives = Bytes({0, 1, 1, 2, 0, 8, 2, 5, 0, 1, 2, 0, 8, 2, 5, 0, 0});
  std::string manyFields = head;
  for (int i = 0; i < 257; ++i) manyFields += Image().Field(251, "F" + std::to_string(i), "Integer", 0).Bytes().substr(4);
  manyFields += Bytes({0x00, 0x01, 0x00, 0x01, 0x00});
  struct Case {
    std::string name;
    std::string bytes;
    std::string error;
  } cases[] = {
      {"empty file", "", "Stream read error"},
      {"another kind of file", "PK\x03\x04 some zip", "Invalid stream format"},
      {"truncated", good.substr(0, good.size() - 7), "Stream read error"},
      {"type Cursor", head + def("Cursor", 0) + Bytes({0, 1, 0, 1, 0}), "Unknown field type (Cursor)"},
      {"type Unknown", head + def("Unknown", 0) + Bytes({0, 1, 0, 1, 0}), "Unknown field type (Unknown)"},
      {"type in lower case", head + def("string", 10) + Bytes({0, 1, 0, 1, 0}), "Unknown field type (string)"},
      {"size beyond 65535", head + def("String", 70000) + Bytes({0, 1, 0, 1, 0}), "Invalid property value"},
      {"negative size", head + def("String", -1) + Bytes({0, 1, 0, 1, 0}), "Invalid property value"},
      {"status 4", withStatus(4), "Invalid property value"},
      {"negative status", withStatus(0xFF), "Invalid property value"},
      {"string longer than the file", head + def("String", 10) + Bytes({0, 1, 0, 1, 1, 2, 0, 8, 0x0C, 0xFF, 0xFF, 0xFF, 0x7F, 0x41}),
       "Invalid property value"},
      {"a boolean where a list starts", "TPF0" + Bytes({0x03, 0xFB, 0x00, 0x09}), "Invalid property value"},
      {"257 fields", manyFields, "Too many fielddefs. Please raise ZOR_MAX_FIELDS value."},
      {"a field twice", head + def("Integer", 0) + def("String", 4) + Bytes({0, 1, 0, 1, 0}), "Duplicate field name 'A'"},
      {"an index on no field", head + def("Integer", 0) + Bytes({0, 1}) + index("", false) + Bytes({0, 1, 0}),
       "Missing Name or FieldNames in IndexDef!"},
      {"an index on a nameless field", head + def("Integer", 0) + Bytes({0, 1}) + index(":x", false) + Bytes({0, 1, 0}),
       "TblScreens: Field '' not found"},
      {"an index on a missing field", head + def("Integer", 0) + Bytes({0, 1}) + index("A;B", false) + Bytes({0, 1, 0}),
       "TblScreens: Field 'B' not found"},
      {"a unique index over equal keys", head + def("Integer", 0) + Bytes({0, 1}) + index("A", true) + twoFives,
       "Duplicate index value. Operation aborted."},
      {"a date beyond year 9999", head + def("DateTime", 0) + Bytes({0, 1, 0, 1, 1, 2, 0, 8}) + Image().Float(1e300).Bytes().substr(4) + Bytes({0, 0}),
       "Invalid property value"},
  };
  for (const Case& c : cases) {
    // Each image meets an open table that already has two rows. Some are refused at the first
    // bytes, others only when an index is built over rows already read, and in both cases the nine
    // fields and two rows must still be there, with a path in the current row.
    auto t = MakeTblScreens();
    AppendScreen(*t, 1);
    AppendScreen(*t, 2);
    t->Next();
    TzorBinaryStreamFormat format;
    try {
      Load(*t, format, c.bytes);
      ADD_FAILURE() << c.name << ": loaded";
    } catch (const std::exception& e) {
      EXPECT_EQ(std::string(e.what()), c.error) << c.name;
    }
    EXPECT_TRUE(t->Active()) << c.name;
    EXPECT_EQ(t->FieldCount(), 9) << c.name;
    EXPECT_EQ(t->RecordCount(), 2) << c.name;
    EXPECT_NE(t->FieldByName("Path")->AsString(), "") << c.name;
  }
  // A fresh table cannot take an image without fields.
  TzorMemTable bare;
  TzorBinaryStreamFormat format;
  try {
    Load(bare, format, head + Bytes({0x00, 0x01, 0x00, 0x01, 0x00}));
    ADD_FAILURE() << "loaded";
  } catch (const EMemTableError& e) {
    EXPECT_STREQ(e.what(), "Couldnt determine field count for load.");
  }
}

TEST(TableFileImage, RowsAddedToAUniqueIndexAreCheckedBeforeTheyGoIn) {
  auto source = MakeTblExtra();
  for (int i : {5, 6}) {
    source->Append();
    source->FieldByName("ImgIndex")->SetAsInteger(i);
    source->Post();
  }
  TzorBinaryStreamFormat format;
  const std::string image = Save(*source, format);
  auto t = MakeTblExtra();
  t->AddIndex("ByImg", "ImgIndex", ixUnique);
  t->Append();
  t->FieldByName("ImgIndex")->SetAsInteger(6);
  t->Post();
  // With sfLoadDef off the image's definitions are not applied: its rows join those of the table
  // and have to fit its existing index.
  TzorBinaryStreamFormat byPosition;
  byPosition.SetFlag(sfLoadDef, false);
  try {
    Load(*t, byPosition, image);
    ADD_FAILURE() << "loaded";
  } catch (const EMemTableError& e) {
    EXPECT_STREQ(e.what(), "Duplicate index value. Operation aborted.");
  }
  // Row 5 alone would have fitted, but it must not stay when row 6 clashes; the count is still 1
  // and not 2.
  EXPECT_EQ(t->RecordCount(), 1);
  t->First();
  t->Delete();
  Load(*t, byPosition, image);
  EXPECT_EQ(t->RecordCount(), 2);
}

TEST(TableFileImage, AutoRepositionKeepsARowThatSurvivesTheLoad) {
  auto source = MakeTblScreens();
  AppendScreen(*source, 9);
  TzorBinaryStreamFormat format;
  const std::string image = Save(*source, format);
  // Without the definitions row 9 joins rows 1 to 3, and the cursor stays on 2. With them the
  // image replaces the contents, row 2 is gone and 9 is the only row left to show.
  struct Case {
    bool applyDefinitions;
    int shownAfter;
  } cases[] = {{false, 2}, {true, 9}};
  for (const Case& c : cases) {
    auto t = MakeTblScreens();
    t->SetAutoReposition(true);
    for (int i = 1; i <= 3; ++i) AppendScreen(*t, i);
    ASSERT_TRUE(t->Locate("ImgIndex", 2, 0));
    TzorBinaryStreamFormat into;
    into.SetFlag(sfLoadDef, c.applyDefinitions);
    Load(*t, into, image);
    EXPECT_EQ(t->FieldByName("ImgIndex")->AsInteger(), c.shownAfter) << c.applyDefinitions;
  }
}

TEST(TableFileImage, ALoadLimitStopsQuietly) {
  auto t = MakeTblScreens();
  for (int i = 1; i <= 25; ++i) AppendScreen(*t, i);
  TzorBinaryStreamFormat format;
  const std::string image = Save(*t, format);
  TzorMemTable copy;
  // Reaching the limit is not an error; LoadedCompletely is how a caller learns that rows were
  // left out.
  copy.SetLoadLimit(10);
  Load(copy, format, image);
  EXPECT_EQ(copy.RecordCount(), 10);
  EXPECT_FALSE(copy.LoadedCompletely());
  // -1 lifts the limit. The second load replaces the first 10 rows, which is why the count is 25
  // and not 35.
  copy.SetLoadLimit(-1);
  Load(copy, format, image);
  EXPECT_EQ(copy.RecordCount(), 25);
  EXPECT_TRUE(copy.LoadedCompletely());
}

TEST(TableFileImage, AFileThatFailedToLoadIsNeverSavedOver) {
  test::TempDir dir;
  const std::string path = dir.Write("Screens.dat", "TPF0 damaged");
  auto t = MakeTblScreens();
  TzorBinaryStreamFormat format;
  // The signature is right and what follows is not, so the load fails after the file was
  // recognised. The table remembers this path: saving there throws, while another path is still
  // accepted.
  EXPECT_THROW(t->LoadFromFileViaFormat(path, &format), EReadError);
  EXPECT_THROW(t->SaveToFileViaFormat(path, &format), EMemTableError);
  EXPECT_EQ(dir.Read("Screens.dat"), "TPF0 damaged");
  t->SaveToFileViaFormat(dir.Path() + "Other.dat", &format);
  // Lifts the ban, and the next save may replace the damaged file.
  t->ForgetFailedLoad();
  t->SaveToFileViaFormat(path, &format);
  EXPECT_EQ(dir.Read("Screens.dat").substr(0, 4), "TPF0");
  try {
    t->LoadFromFileViaFormat(dir.Path() + "missing.dat", &format);
  } catch (const EFOpenError& e) {
    EXPECT_EQ(std::string(e.what()), "Cannot open file \"" + dir.Path() + "missing.dat\". No such file or directory");
  }
  try {
    t->SaveToFileViaFormat(dir.Path() + "no/such/folder.dat", &format);
  } catch (const EFCreateError& e) {
    EXPECT_EQ(std::string(e.what()),
              "Cannot create file \"" + dir.Path() + "no/such/folder.dat\". No such file or directory");
  }
  EXPECT_THROW(t->SaveToFileViaFormat(path, nullptr), EMemTableError);

  // The same rule for the persistent file, which a close saves.
  const std::string persistent = dir.Write("Extra.dat", "TPF0 damaged");
  auto p = MakeTblScreens();
  // The persistent file is read on Open, so the table, which comes from its maker already open, is
  // closed before the file is set.
  p->Close();
  p->SetPersistentFormat(&format);
  p->SetPersistentFile(persistent);
  p->SetPersistent(true);
  EXPECT_THROW(p->Open(), EReadError);
  // Open threw and the table is active all the same, so rows can be added and a later close would
  // try to save them.
  ASSERT_TRUE(p->Active());
  AppendScreen(*p, 1);
  try {
    p->SavePersistent();
    ADD_FAILURE() << "saved over " << persistent;
  } catch (const EMemTableError& e) {
    EXPECT_NE(std::string(e.what()).find(persistent), std::string::npos) << e.what();
  }
  // Close saves the persistent file and so meets the same refusal as the explicit save. The
  // damaged file stays as it was until the failure is forgotten.
  EXPECT_THROW(p->Close(), EMemTableError);
  EXPECT_EQ(dir.Read("Extra.dat"), "TPF0 damaged");
  p->ForgetFailedLoad();
  p->Close();
  EXPECT_EQ(dir.Read("Extra.dat").substr(0, 4), "TPF0");
  // Reads back what the close has just written: the one row appended after the failed load.
  p->Open();
  EXPECT_EQ(p->RecordCount(), 1);
}

}  // namespace
}  // namespace ravelo
