#pragma once

#include <string>
#include <string_view>
#include <vector>

// The key search of the catalog: which metadata rows carry the keys the user types.
namespace ravelo {

class TzorCustomMemTable;

// The keys of a search text, read as a comma text: commas and blanks separate keys, double
// quotes hold a key with blanks or commas.
std::vector<std::string> SplitSearchKeys(std::string_view text);
// Whether the Keys text of a row matches: each key counts when it occurs anywhere in the text;
// with all every key must, otherwise one is enough (and no keys at all match any row). Without
// caseSensitive both sides are compared in upper case.
bool KeysMatch(std::string_view keysText, const std::vector<std::string>& keys, bool all, bool caseSensitive);
// Walks TblExtra from the row after the current one (from its first row when it is past its
// end) to its last row and stops on the first match, returning its ImgIndex. Without a match
// the table goes back to the row it was on and -1 is returned. Never wraps around.
int FindNextKeyMatch(TzorCustomMemTable& extra, std::string_view searchText, bool all, bool caseSensitive);

}  // namespace ravelo
