/*
 * Holds PDF values as a tree of objects and writes them as bytes to a TPdfOutput. A container
 * calls WriteTo on its children, which writes a direct child in place and a numbered one as a
 * reference; WriteIndirect writes the numbered object itself. Numbers come from
 * TPdfXref::AddObject, which takes ownership, so an object must be added before AppendReference or
 * PutReference can point at it. Lookups follow such references through the container's ObjectMgr.
 * Streams settle compression and length only while being written, and the cross-reference table
 * takes its byte offsets from entries that must be filled in beforehand.
 */
#include "output/PdfObjects.h"

#include <QString>
#include <charconv>
#include <chrono>
#include <cmath>
#include <cstdio>

#include "foundation/AtomicFile.h"
#include "foundation/SystemError.h"
#include "foundation/Windows1252.h"
#include "foundation/Zlib.h"

namespace ravelo {
namespace {

constexpr std::string_view kCrLf = "\r\n";

std::string NumberText(std::int64_t value) { return std::to_string(value); }

// The shortest decimal text of value rounded to 15 significant digits, never with an exponent.
std::string ShortestDecimal(double value) {
  if (!std::isfinite(value)) throw EPdfInvalidValue("FormatPdfReal --invalid value");
  char buf[32];
  // Rounding to 15 digits drops binary noise: 0.1 + 0.2 gives "0.3" here, not 0.30000000000000004.
  // This text may carry an exponent, so it is read back and printed again in fixed form.
  const auto general = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::general, 15);
  double rounded = 0;
  std::from_chars(buf, general.ptr, rounded);
  // Fixed form spells out every zero, so 1e300 alone takes 301 characters.
  char out[400];
  const auto fixed = std::to_chars(out, out + sizeof out, rounded, std::chars_format::fixed);
  std::string text(out, fixed.ptr);
  if (text == "-0") text = "0";
  return text;
}

}  // namespace

// ---- outputs ----

TPdfFileOutput::TPdfFileOutput(const std::string& path) : path_(path) { Open(); }

TPdfFileOutput::~TPdfFileOutput() = default;

void TPdfFileOutput::Open() {
  file_.reset();  // the temporary file written so far goes first
  file_ = std::make_unique<TAtomicFileWriter>(path_);
  if (!file_->Opened()) ThrowFileError<Exception>("Cannot create file", path_);
  // Position() counts from the start of the new file, so offsets noted before a reopening no
  // longer apply.
  position_ = 0;
}

void TPdfFileOutput::Write(std::string_view bytes) {
  if (!file_->Write(bytes)) ThrowFileError<Exception>("Cannot write file", path_);
  position_ += static_cast<std::int64_t>(bytes.size());
}

void TPdfFileOutput::Reset() {
  // At position 0 the file just opened is still empty and is kept.
  if (position_ != 0) Open();
}

void TPdfFileOutput::Commit() {
  if (!file_->Commit()) ThrowFileError<Exception>("Cannot create file", path_);
}

// ---- objects ----

void TPdfObject::WriteTo(TPdfOutput& out) {
  if (kind_ == TPdfObjectKind::okDirect) {
    WriteValue(out);
    return;
  }
  // Writing the number instead of the value also ends cycles: two indirect objects may refer to
  // each other without endless recursion.
  out.Write(NumberText(objectNumber_) + " " + NumberText(generationNumber_) + " R");
}

void TPdfObject::WriteIndirect(TPdfOutput& out) {
  // A direct object has no number and a virtual one has no value, so neither can be written as a
  // numbered object.
  if (kind_ != TPdfObjectKind::okIndirect) throw EPdfInvalidOperation("internal error wrong object type");
  out.Write(NumberText(objectNumber_) + " " + NumberText(generationNumber_) + " obj\r\n");
  // WriteValue, not WriteTo: the latter would put the object's own reference here instead of its
  // content.
  WriteValue(out);
  out.Write("\r\nendobj\r\n");
}

