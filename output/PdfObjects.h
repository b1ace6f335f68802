#pragma once

#include <cstdint>
#include <exception>
#include <future>
#include <initializer_list>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/DateTime.h"
#include "foundation/Exception.h"

// The lowest layer of the PDF library: PDF values, their text form, indirect objects and the
// cross-reference table. Texts are 8-bit Windows-1252 bytes unless a function says UTF-8.
namespace ravelo {

class TAtomicFileWriter;

// A value out of range or of the wrong kind.
class EPdfInvalidValue : public Exception {
 public:
  using Exception::Exception;
};

// A call in the wrong state.
class EPdfInvalidOperation : public Exception {
 public:
  using Exception::Exception;
};

// A byte sink that knows how many bytes it has taken.
class TPdfOutput {
 public:
  virtual ~TPdfOutput() = default;
  virtual void Write(std::string_view bytes) = 0;
  virtual std::int64_t Position() const = 0;
  // Drops what was written, so that writing starts again at position 0.
  virtual void Reset() = 0;
  // Makes what was written final.
  virtual void Commit() {}
};

class TPdfMemoryOutput : public TPdfOutput {
 public:
  void Write(std::string_view bytes) override { data_.append(bytes); }
  std::int64_t Position() const override { return static_cast<std::int64_t>(data_.size()); }
  void Reset() override { data_.clear(); }
  const std::string& Data() const { return data_; }

 private:
  std::string data_;
};

// A file written beside its target and renamed over it by Commit (TAtomicFileWriter); dropped
// without a Commit, so a failed save never leaves a partial file nor harms the old one.
class TPdfFileOutput : public TPdfOutput {
 public:
  explicit TPdfFileOutput(const std::string& path);
  ~TPdfFileOutput() override;
  void Write(std::string_view bytes) override;
  std::int64_t Position() const override { return position_; }
  void Reset() override;
  void Commit() override;

 private:
  // Starts the file anew.
  void Open();

  std::string path_;
  std::unique_ptr<TAtomicFileWriter> file_;
  std::int64_t position_ = 0;
};

enum class TPdfObjectKind : std::uint8_t { okDirect = 0, okIndirect = 1, okVirtual = 2 };

// Base of every PDF value.
class TPdfObject {
 public:
  virtual ~TPdfObject() = default;
  TPdfObject(const TPdfObject&) = delete;
  TPdfObject& operator=(const TPdfObject&) = delete;

  TPdfObjectKind Kind() const { return kind_; }
  std::int32_t ObjectNumber() const { return objectNumber_; }
  std::int32_t GenerationNumber() const { return generationNumber_; }

  // A reference ("4 0 R") for indirect and virtual objects, the value for direct ones.
  void WriteTo(TPdfOutput& out);
  // The numbered object with its value; only for indirect objects.
  void WriteIndirect(TPdfOutput& out);
  virtual void WriteValue(TPdfOutput& out) {}

 protected:
  TPdfObject() = default;

 private:
  friend class TPdfXref;
  friend class TPdfVirtualObject;
  TPdfObjectKind kind_ = TPdfObjectKind::okDirect;
  std::int32_t objectNumber_ = -1;
  std::int32_t generationNumber_ = 0;
};

// The stand-in for an indirect object inside a container.
class TPdfVirtualObject : public TPdfObject {
 public:
  static std::unique_ptr<TPdfVirtualObject> CreateVirtual(std::int32_t number);

