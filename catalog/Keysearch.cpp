/*
 * Finds metadata rows by looking for the typed keys as plain substrings of their Keys text. The
 * single-text test and the table walk both bring the keys into the comparison's case and pass them
 * to one shared matcher. The walk moves the caller's table itself, so after a match the table
 * stays on the row found.
 */
#include "catalog/Keysearch.h"

#include <QString>

#include "catalog/CatalogStore.h"
#include "tables/Zormemtable.h"
#include "foundation/Support/Supportstring.h"

namespace ravelo {

namespace {

std::string Upper(std::string_view text) {
  return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())).toUpper().toStdString();
}

// The keys in the case the comparison uses.
std::vector<std::string> ComparedKeys(std::vector<std::string> keys, bool caseSensitive) {
  if (!caseSensitive)
    for (std::string& key : keys) key = Upper(key);
  return keys;
}

// KeysMatch with the keys already in the case the comparison uses.
bool HoldsKeys(std::string_view keysText, const std::vector<std::string>& keys, bool all, bool caseSensitive) {
  if (keys.empty()) return true;
  const std::string text = caseSensitive ? std::string(keysText) : Upper(keysText);
  for (const std::string& key : keys) {
    const bool present = text.find(key) != std::string::npos;
    if (present && !all) return true;
    if (!present && all) return false;
  }
  // Reached when no key settled the answer early: with all, none was missing; without it, none was
  // found. Keys "sea" and "sun" on "sunset" give true at "sun", but with all they give false at
  // "sea".
  return all;
}

}  // namespace

std::vector<std::string> SplitSearchKeys(std::string_view text) {
  std::vector<std::string> keys;
  // An empty key is found in every text, so keeping one would make every row match when one key is
  // enough.
  for (std::string& key : SplitCommaText(text))
    if (!key.empty()) keys.push_back(std::move(key));
  return keys;
}

bool KeysMatch(std::string_view keysText, const std::vector<std::string>& keys, bool all, bool caseSensitive) {
  return HoldsKeys(keysText, ComparedKeys(keys, caseSensitive), all, caseSensitive);
}

int FindNextKeyMatch(TzorCustomMemTable& extra, std::string_view searchText, bool all, bool caseSensitive) {
  // The keys are put in the comparison's case once, not again for every row.
  const std::vector<std::string> keys = ComparedKeys(SplitSearchKeys(searchText), caseSensitive);
  const TBookmark start = extra.GetBookmark();
  if (extra.Eof())
    extra.First();
  else
    extra.Next();
  const CatalogStore metadata(nullptr, &extra);
  for (; !extra.Eof(); extra.Next())
    if (HoldsKeys(metadata.Keys(), keys, all, caseSensitive)) return metadata.MetadataIndex();
  if (extra.BookmarkValid(start)) extra.GotoBookmark(start);
  return -1;
}

}  // namespace ravelo