std::unique_ptr<TPdfVirtualObject> TPdfVirtualObject::CreateVirtual(std::int32_t number) {
  // The constructor is private, so std::make_unique can't reach it. The generation keeps its
  // default 0, and the reference comes out as "4 0 R" for number 4.
  std::unique_ptr<TPdfVirtualObject> object(new TPdfVirtualObject());
  object->objectNumber_ = number;
  object->kind_ = TPdfObjectKind::okVirtual;
  return object;
}

void TPdfNull::WriteValue(TPdfOutput& out) { out.Write("null"); }

void TPdfBoolean::WriteValue(TPdfOutput& out) { out.Write(Value ? "true" : "false"); }

void TPdfNumber::WriteValue(TPdfOutput& out) { out.Write(NumberText(Value)); }

void TPdfReal::WriteValue(TPdfOutput& out) { out.Write(ShortestDecimal(Value)); }

void TPdfText::WriteValue(TPdfOutput& out) {
  if (!IsUnicode) {
    out.Write("(" + EscapeText(Value) + ")");
    return;
  }
  // Byte-order mark, then the language escape naming English, then UTF-16 high byte first.
  std::string hex = "<FEFF001B656E001B";
  // A character outside the basic plane arrives as two surrogate units, each written with four
  // digits: U+1F600 becomes D83DDE00.
  for (const char16_t unit :
       QString::fromUtf8(Value.data(), static_cast<qsizetype>(Value.size())).toStdU16String())
    AppendHex(hex, unit, 4);
  out.Write(hex + ">");
}

void TPdfName::WriteValue(TPdfOutput& out) { out.Write("/" + EscapeName(Value)); }

void TPdfBinary::WriteValue(TPdfOutput& out) { out.Write(Bytes); }

// ---- arrays ----

std::unique_ptr<TPdfArray> TPdfArray::CreateNumberArray(TPdfObjectMgr* mgr,
                                                        std::initializer_list<std::int64_t> values) {
  auto array = std::make_unique<TPdfArray>(mgr);
  for (const std::int64_t v : values) array->AppendItem(std::make_unique<TPdfNumber>(v));
  return array;
}

TPdfObject* TPdfArray::AppendItem(std::unique_ptr<TPdfObject> object) {
  items_.push_back(std::move(object));
  // The pointer stays valid while the array grows, since growth moves the owning pointers and not
  // the objects. The item must not be null, because WriteValue dereferences each one.
  return items_.back().get();
}

void TPdfArray::AppendReference(const TPdfObject& object) {
  if (object.Kind() == TPdfObjectKind::okDirect)
    throw EPdfInvalidOperation("internal error wrong object type");
  // Only the number is kept; the array does not own the object referred to.
  items_.push_back(TPdfVirtualObject::CreateVirtual(object.ObjectNumber()));
}

namespace {
// Turns a reference into the object it names and passes anything else through. Without a manager a
// reference resolves to null, so a container built with no ObjectMgr can write references but not
// follow them.
TPdfObject* Resolve(TPdfObject* object, const TPdfObjectMgr* mgr) {
  if (object == nullptr || object->Kind() != TPdfObjectKind::okVirtual) return object;
  return mgr ? mgr->ObjectByNumber(object->ObjectNumber()) : nullptr;
}
}  // namespace

TPdfObject* TPdfArray::ItemAt(int i) const { return Resolve(RawItemAt(i), ObjectMgr); }

TPdfObject* TPdfArray::FindNameItem(std::string_view text) const {
  for (int i = 0; i < ItemCount(); ++i) {
    TPdfObject* item = ItemAt(i);
    // An item whose reference can't be resolved is null here; dynamic_cast then yields null too,
    // and the item is passed over.
    if (const auto* name = dynamic_cast<const TPdfName*>(item); name && name->Value == text) return item;
    if (const auto* str = dynamic_cast<const TPdfText*>(item); str && str->Value == text) return item;
  }
  return nullptr;
}

void TPdfArray::WriteValue(TPdfOutput& out) {
  out.Write("[");
  for (const auto& item : items_) {
    item->WriteTo(out);
    // The separator also follows the last item, so two numbers come out as "[3 4 ]".
    out.Write(" ");
  }
  out.Write("]");
}

