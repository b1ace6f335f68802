#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace ravelo {

// Base of the objects a string list entry can carry (a number, a bitmap, a menu payload).
class TObject {
 public:
  virtual ~TObject() = default;
};

// An ordered list of texts, each with an optional object that the list owns. Names are
// compared without regard to case, as lists of keys, files and menu names expect; an entry
// "Name=Value" can be read by name.
class TStringList {
 public:
  TStringList() = default;
  TStringList(std::initializer_list<std::string> items);
  explicit TStringList(std::vector<std::string> items);
  TStringList(TStringList&&) noexcept = default;
  TStringList& operator=(TStringList&&) noexcept = default;

  int Count() const { return static_cast<int>(items_.size()); }
  bool Empty() const { return items_.empty(); }
  const std::string& operator[](int i) const { return items_.at(static_cast<std::size_t>(i)).text; }
  std::string& operator[](int i) { return items_.at(static_cast<std::size_t>(i)).text; }
  TObject* Object(int i) const { return items_.at(static_cast<std::size_t>(i)).object.get(); }
  void SetObject(int i, std::unique_ptr<TObject> object);
  std::unique_ptr<TObject> TakeObject(int i);

  int Add(std::string text, std::unique_ptr<TObject> object = nullptr);
  void Insert(int i, std::string text, std::unique_ptr<TObject> object = nullptr);
  void Delete(int i);
  // Removes the entries from the last to the first, so owned objects die in that order.
  void Clear();

  int IndexOf(std::string_view text) const;
  int IndexOfName(std::string_view name) const;
  std::string Name(int i) const;
  std::string ValueFromIndex(int i) const;
  std::string Value(std::string_view name) const;
  void SetValue(std::string_view name, std::string_view value);

  std::vector<std::string> Texts() const;

 private:
  struct Item {
    std::string text;
    std::unique_ptr<TObject> object;
  };
  std::vector<Item> items_;
};

// Frees a list and every object it carries, entries from last to first, and leaves the
// variable empty; an empty variable is left alone.
void FreeStringListAndObjects(std::unique_ptr<TStringList>& list);

// Compares ASCII letters without case, as the INI files and lists compare names.
bool SameText(std::string_view a, std::string_view b);
std::string UpperCase(std::string_view text);
std::string LowerCase(std::string_view text);

}  // namespace ravelo