 private:
  TPdfVirtualObject() = default;
};

class TPdfNull : public TPdfObject {
 public:
  void WriteValue(TPdfOutput& out) override;
};

class TPdfBoolean : public TPdfObject {
 public:
  explicit TPdfBoolean(bool value) : Value(value) {}
  void WriteValue(TPdfOutput& out) override;
  bool Value;
};

class TPdfNumber : public TPdfObject {
 public:
  explicit TPdfNumber(std::int64_t value) : Value(value) {}
  void WriteValue(TPdfOutput& out) override;
  std::int64_t Value;
};

class TPdfReal : public TPdfObject {
 public:
  explicit TPdfReal(double value) : Value(value) {}
  void WriteValue(TPdfOutput& out) override;
  double Value;
};

// A PDF string: a literal of Windows-1252 bytes, or a Unicode string when IsUnicode is set
// (then Value holds UTF-8).
class TPdfText : public TPdfObject {
 public:
  explicit TPdfText(std::string value, bool isUnicode = false)
      : Value(std::move(value)), IsUnicode(isUnicode) {}
  void WriteValue(TPdfOutput& out) override;
  std::string Value;
  bool IsUnicode;
};

class TPdfName : public TPdfObject {
 public:
  explicit TPdfName(std::string value) : Value(std::move(value)) {}
  void WriteValue(TPdfOutput& out) override;
  std::string Value;  // without the leading slash
};

// Resolves references to the indirect objects of one document.
class TPdfObjectMgr {
 public:
  virtual ~TPdfObjectMgr() = default;
  virtual TPdfObject* AddObject(std::unique_ptr<TPdfObject> object) = 0;
  virtual TPdfObject* ObjectByNumber(std::int32_t number) const = 0;
};

class TPdfArray : public TPdfObject {
 public:
  explicit TPdfArray(TPdfObjectMgr* mgr = nullptr) : ObjectMgr(mgr) {}
  static std::unique_ptr<TPdfArray> CreateNumberArray(TPdfObjectMgr* mgr,
                                                      std::initializer_list<std::int64_t> values);

  // Takes a direct value; a virtual object is kept as the reference it is.
  TPdfObject* AppendItem(std::unique_ptr<TPdfObject> object);
  // Appends a new reference to an indirect (or virtual) object.
  void AppendReference(const TPdfObject& object);
  // The item, references resolved (null when they cannot be).
  TPdfObject* ItemAt(int i) const;
  TPdfObject* RawItemAt(int i) const { return items_.at(static_cast<std::size_t>(i)).get(); }
  int ItemCount() const { return static_cast<int>(items_.size()); }
  // The first item whose text value (name, string) equals text.
  TPdfObject* FindNameItem(std::string_view text) const;
  void WriteValue(TPdfOutput& out) override;

  TPdfObjectMgr* ObjectMgr;

 private:
  std::vector<std::unique_ptr<TPdfObject>> items_;
};

struct TPdfDictionaryElement {
  std::string Key;
  std::unique_ptr<TPdfObject> Value;
  bool IsHidden = false;
  const std::string& KeyText() const { return Key; }
};

class TPdfDictionary : public TPdfObject {
 public:
  explicit TPdfDictionary(TPdfObjectMgr* mgr = nullptr) : ObjectMgr(mgr) {}

  // Replaces any entry of that key; the new one goes to the end of the written order.
  TPdfObject* PutEntry(std::string_view key, std::unique_ptr<TPdfObject> value);
  // Puts a new reference to an indirect (or virtual) object.
  void PutReference(std::string_view key, const TPdfObject& object);
  // As PutEntry, but the entry is never written.
  TPdfObject* PutHiddenEntry(std::string_view key, std::unique_ptr<TPdfObject> value);
  void DropEntry(std::string_view key);

  // The value of the first entry of that key, references resolved; null when absent.
  TPdfObject* EntryValue(std::string_view key) const;
  TPdfNumber* NumberEntry(std::string_view key) const;
  TPdfReal* RealEntry(std::string_view key) const;
  TPdfName* NameEntry(std::string_view key) const;
  TPdfText* TextEntry(std::string_view key) const;
  TPdfDictionary* DictionaryEntry(std::string_view key) const;
  TPdfArray* ArrayEntry(std::string_view key) const;

  int EntryCount() const { return static_cast<int>(items_.size()); }
  const TPdfDictionaryElement& EntryAtIndex(int i) const { return items_.at(static_cast<std::size_t>(i)); }
  void WriteValue(TPdfOutput& out) override;

  TPdfObjectMgr* ObjectMgr;

 private:
  TPdfObject* Put(std::string_view key, std::unique_ptr<TPdfObject> value, bool hidden);
  std::vector<TPdfDictionaryElement> items_;
};

// A dictionary followed by raw data; "Length" and "Filter" lead its dictionary.
class TPdfStream : public TPdfObject {
 public:
  explicit TPdfStream(TPdfObjectMgr* mgr = nullptr);
  TPdfDictionary& Attributes() { return attributes_; }
  std::string& Bytes() { return bytes_; }
  void WriteValue(TPdfOutput& out) override;