// ---- dictionaries ----

TPdfObject* TPdfDictionary::Put(std::string_view key, std::unique_ptr<TPdfObject> value, bool hidden) {
  // Dropping first keeps each key unique. It destroys the old value, so pointers obtained earlier
  // for this key dangle afterwards.
  DropEntry(key);
  items_.push_back(TPdfDictionaryElement{std::string(key), std::move(value), hidden});
  return items_.back().Value.get();
}

TPdfObject* TPdfDictionary::PutEntry(std::string_view key, std::unique_ptr<TPdfObject> value) {
  return Put(key, std::move(value), false);
}

TPdfObject* TPdfDictionary::PutHiddenEntry(std::string_view key, std::unique_ptr<TPdfObject> value) {
  return Put(key, std::move(value), true);
}

void TPdfDictionary::PutReference(std::string_view key, const TPdfObject& object) {
  if (object.Kind() == TPdfObjectKind::okDirect)
    throw EPdfInvalidOperation("internal error wrong object type");
  Put(key, TPdfVirtualObject::CreateVirtual(object.ObjectNumber()), false);
}

void TPdfDictionary::DropEntry(std::string_view key) {
  for (auto it = items_.begin(); it != items_.end(); ++it)
    if (it->Key == key) {
      items_.erase(it);
      // The erase invalidates the iterator, so the loop must end here; Put lets no second entry of
      // the key exist.
      return;
    }
}

TPdfObject* TPdfDictionary::EntryValue(std::string_view key) const {
  // Hidden entries are found as well; they are left out only when writing.
  for (const auto& element : items_)
    if (element.Key == key) return Resolve(element.Value.get(), ObjectMgr);
  return nullptr;
}

TPdfNumber* TPdfDictionary::NumberEntry(std::string_view key) const {
  // Null means either that the key is absent or that its value has another type: a TPdfReal is not
  // found here even if it holds a whole number. The other typed getters work the same way.
  return dynamic_cast<TPdfNumber*>(EntryValue(key));
}
TPdfReal* TPdfDictionary::RealEntry(std::string_view key) const {
  return dynamic_cast<TPdfReal*>(EntryValue(key));
}
TPdfName* TPdfDictionary::NameEntry(std::string_view key) const {
  return dynamic_cast<TPdfName*>(EntryValue(key));
}
TPdfText* TPdfDictionary::TextEntry(std::string_view key) const {
  return dynamic_cast<TPdfText*>(EntryValue(key));
}
TPdfDictionary* TPdfDictionary::DictionaryEntry(std::string_view key) const {
  return dynamic_cast<TPdfDictionary*>(EntryValue(key));
}
TPdfArray* TPdfDictionary::ArrayEntry(std::string_view key) const {
  return dynamic_cast<TPdfArray*>(EntryValue(key));
}

void TPdfDictionary::WriteValue(TPdfOutput& out) {
  out.Write("<<\r\n");
  for (const auto& element : items_) {
    if (element.IsHidden) continue;
    out.Write("/" + EscapeName(element.Key) + " ");
    element.Value->WriteTo(out);
    out.Write(kCrLf);
  }
  out.Write(">>");
}

// ---- streams ----

TPdfStream::TPdfStream(TPdfObjectMgr* mgr) : attributes_(mgr) {
  attributes_.PutEntry("Length", std::make_unique<TPdfNumber>(0));
  // Starts empty; callers append filter names to it, as CreateImage does with FlateDecode.
  attributes_.PutEntry("Filter", std::make_unique<TPdfArray>(mgr));
}

