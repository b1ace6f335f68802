/*
 * Turns numbers, strings and booleans into tagged bytes and back, with a buffer between the caller
 * and the stream. Output gathers in the writer's buffer and reaches the stream when the next item
 * does not fit or FlushBuffer is called, so a final flush is needed. The reader pulls in blocks,
 * which leaves the stream ahead of the logical position by end_ - pos_; Position and BytesLeft
 * correct for that. Typed reads take the tag first and let it decide how many payload bytes
 * follow. Floats pass through two bit-level conversions between double and the ten-byte extended
 * format.
 */
#include "tables/Filer.h"

#include <algorithm>
#include <bit>
#include <cstring>

namespace ravelo {

namespace {

// Floor for the requested buffer size. A zero or negative request is raised to it too, so the
// buffer always has room for the byte that WriteByte stores after a flush.
constexpr int kMinimumBuffer = 16384;

}  // namespace

// ---------------------------------------------------------------------------------------------
// Extended <-> double

void DoubleToExtended(double value, std::uint8_t out[10]) {
  // Extended keeps its leading 1 bit explicitly, while a normal double implies it, so bit 63 is
  // set by hand and the 52 fraction bits move up by 11. For 1.0 the exponent 1023 becomes 16383
  // and the mantissa 2^63, which puts FF 3F in the last two bytes.
  const std::uint64_t bits = std::bit_cast<std::uint64_t>(value);
  const std::uint16_t sign = static_cast<std::uint16_t>(bits >> 63);
  const int exponent = static_cast<int>((bits >> 52) & 0x7FF);
  const std::uint64_t fraction = bits & ((std::uint64_t{1} << 52) - 1);
  std::uint64_t mantissa = 0;
  int biased = 0;
  if (exponent == 0x7FF) {
    biased = 0x7FFF;
    mantissa = (std::uint64_t{1} << 63) | (fraction << 11);
  } else if (exponent == 0) {
    if (fraction != 0) {
      // A subnormal double is fraction * 2^-1074. Extended has the range to hold it normalized, so
      // the top set bit moves to bit 63 and the exponent makes up for it: fraction 1 gives shift
      // 63 and biased 15309, which is -1074 + 16383.
      const int shift = std::countl_zero(fraction);
      mantissa = fraction << shift;
      biased = (63 - shift) - 1074 + 16383;
    }
  } else {
    biased = exponent - 1023 + 16383;
    mantissa = (std::uint64_t{1} << 63) | (fraction << 11);
  }
  for (int i = 0; i < 8; ++i) out[i] = static_cast<std::uint8_t>(mantissa >> (8 * i));
  const std::uint16_t top = static_cast<std::uint16_t>((sign << 15) | biased);
  out[8] = static_cast<std::uint8_t>(top & 0xFF);
  out[9] = static_cast<std::uint8_t>(top >> 8);
}

double ExtendedToDouble(const std::uint8_t in[10]) {
  std::uint64_t mantissa = 0;
  for (int i = 7; i >= 0; --i) mantissa = (mantissa << 8) | in[i];
  const std::uint16_t top = static_cast<std::uint16_t>(in[8] | (in[9] << 8));
  const std::uint64_t sign = static_cast<std::uint64_t>(top >> 15) << 63;
  int e = top & 0x7FFF;
  constexpr std::uint64_t kInfinity = std::uint64_t{0x7FF} << 52;
  if (e == 0x7FFF) {
    // Shifting left drops the explicit integer bit; if nothing else is set this is an infinity,
    // otherwise a NaN.
    if ((mantissa << 1) == 0) return std::bit_cast<double>(sign | kInfinity);
    const std::uint64_t payload = (mantissa << 1) >> 12;
    // The forced top fraction bit keeps this a NaN even when the payload bits that fit in a double
    // are all zero.
    return std::bit_cast<double>(sign | kInfinity | (std::uint64_t{1} << 51) | payload);
  }
  if (mantissa == 0) return std::bit_cast<double>(sign);
  if (e == 0) e = 1;  // denormal extended: same scale as the smallest normal
  // Bring the top set bit to bit 63 whatever the input looked like, since the rounding below
  // counts bits from there.
  const int shift = std::countl_zero(mantissa);
  mantissa <<= shift;
  const long unbiased = static_cast<long>(e) - 16383 - shift;  // value = mantissa / 2^63 * 2^unbiased
  if (unbiased > 1023) return std::bit_cast<double>(sign | kInfinity);
  if (unbiased >= -1022) {
    // Of 64 mantissa bits 53 stay and 11 are rounded off. 0x400 is exactly half, and then only an
    // odd keep goes up, so ties end on an even value.
    std::uint64_t keep = mantissa >> 11;
    const std::uint64_t rest = mantissa & 0x7FF;
    if (rest > 0x400 || (rest == 0x400 && (keep & 1))) ++keep;
    long exponent = unbiased;
    // Rounding up 53 one bits carries into bit 53. Halving restores the width and the exponent
    // takes the carry, which can push the largest values to infinity.
    if (keep >> 53) {
      keep >>= 1;
      ++exponent;
      if (exponent > 1023) return std::bit_cast<double>(sign | kInfinity);
    }
    return std::bit_cast<double>(sign | (static_cast<std::uint64_t>(exponent + 1023) << 52) |
                                 (keep & ((std::uint64_t{1} << 52) - 1)));
  }
  // A subnormal double: the value in units of 2^-1074 is mantissa >> (-(unbiased + 1011)).
  const long shiftRight = -(unbiased + 1011);
  std::uint64_t keep = 0;
  bool above = false, half = false;
  // A shift of 64 or more is undefined in C++, so it is handled apart. At 64 the value lies
  // between half and one unit of 2^-1074: exactly half ties to zero, more rounds to one unit.
  // Beyond 64 it is under half and becomes a signed zero.
  if (shiftRight >= 64) {
    keep = 0;
    half = shiftRight == 64 && mantissa == (std::uint64_t{1} << 63);
    above = shiftRight == 64 && mantissa > (std::uint64_t{1} << 63);
  } else {
    keep = mantissa >> shiftRight;
    const std::uint64_t rest = mantissa & ((std::uint64_t{1} << shiftRight) - 1);
    const std::uint64_t halfway = std::uint64_t{1} << (shiftRight - 1);
    above = rest > halfway;
    half = rest == halfway;
  }
  // If this carries keep to 2^52, the bit lands in the exponent field and the result is the
  // smallest normal double, so no extra case is needed.
  if (above || (half && (keep & 1))) ++keep;
  return std::bit_cast<double>(sign | keep);
}

// ---------------------------------------------------------------------------------------------
// Writer

TWriter::TWriter(TStream& stream, int bufferSize)
    : stream_(stream), buffer_(static_cast<std::size_t>(std::max(bufferSize, kMinimumBuffer))) {}

void TWriter::FlushBuffer() {
  if (used_) stream_.WriteBuffer(buffer_.data(), static_cast<std::int64_t>(used_));
  used_ = 0;
}

void TWriter::WriteByte(std::uint8_t b) {
  if (used_ == buffer_.size()) FlushBuffer();
  buffer_[used_++] = b;
}

// An item that does not fit flushes the buffer first, which keeps the byte order in the stream.
// One larger than the whole buffer then goes straight to the stream.
void TWriter::WriteBytes(const void* data, std::size_t size) {
  if (used_ + size > buffer_.size()) {
    FlushBuffer();
    if (size > buffer_.size()) {
      stream_.WriteBuffer(data, static_cast<std::int64_t>(size));
      return;
    }
  }
  // An empty string_view may have a null data pointer, which memcpy must not receive even for zero
  // bytes.
  if (size) std::memcpy(buffer_.data() + used_, data, size);
  used_ += size;
}

void TWriter::WriteSignature() { WriteBytes("TPF0", 4); }

// The payload is two's complement, low byte first: -1 becomes tag 2 and FF, 300 becomes tag 3 and
// 2C 01.
void TWriter::WriteInteger(std::int32_t value) {
  std::uint8_t bytes[5];
  if (value >= -128 && value <= 127) {
    bytes[0] = vaInt8;
    bytes[1] = static_cast<std::uint8_t>(value);
    WriteBytes(bytes, 2);
  } else if (value >= -32768 && value <= 32767) {
    bytes[0] = vaInt16;
    bytes[1] = static_cast<std::uint8_t>(value & 0xFF);
    bytes[2] = static_cast<std::uint8_t>((value >> 8) & 0xFF);
    WriteBytes(bytes, 3);
  } else {
    const std::uint32_t u = static_cast<std::uint32_t>(value);
    bytes[0] = vaInt32;
    for (int i = 0; i < 4; ++i) bytes[1 + i] = static_cast<std::uint8_t>(u >> (8 * i));
    WriteBytes(bytes, 5);
  }
}

// The short form has a single length byte, hence the limit of 255; the long form has a four-byte
// length.
void TWriter::WriteString(std::string_view text) {
  if (text.size() <= 255) {
    const std::uint8_t head[2] = {vaString, static_cast<std::uint8_t>(text.size())};
    WriteBytes(head, 2);
  } else {
    const std::uint32_t n = static_cast<std::uint32_t>(text.size());
    const std::uint8_t head[5] = {vaLString, static_cast<std::uint8_t>(n), static_cast<std::uint8_t>(n >> 8),
                                  static_cast<std::uint8_t>(n >> 16), static_cast<std::uint8_t>(n >> 24)};
    WriteBytes(head, 5);
  }
  WriteBytes(text.data(), text.size());
}

void TWriter::WriteFloat(double value) {
  std::uint8_t bytes[11];
  bytes[0] = vaExtended;
  DoubleToExtended(value, bytes + 1);
  WriteBytes(bytes, 11);
}

// ---------------------------------------------------------------------------------------------
// Reader

TReader::TReader(TStream& stream, int bufferSize)
    : stream_(stream), buffer_(static_cast<std::size_t>(std::max(bufferSize, kMinimumBuffer))) {}

void TReader::InvalidValue() { throw EReadError("Invalid property value"); }

// Loads the next block only once the current one is used up, because the read overwrites the
// buffer from its start. False means the stream gave no more bytes.
bool TReader::Fill() {
  if (pos_ < end_) return true;
  const std::int64_t n = stream_.Read(buffer_.data(), static_cast<std::int64_t>(buffer_.size()));
  pos_ = 0;
  end_ = n > 0 ? static_cast<std::size_t>(n) : 0;
  return end_ > 0;
}

std::uint8_t TReader::ReadByte() {
  if (pos_ == end_ && !Fill()) throw EReadError("Stream read error");
  return buffer_[pos_++];
}

// Copies in pieces and refills in between, so a value may straddle two blocks or exceed the
// buffer.
void TReader::ReadBytes(void* data, std::size_t size) {
  auto* out = static_cast<std::uint8_t*>(data);
  while (size > 0) {
    if (pos_ == end_ && !Fill()) throw EReadError("Stream read error");
    const std::size_t n = std::min(size, end_ - pos_);
    std::memcpy(out, buffer_.data() + pos_, n);
    pos_ += n;
    out += n;
    size -= n;
  }
}

// With the stream at 16384 after one full block and 100 bytes consumed, 16284 are still buffered
// and the result is 100.
std::int64_t TReader::Position() const { return stream_.Seek(0, TSeekOrigin::soCurrent) - static_cast<std::int64_t>(end_ - pos_); }

// The buffered bytes belong to the old position and must be dropped, or the next read would return
// them.
void TReader::SetPosition(std::int64_t position) {
  stream_.SetPosition(position);
  pos_ = end_ = 0;
}

std::int64_t TReader::BytesLeft() const {
  return static_cast<std::int64_t>(end_ - pos_) + std::max<std::int64_t>(stream_.Size() - stream_.Seek(0, TSeekOrigin::soCurrent), 0);
}

void TReader::ReadSignature() {
  char signature[4];
  ReadBytes(signature, 4);
  if (std::memcmp(signature, "TPF0", 4) != 0) throw EReadError("Invalid stream format");
}

// May refill the buffer but leaves pos_ alone. At the end of the stream it throws, so a loop on
// EndOfList cannot spin on a list whose end mark is absent.
TValueType TReader::NextValue() {
  if (pos_ == end_ && !Fill()) throw EReadError("Stream read error");
  return static_cast<TValueType>(buffer_[pos_]);
}

void TReader::Expect(TValueType tag) {
  if (ReadByte() != tag) InvalidValue();
}

std::int32_t TReader::IntegerAfterTag(std::uint8_t tag) {
  std::uint8_t b[4];
  switch (tag) {
    // The narrow signed casts extend the sign: a byte FF reads as -1, and FE FF as -2.
    case vaInt8: ReadBytes(b, 1); return static_cast<std::int8_t>(b[0]);
    case vaInt16: ReadBytes(b, 2); return static_cast<std::int16_t>(b[0] | (b[1] << 8));
    case vaInt32:
      ReadBytes(b, 4);
      return static_cast<std::int32_t>(static_cast<std::uint32_t>(b[0]) | (static_cast<std::uint32_t>(b[1]) << 8) |
                                       (static_cast<std::uint32_t>(b[2]) << 16) | (static_cast<std::uint32_t>(b[3]) << 24));
    default: InvalidValue();
  }
}

std::int32_t TReader::ReadInteger() { return IntegerAfterTag(ReadByte()); }

void TReader::ReadString(std::string& text) {
  const std::uint8_t tag = ReadByte();
  std::uint32_t length = 0;
  if (tag == vaString) {
    length = ReadByte();
  } else if (tag == vaLString) {
    std::uint8_t b[4];
    ReadBytes(b, 4);
    length = static_cast<std::uint32_t>(b[0]) | (static_cast<std::uint32_t>(b[1]) << 8) |
             (static_cast<std::uint32_t>(b[2]) << 16) | (static_cast<std::uint32_t>(b[3]) << 24);
  } else {
    InvalidValue();
  }
  // The length is compared with what remains before resizing, so a corrupt one cannot cause a huge
  // allocation.
  if (static_cast<std::int64_t>(length) > BytesLeft()) InvalidValue();
  text.resize(length);
  ReadBytes(text.data(), length);
}

std::string TReader::ReadString() {
  std::string text;
  ReadString(text);
  return text;
}

double TReader::ReadFloat() {
  const std::uint8_t tag = ReadByte();
  // Any other tag is left to IntegerAfterTag, which accepts the three integer forms and rejects
  // the rest.
  if (tag != vaExtended) return static_cast<double>(IntegerAfterTag(tag));
  std::uint8_t bytes[10];
  ReadBytes(bytes, 10);
  return ExtendedToDouble(bytes);
}

}  // namespace ravelo
