/*
 * Keeps texts in a vector of entries, each with an optional object it owns, and reads entries of
 * the form "Name=Value" by scanning from the front. Value and SetValue both find their line
 * through IndexOfName, so reading and writing agree on the first match. The free functions at the
 * end supply the caseless comparison and the case changes.
 */
#include "foundation/StringList.h"

#include <algorithm>
#include <cctype>
#include <stdexcept>

namespace ravelo {

TStringList::TStringList(std::initializer_list<std::string> items) {
  for (const auto& s : items) Add(s);
}

TStringList::TStringList(std::vector<std::string> items) {
  items_.reserve(items.size());
  for (auto& s : items) Add(std::move(s));
}

void TStringList::SetObject(int i, std::unique_ptr<TObject> object) {
  // A negative index turns into a huge unsigned one, so at() throws for it as it does for one past
  // the end.
  items_.at(static_cast<std::size_t>(i)).object = std::move(object);
}

std::unique_ptr<TObject> TStringList::TakeObject(int i) {
  // The entry stays in the list with its text; only its object becomes null.
  return std::move(items_.at(static_cast<std::size_t>(i)).object);
}

int TStringList::Add(std::string text, std::unique_ptr<TObject> object) {
  items_.push_back({std::move(text), std::move(object)});
  return Count() - 1;
}

void TStringList::Insert(int i, std::string text, std::unique_ptr<TObject> object) {
  if (i < 0 || i > Count()) throw std::out_of_range("List index out of bounds");
  items_.insert(items_.begin() + i, Item{std::move(text), std::move(object)});
}

void TStringList::Delete(int i) {
  if (i < 0 || i >= Count()) throw std::out_of_range("List index out of bounds");
  items_.erase(items_.begin() + i);
}

void TStringList::Clear() {
  while (!items_.empty()) items_.pop_back();
}

int TStringList::IndexOf(std::string_view text) const {
  for (int i = 0; i < Count(); ++i)
    if (SameText(items_[static_cast<std::size_t>(i)].text, text)) return i;
  return -1;
}

int TStringList::IndexOfName(std::string_view name) const {
  for (int i = 0; i < Count(); ++i) {
    const std::string& t = items_[static_cast<std::size_t>(i)].text;
    const auto eq = t.find('=');
    // Only the part before the first "=" counts: "a=b=c" has the name "a", and a line without "="
    // is passed over.
    if (eq != std::string::npos && SameText(std::string_view(t).substr(0, eq), name)) return i;
  }
  return -1;
}

std::string TStringList::Name(int i) const {
  const std::string& t = (*this)[i];
  const auto eq = t.find('=');
  return eq == std::string::npos ? std::string() : t.substr(0, eq);
}

std::string TStringList::ValueFromIndex(int i) const {
  const std::string& t = (*this)[i];
  const auto eq = t.find('=');
  return eq == std::string::npos ? std::string() : t.substr(eq + 1);
}

std::string TStringList::Value(std::string_view name) const {
  const int i = IndexOfName(name);
  return i < 0 ? std::string() : ValueFromIndex(i);
}

// A replaced line takes the caller's spelling of the name and keeps its object, since only the
// text is assigned.
void TStringList::SetValue(std::string_view name, std::string_view value) {
  const int i = IndexOfName(name);
  std::string line = std::string(name) + "=" + std::string(value);
  if (i >= 0)
    (*this)[i] = std::move(line);
  else
    Add(std::move(line));
}

std::vector<std::string> TStringList::Texts() const {
  std::vector<std::string> out;
  out.reserve(items_.size());
  for (const auto& item : items_) out.push_back(item.text);
  return out;
}

void FreeStringListAndObjects(std::unique_ptr<TStringList>& list) {
  if (!list) return;
  // A vector promises no order when it destroys its elements, so the entries are removed one by
  // one first.
  list->Clear();
  list.reset();
}

bool SameText(std::string_view a, std::string_view b) {
  // Sizes come first because std::equal reads as many characters of b as a has.
  return a.size() == b.size() &&
         std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           // The cast matters for bytes above 127: toupper is undefined for negative values other
           // than EOF.
           return std::toupper(static_cast<unsigned char>(x)) == std::toupper(static_cast<unsigned char>(y));
         });
}

std::string UpperCase(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return out;
}

std::string LowerCase(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

}  // namespace ravelo