void TPdfStream::WriteValue(TPdfOutput& out) {
  TPdfArray* filter = attributes_.ArrayEntry("Filter");
  std::string compressed;
  // Compression happens only if the filter list names FlateDecode and the bytes are not deflated
  // yet; deflating them twice would leave a reader with compressed data after one decoding. The
  // result goes to a local buffer, so bytes_ stays unchanged and the stream can be written again.
  const bool flate = filter && filter->FindNameItem("FlateDecode") && !Deflated;
  if (flate && !DeflateBuffer(bytes_.data(), bytes_.size(), 9, compressed))
    throw Exception("zlib: compression failed");
  const std::string& data = flate ? compressed : bytes_;
  if (TPdfNumber* length = attributes_.NumberEntry("Length"))
    length->Value = static_cast<std::int64_t>(data.size());
  attributes_.WriteTo(out);
  out.Write("\r\nstream\r\n");
  out.Write(data);
  out.Write("\nendstream");
}

bool TPdfImage::BytesReady() const {
  // A wait of zero seconds only asks for the state and does not block. With nothing in the making,
  // the bytes count as ready.
  return !making_.valid() || making_.wait_for(std::chrono::seconds(0)) == std::future_status::ready;
}

void TPdfImage::TakeMadeBytes() {
  if (making_.valid()) {
    try {
      // get() empties the future whether it returns or throws, so later calls skip this block; a
      // failure has to be kept in failure_ to be reported again.
      Bytes() = making_.get();
    } catch (...) {
      failure_ = std::current_exception();
    }
  }
  if (failure_) std::rethrow_exception(failure_);
}

void TPdfImage::WriteValue(TPdfOutput& out) {
  // Must come first, since the base class takes the data and its length from bytes_.
  TakeMadeBytes();
  TPdfStream::WriteValue(out);
}

// ---- cross-reference table ----

TPdfXref::TPdfXref() { entries_.push_back(TPdfXrefEntry{'f', -1, 65535, nullptr}); }

TPdfObject* TPdfXref::AddObject(std::unique_ptr<TPdfObject> object) {
  // An object that already has a number would get a second one, and a virtual object is only a
  // reference, so both are refused.
  if (!object || object->Kind() != TPdfObjectKind::okDirect)
    throw EPdfInvalidOperation("AddObject --wrong object type.");
  // The number is the index the entry is about to get. The constructor has filled index 0 with the
  // free entry, so the first object added becomes 1.
  object->objectNumber_ = EntryCount();
  object->kind_ = TPdfObjectKind::okIndirect;
  const std::int32_t generation = object->GenerationNumber();
  entries_.push_back(TPdfXrefEntry{'n', -1, generation, std::move(object)});
  return entries_.back().Value.get();
}

TPdfObject* TPdfXref::ObjectByNumber(std::int32_t number) const {
  // Number 0 is in range but also gives null, as the free entry holds no object.
  if (number < 0 || number >= EntryCount()) return nullptr;
  return entries_[static_cast<std::size_t>(number)].Value.get();
}

void TPdfXref::WriteXrefTable(TPdfOutput& out) const {
  std::string text = "xref\r\n0 " + NumberText(EntryCount()) + "\r\n";
  char line[32];
  for (const auto& entry : entries_) {
    // The offset field has ten digits. A longer number would break the fixed entry length of 20
    // bytes, by which readers find an entry from its number.
    if (entry.ByteOffset > 9999999999LL) throw EPdfInvalidOperation("WriteXrefTable --file too large");
    // An offset of 1234 gives "0000001234 00000 n". An unset offset (-1) is written as zeros, as
    // for the free entry: "0000000000 65535 f".
    std::snprintf(line, sizeof line, "%010lld %05d %c\r\n",
                  static_cast<long long>(entry.ByteOffset < 0 ? 0 : entry.ByteOffset),
                  static_cast<int>(entry.GenerationNumber), entry.EntryType);
    text += line;
  }
  out.Write(text);
}

// ---- text forms ----

