#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "tables/Streams.h"

// The tagged value encoding of the table files: every item is a tag byte and a payload, numbers
// little-endian.
namespace ravelo {

enum TValueType : std::uint8_t {
  vaNull = 0,  // end of list
  vaList = 1,
  vaInt8 = 2,
  vaInt16 = 3,
  vaInt32 = 4,
  vaExtended = 5,
  vaString = 6,
  vaFalse = 8,
  vaTrue = 9,
  vaLString = 12,
};

// An 80-bit x87 extended value from a double and back, bit by bit: exact in that direction,
// rounded to nearest (ties to even) in the other, with subnormals, infinities and NaNs kept.
void DoubleToExtended(double value, std::uint8_t out[10]);
double ExtendedToDouble(const std::uint8_t in[10]);

// Writes values into a stream through a buffer of at least 16384 bytes.
class TWriter {
 public:
  TWriter(TStream& stream, int bufferSize);
  // Flush before the writer goes; the destructor does not write.
  void FlushBuffer();

  void WriteSignature();
  void WriteListBegin() { WriteByte(vaList); }
  void WriteListEnd() { WriteByte(vaNull); }
  // The smallest of the three integer forms that holds the value.
  void WriteInteger(std::int32_t value);
  // Tag 6 up to 255 bytes, else tag 12.
  void WriteString(std::string_view text);
  void WriteBoolean(bool value) { WriteByte(value ? vaTrue : vaFalse); }
  void WriteFloat(double value);

 private:
  void WriteByte(std::uint8_t b);
  void WriteBytes(const void* data, std::size_t size);

  TStream& stream_;
  std::vector<std::uint8_t> buffer_;
  std::size_t used_ = 0;
};

// Reads values from a stream through a buffer. Nothing is trusted: a stream that ends early
// gives "Stream read error", an unexpected tag or a length beyond the bytes left gives
// "Invalid property value".
class TReader {
 public:
  TReader(TStream& stream, int bufferSize);

  // "TPF0", else "Invalid stream format".
  void ReadSignature();
  // The next tag without consuming it.
  TValueType NextValue();
  bool EndOfList() { return NextValue() == vaNull; }
  void ReadListBegin() { Expect(vaList); }
  void ReadListEnd() { Expect(vaNull); }
  std::int32_t ReadInteger();
  void ReadString(std::string& text);
  std::string ReadString();
  // Any tag byte is consumed; true exactly when it is 9.
  bool ReadBoolean() { return ReadByte() == vaTrue; }
  // Tag 5, or an integer converted.
  double ReadFloat();

  // Stream position of the next unread byte, and moving it.
  std::int64_t Position() const;
  void SetPosition(std::int64_t position);
  std::int64_t BytesLeft() const;

 private:
  std::uint8_t ReadByte();
  void ReadBytes(void* data, std::size_t size);
  void Expect(TValueType tag);
  std::int32_t IntegerAfterTag(std::uint8_t tag);
  bool Fill();
  [[noreturn]] static void InvalidValue();

  TStream& stream_;
  std::vector<std::uint8_t> buffer_;
  std::size_t pos_ = 0, end_ = 0;
};

}  // namespace ravelo
