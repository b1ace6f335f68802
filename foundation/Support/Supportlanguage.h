#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "foundation/StringList.h"

class QLocale;

// Language files and translation. A language file "Langs/<language>.lng" beside the program
// (Windows-1252 on disk) holds message lines "*<Key>=<Text>" and form text lines
// "<Form>.<Component>.<Property>=<Text>". A key matches a line whose text before its first
// "=" equals the key without regard to case; the first matching line wins, its value is
// everything after that "=", and an empty value counts as missing. The byte 0xA7 ("§")
// separates lines inside one value.
namespace ravelo {

// The separator byte 0xA7 as it reads once a file is decoded.
inline constexpr std::string_view kSectionSign = "\xC2\xA7";

// The text of the message key in the loaded table, else defaultText. Safe from any thread:
// a new table is built whole and then swapped in.
std::string Translate(std::string_view key, std::string_view defaultText);
// Translate, then "{0}", "{1}" ... replaced by the entries of args in ascending order.
std::string TranslateFormat(std::string_view key, std::string_view defaultText, const std::vector<std::string>& args);

// Replaces the message table with the "*" lines of path, or of "Langs/English.lng" when path
// does not exist. With neither file, shows the "Language file not found." box and leaves an
// empty table.
void LoadMessages(const std::string& path);
// Replaces the message table with the "*" lines of a language file already read.
void LoadMessageLines(const TStringList& lines);
// Drops the message table: Translate gives its defaults again.
void FreeMessages();
// Whether a message table is loaded (one from a language file, or the empty one of a missing file).
bool MessagesLoaded();
// The "Language file not found." box.
void ShowLanguageFileMissing();

// The lines of a text file stored as Windows-1252 (language files, choice lists, quick hints),
// or as UTF-8 behind a byte-order mark, decoded: lines end at CR, LF or CR LF and the file ends at its first NUL byte. Throws Exception when the file exists but cannot be read; a missing
// file gives no lines.
TStringList ReadWindows1252Lines(const std::string& path);
// The value of key in lines by the lookup rule; empty when missing.
std::string LanguageValue(const TStringList& lines, std::string_view key);
// The parts of a value between "§" separators; a trailing separator adds no empty part. With
// trimLast the last part loses its blanks at both ends.
std::vector<std::string> SplitAtSectionSign(std::string_view value, bool trimLast);

std::string GetTranslatedText(const TStringList& lines, std::string_view formName, std::string_view componentName,
                              std::string_view property, std::string_view defaultText);
std::string GetTranslatedCaption(const TStringList& lines, std::string_view formName, std::string_view componentName,
                                 std::string_view defaultText);
std::string GetTranslatedHint(const TStringList& lines, std::string_view formName, std::string_view componentName,
                              std::string_view defaultText);

// The locale a language name stands for: the language whose own name or English name is the
// name without regard to case ("Italiano", "Italian", "Deutsch"); C when none is.
QLocale LanguageLocale(const std::string& language);
// Puts Qt's own translations for language (file, colour and print dialogs, standard buttons)
// in place of those installed before: none for English or a language Qt does not know. False
// when Qt ships no translations for it here.
bool InstallQtTranslations(const std::string& language);

// The path of the language file to use for language: its own file, else English.lng, else
// empty.
std::string ResolveLanguageFile(const std::string& language);

// The language names of the Langs folder, in the order the file system lists them.
TStringList ListLanguages();
// The language names of the ".lng" files in folder; nothing when the folder is missing.
TStringList ListLanguageFiles(const std::string& folder);

}  // namespace ravelo