  // The bytes are a zlib stream already: a FlateDecode filter writes them as they are.
  bool Deflated = false;

 private:
  TPdfDictionary attributes_;
  std::string bytes_;
};

class TPdfXObject : public TPdfStream {
 public:
  using TPdfStream::TPdfStream;
};

// Image data, which the incremental save releases once written. The data may still be in the
// making on another thread; writing the image waits for it.
class TPdfImage : public TPdfXObject {
 public:
  using TPdfXObject::TPdfXObject;
  // The bytes will be what making gives (already deflated when the image says so).
  void MakeBytesLater(std::future<std::string> making) { making_ = std::move(making); }
  bool BytesInMaking() const { return making_.valid(); }
  bool BytesReady() const;
  // Waits for the bytes in the making and takes them; rethrows, now and at every later call,
  // the error that their making ended with.
  void TakeMadeBytes();
  void WriteValue(TPdfOutput& out) override;

 private:
  std::future<std::string> making_;
  std::exception_ptr failure_;
};

// Bytes written unchanged.
class TPdfBinary : public TPdfObject {
 public:
  explicit TPdfBinary(std::string bytes = {}) : Bytes(std::move(bytes)) {}
  void WriteValue(TPdfOutput& out) override;
  std::string Bytes;
};

struct TPdfXrefEntry {
  char EntryType = 'n';  // 'n' in use, 'f' free
  std::int64_t ByteOffset = -1;
  std::int32_t GenerationNumber = 0;
  std::unique_ptr<TPdfObject> Value;
};

// The cross-reference table; it owns every indirect object, numbered by its index.
class TPdfXref : public TPdfObjectMgr {
 public:
  TPdfXref();
  TPdfObject* AddObject(std::unique_ptr<TPdfObject> object) override;
  template <class T>
  T* Add(std::unique_ptr<T> object) {
    return static_cast<T*>(AddObject(std::move(object)));
  }
  TPdfObject* ObjectByNumber(std::int32_t number) const override;
  TPdfXrefEntry& EntryAt(int i) { return entries_.at(static_cast<std::size_t>(i)); }
  int EntryCount() const { return static_cast<int>(entries_.size()); }
  void WriteXrefTable(TPdfOutput& out) const;

 private:
  std::vector<TPdfXrefEntry> entries_;
};

// Owns nothing: wraps one dictionary of a document.
class TPdfDictionaryWrapper {
 public:
  virtual ~TPdfDictionaryWrapper() = default;
  TPdfDictionary* Dictionary() const { return dictionary_; }
  virtual void SetData(TPdfDictionary* dictionary) { dictionary_ = dictionary; }

 private:
  TPdfDictionary* dictionary_ = nullptr;
};

// A rectangle in page coordinates (y grows upwards: Top > Bottom).
struct TPdfRect {
  float Left = 0, Top = 0, Right = 0, Bottom = 0;
};
inline TPdfRect MakePdfRect(float left, float top, float right, float bottom) {
  return TPdfRect{left, top, right, bottom};
}

// x rounded half up to two decimals: at most two decimals, "." always, no exponent, no "-0".
std::string FormatPdfReal(double x);
// "D:" and the local date and time as YYYYMMDDHHMMSS.
std::string FormatPdfDate(TDateTime t);
std::string EscapeText(std::string_view text);
std::string EscapeName(std::string_view name);
// Appends the lowest `digits` hexadecimal digits of value, upper case, the highest first.
void AppendHex(std::string& out, unsigned value, int digits);
// The number of characters of a text (UTF-8, as the canvas reads it).
int CharCount(std::string_view text);
// The text of the dictionary's "Type" name; empty when absent.
std::string TypeNameOf(const TPdfDictionary& dictionary);
// A PDF string of a UTF-8 text: Windows-1252 bytes when every character has one, else the
// Unicode form, so that no character is lost.
std::unique_ptr<TPdfText> MakePdfText(std::string_view utf8);

}  // namespace ravelo
