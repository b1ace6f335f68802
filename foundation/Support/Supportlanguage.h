#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/StringList.h"

class QAction;
class QLocale;
class QMenu;
class QWidget;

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
// Drops the message table: Translate gives its defaults again.
void FreeMessages();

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

// Applies the form text lines to form (title and tool tip) and to every object in it, by the
// object's class: labels, buttons, check boxes, group boxes, menus and actions, flat panels,
// hint boxes ("Lines"), combo boxes ("Items"), line edits, tree views' columns ("Col_<i>"),
// tab pages, and any widget with a "caption" property.
void ApplyTranslation(QWidget* form, const TStringList& lines);

// One text of a form that ApplyTranslation looks up: the key of its line and the text the
// component holds now (the entries of a list joined by line feeds).
struct TFormText {
  std::string key;
  std::string text;
};
// Every text ApplyTranslation looks up in form, in the order it visits them.
std::vector<TFormText> ListFormTexts(QWidget* form);
// False, after the "Language file not found." box, when path does not exist.
bool TranslateFormFromFile(QWidget* form, const std::string& path);
// Loads the messages and translates form from "Langs/<language>.lng", or from
// "Langs/English.lng" when that file is missing; one box when neither exists. Qt's own texts
// follow the language too (InstallQtTranslations).
void TranslateForm(QWidget* form, const std::string& language);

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

// Appends one item per "*.lng" file of the Langs folder (caption: the language name).
void BuildLanguageMenu(QMenu* menu, const std::function<void(QAction*)>& onClick);
void FillLanguageMenu(QMenu* menu, const std::string& folder, const std::function<void(QAction*)>& onClick);
// The language names of the Langs folder, in the order the file system lists them.
TStringList ListLanguages();
// The language names of the ".lng" files in folder; nothing when the folder is missing.
TStringList ListLanguageFiles(const std::string& folder);

}  // namespace ravelo