std::string FormatPdfReal(double x) {
  // Half up also below zero: -2 stays -2 (a truncation toward zero would write -1.99).
  const double scaled = std::floor(x * 100.0 + 0.5);
  // Tested after scaling, so a finite x whose hundredfold overflows, such as 1e307, is refused
  // too.
  if (!std::isfinite(scaled)) throw EPdfInvalidValue("FormatPdfReal --invalid value");
  // Below this limit a double holds whole numbers exactly and the cast to long long can't
  // overflow.
  if (std::fabs(scaled) >= 9e15) return ShortestDecimal(scaled / 100.0);
  const auto hundredths = static_cast<long long>(scaled);
  const unsigned long long magnitude = hundredths < 0 ? 0ULL - static_cast<unsigned long long>(hundredths)
                                                      : static_cast<unsigned long long>(hundredths);
  // The sign is written separately because the whole part may be 0: -0.25 gives -25 hundredths,
  // magnitude 25, and "-0.25". For -0.001 the hundredths are 0, so no minus appears.
  std::string text = (hundredths < 0 ? "-" : "") + std::to_string(magnitude / 100);
  const unsigned fraction = static_cast<unsigned>(magnitude % 100);
  if (fraction != 0) {
    text += '.';
    // The tens digit is written even when 0, while a trailing 0 is dropped: 5 hundredths give
    // ".05" and 50 give ".5".
    text += static_cast<char>('0' + fraction / 10);
    if (fraction % 10 != 0) text += static_cast<char>('0' + fraction % 10);
  }
  return text;
}

std::string FormatPdfDate(TDateTime t) {
  const DateTimeParts p = DecodeDateTime(t);
  char buf[32];
  std::snprintf(buf, sizeof buf, "D:%04d%02d%02d%02d%02d%02d", p.year, p.month, p.day, p.hour, p.minute,
                p.second);
  return buf;
}

std::string EscapeText(std::string_view text) {
  std::string out;
  out.reserve(text.size() + 8);
  for (const char c : text) {
    // Parentheses are escaped even when balanced, so "a(b)" becomes "a\(b\)". A bare carriage
    // return would be read back as a line feed, hence its escape. Bytes above 127 pass unchanged.
    switch (c) {
      case '(':
        out += "\\(";
        break;
      case ')':
        out += "\\)";
        break;
      case '\\':
        out += "\\\\";
        break;
      case '\r':
        out += "\\r";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\t':
        out += "\\t";
        break;
      case '\b':
        out += "\\b";
        break;
      case '\f':
        out += "\\f";
        break;
      default:
        out += c;
    }
  }
  return out;
}

std::string EscapeName(std::string_view name) {
  constexpr std::string_view kDelimiters = "#%()/<>[]{}";
  std::string out;
  out.reserve(name.size());
  for (const char c : name) {
    const auto b = static_cast<unsigned char>(c);
    // A space becomes #20 and byte E9 becomes #E9. The '#' is itself in the list, since a reader
    // would take it for the start of such an escape.
    if (b < 0x21 || b > 0x7E || kDelimiters.find(c) != std::string_view::npos) {
      out += '#';
      AppendHex(out, b, 2);
    } else {
      out += c;
    }
  }
  return out;
}

void AppendHex(std::string& out, unsigned value, int digits) {
  static const char kHexDigits[] = "0123456789ABCDEF";
  // Higher digits are cut off: 0x123 with two digits appends "23". At most 8 digits make sense, as
  // a shift must stay below the 32 bits of value.
  for (int shift = 4 * (digits - 1); shift >= 0; shift -= 4) out += kHexDigits[(value >> shift) & 0xF];
}

int CharCount(std::string_view text) { return static_cast<int>(SplitTextChars(text).size()); }

std::string TypeNameOf(const TPdfDictionary& dictionary) {
  const TPdfName* type = dictionary.NameEntry("Type");
  return type ? type->Value : std::string();
}

std::unique_ptr<TPdfText> MakePdfText(std::string_view utf8) {
  std::string bytes = EncodeWindows1252(utf8);
  // The round trip is the test for loss: "é" comes back from its single byte and stays a literal,
  // whereas "Ω" has no Windows-1252 byte and takes the Unicode form.
  if (DecodeWindows1252(bytes) == utf8) return std::make_unique<TPdfText>(std::move(bytes));
  return std::make_unique<TPdfText>(std::string(utf8), true);
}

}  // namespace ravelo
