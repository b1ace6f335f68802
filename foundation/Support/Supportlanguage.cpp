/*
 * Reads language files and serves their texts in two ways. Message lines, those starting with "*",
 * go into one shared hash table that Translate reads; form texts are looked up directly in the
 * list of lines the caller holds. Loading builds a new table aside and swaps it in whole, so
 * readers see either the old or the new one. A separate part matches a language name to a Qt
 * locale and keeps at most one Qt translator installed for it.
 */
#include "foundation/Support/Supportlanguage.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>
#include <cstdio>
#include <memory>
#include <mutex>
#include <unordered_map>

#include "foundation/AtomicFile.h"
#include "foundation/Exception.h"
#include "foundation/Support/Supportfiles.h"
#include "foundation/Support/Supportmsg.h"
#include "foundation/Support/Supportstring.h"
#include "foundation/SystemError.h"
#include "foundation/Windows1252.h"

namespace ravelo {
namespace {

// Message values by upper-cased key; the first line of a key is the one kept.
using MessageTable = std::unordered_map<std::string, std::string>;

// Guards the pointer only. A table is not changed once it is published, so lookups in it need no
// lock.
std::mutex gTableMutex;
std::shared_ptr<const MessageTable> gMessages;

std::shared_ptr<const MessageTable> CurrentTable() {
  // The caller gets its own share of the table, which keeps it alive through a lookup even when
  // another thread swaps it out.
  std::lock_guard lock(gTableMutex);
  return gMessages;
}

void SwapTable(std::shared_ptr<const MessageTable> table) {
  std::lock_guard lock(gTableMutex);
  gMessages = std::move(table);
}

}  // namespace

void LoadMessageLines(const TStringList& lines) {
  auto table = std::make_shared<MessageTable>();
  for (int i = 0; i < lines.Count(); ++i) {
    const std::string& line = lines[i];
    if (line.empty() || line[0] != '*') continue;
    const auto eq = line.find('=');
    if (eq == std::string::npos) continue;
    // The key leaves out the star and is stored in upper case: for "*Ok=Yes" the "=" is at 3, so
    // two characters from 1 give "OK" with the value "Yes". try_emplace leaves an earlier line of
    // the same key in place.
    table->try_emplace(UpperCase(std::string_view(line).substr(1, eq - 1)), line.substr(eq + 1));
  }
  SwapTable(std::move(table));
}

std::string Translate(std::string_view key, std::string_view defaultText) {
  const auto table = CurrentTable();
  // No table and an empty table both give the default here; only MessagesLoaded tells them apart.
  if (!table) return std::string(defaultText);
  const auto it = table->find(UpperCase(key));
  if (it == table->end() || it->second.empty()) return std::string(defaultText);
  return it->second;
}

std::string TranslateFormat(std::string_view key, std::string_view defaultText, const std::vector<std::string>& args) {
  return FormatArgs(Translate(key, defaultText), args);
}

TStringList ReadWindows1252Lines(const std::string& path) {
  TStringList lines;
  // Checked first so that a missing file gives no lines, while one that exists but cannot be read
  // throws.
  if (!FileExists(path)) return lines;
  std::string raw;
  if (!ReadWholeFile(path, raw)) ThrowFileError<Exception>("Cannot open file", path);
  // The cut is made on the raw bytes, so nothing behind the first NUL is decoded.
  if (const auto nul = raw.find('\0'); nul != std::string::npos) raw.resize(nul);
  const std::string text = DecodeTextFile(raw);
  std::size_t pos = 0;
  while (pos < text.size()) {
    const std::size_t end = text.find_first_of("\r\n", pos);
    if (end == std::string::npos) {
      lines.Add(text.substr(pos));
      break;
    }
    lines.Add(text.substr(pos, end - pos));
    // CR LF is skipped as one line end. "a\r\n\r\nb" gives "a", an empty line and "b", and a line
    // end at the very end of the text adds no further line.
    pos = end + (text[end] == '\r' && end + 1 < text.size() && text[end + 1] == '\n' ? 2 : 1);
  }
  return lines;
}

std::string LanguageValue(const TStringList& lines, std::string_view key) { return lines.Value(key); }

std::vector<std::string> SplitAtSectionSign(std::string_view value, bool trimLast) {
  std::vector<std::string> parts;
  std::size_t pos = 0;
  while (pos < value.size()) {
    const auto sep = value.find(kSectionSign, pos);
    if (sep == std::string_view::npos) {
      parts.emplace_back(value.substr(pos));
      break;
    }
    parts.emplace_back(value.substr(pos, sep - pos));
    // The separator is two bytes long once decoded, so the step is its size, not 1. Two in a row
    // give an empty part between them.
    pos = sep + kSectionSign.size();
  }
  if (trimLast && !parts.empty()) parts.back() = Trim(parts.back());
  return parts;
}

void LoadMessages(const std::string& path) {
  std::string file = path;
  if (!FileExists(file)) file = GetAppSubFolder("Langs") + "English.lng";
  if (!FileExists(file)) {
    // The empty table is in place before the box shows, so MessagesLoaded is already true while
    // the box is up.
    SwapTable(std::make_shared<const MessageTable>());
    ShowLanguageFileMissing();
    return;
  }
  // The file is read in full before the swap, so an exception from reading leaves the previous
  // table in use.
  LoadMessageLines(ReadWindows1252Lines(file));
}

void FreeMessages() { SwapTable(nullptr); }

bool MessagesLoaded() { return CurrentTable() != nullptr; }

void ShowLanguageFileMissing() { ShowErrorBox("Language file not found.\nUsing default language.", "Error!"); }

std::string GetTranslatedText(const TStringList& lines, std::string_view formName, std::string_view componentName,
                              std::string_view property, std::string_view defaultText) {
  const std::string key = std::string(formName) + "." + std::string(componentName) + "." + std::string(property);
  // Each call scans the lines from the front, without an index such as the message table has.
  std::string value = LanguageValue(lines, key);
  return value.empty() ? std::string(defaultText) : value;
}

std::string GetTranslatedCaption(const TStringList& lines, std::string_view formName, std::string_view componentName,
                                 std::string_view defaultText) {
  return GetTranslatedText(lines, formName, componentName, "Caption", defaultText);
}

std::string GetTranslatedHint(const TStringList& lines, std::string_view formName, std::string_view componentName,
                              std::string_view defaultText) {
  return GetTranslatedText(lines, formName, componentName, "Hint", defaultText);
}

std::string ResolveLanguageFile(const std::string& language) {
  const std::string folder = GetAppSubFolder("Langs");
  for (const std::string& path : {folder + language + ".lng", folder + "English.lng"})
    if (FileExists(path)) return path;
  return {};
}

QLocale LanguageLocale(const std::string& language) {
  // A language is named by its file, which a path may lead to.
  const QString name = QString::fromStdString(language.substr(language.find_last_of('/') + 1)).trimmed();
  if (name.isEmpty()) return QLocale::c();
  // Starts behind C, which is the answer when no language matches.
  for (int l = QLocale::C + 1; l <= QLocale::LastLanguage; ++l) {
    const auto candidate = static_cast<QLocale::Language>(l);
    if (name.compare(QLocale::languageToString(candidate), Qt::CaseInsensitive) == 0 ||
        name.compare(QLocale(candidate).nativeLanguageName(), Qt::CaseInsensitive) == 0)
      return QLocale(candidate);
  }
  return QLocale::c();
}

// The statics remember the last request and its result without a lock, so calls must not run at
// the same time on several threads.
bool InstallQtTranslations(const std::string& language) {
  static std::unique_ptr<QTranslator> installed;
  static QString installedFor = QStringLiteral("en");
  static std::string askedFor;
  static bool loaded = true;
  // Every dialog asks again when it is shown.
  if (language == askedFor) return loaded;
  askedFor = language;
  const QLocale locale = LanguageLocale(language);
  // Qt's texts are English without a translation.
  const QString wanted = locale.language() == QLocale::C ? QStringLiteral("en") : locale.name().section('_', 0, 0);
  // Two names of one language meet here: "Italiano" and then "Italian" both give "it", so the
  // translator in place stays and its earlier result is returned.
  if (wanted == installedFor) return loaded;
  // The old translator goes before the new one is loaded, so a failed load leaves Qt's English
  // texts and not those of the previous language.
  if (installed) QCoreApplication::removeTranslator(installed.get());
  installed.reset();
  installedFor = wanted;
  loaded = true;
  if (wanted == QLatin1String("en")) return true;
  auto translator = std::make_unique<QTranslator>();
  const QString folder = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
  if (!translator->load(locale, QStringLiteral("qt"), QStringLiteral("_"), folder)) {
    std::fprintf(stderr, "Qt translations for %s not found in %s\n", wanted.toUtf8().constData(),
                 folder.toUtf8().constData());
    // The failure is remembered, so asking again for the same language returns false without
    // another search or message.
    loaded = false;
    return false;
  }
  QCoreApplication::installTranslator(translator.get());
  // installTranslator takes no ownership; the static pointer keeps the translator alive while Qt
  // uses it.
  installed = std::move(translator);
  return true;
}

TStringList ListLanguages() { return ListLanguageFiles(GetAppSubFolder("Langs")); }

TStringList ListLanguageFiles(const std::string& folder) {
  // folder must end with "/": without it "Langs" would turn into the mask "Langs*.lng" in the
  // folder above.
  TStringList names = ListFiles(folder + "*.lng");
  for (int i = 0; i < names.Count(); ++i) names[i] = FileNameWithoutExt(names[i]);
  return names;
}

}  // namespace ravelo
