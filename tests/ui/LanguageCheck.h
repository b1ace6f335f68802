#pragma once

#include <gtest/gtest.h>

#include <QString>
#include <QWidget>
#include <filesystem>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "foundation/StringList.h"
#include "foundation/Support/Supportlanguage.h"
#include "ui/Support/Supportlanguage.h"

// The language files the program ships, held against what the program shows: every one of them
// has a line for every text of every form and every message, so that no text stays in the
// language it was written in. The lines are listed wherever one is missing.
namespace ravelo::test {

// The lines of every language file in folder ("English" -> its lines), whatever files it holds.
inline std::map<std::string, TStringList> ShippedLanguages(const std::string& folder) {
  std::map<std::string, TStringList> files;
  for (const auto& entry : std::filesystem::directory_iterator(folder))
    if (entry.path().extension() == ".lng")
      files[entry.path().stem().string()] = ReadWindows1252Lines(entry.path().string());
  return files;
}

// Symbols, numbers and blanks stay as they are in every language.
inline bool HasLetter(const std::string& text) {
  for (const QChar c : QString::fromStdString(text))
    if (c.isLetter()) return true;
  return false;
}

// The component of a form-text key, "Form.Component.Property" -> "Component".
inline std::string ComponentOfKey(const std::string& key) {
  const auto first = key.find('.');
  return key.substr(first + 1, key.find('.', first + 1) - first - 1);
}

// The form texts a language file has to hold: every text the translation looks up that has
// letters in it, except those of components without a name (separators, parts of composite
// controls), of the parts Qt names "qt_..." inside its own controls, of the texts in notLanguage
// (no language: names, addresses, a status the form writes), and of the items the form makes
// at run time: those runTime names, and copies of other items, which are named
// "<prefix><original's name>" and carry the original's text.
inline std::vector<TFormText> TextsToTranslate(QWidget* form, const std::function<bool(const std::string&)>& runTime,
                                               const std::set<std::string>& notLanguage) {
  const std::vector<TFormText> all = ListFormTexts(form);
  std::map<std::string, std::set<std::string>> textsOf;
  for (const TFormText& t : all) textsOf[ComponentOfKey(t.key)].insert(t.text);
  const auto isCopy = [&textsOf](const std::string& component, const std::string& text) {
    for (const auto& [name, texts] : textsOf)
      if (name.size() < component.size() && !name.empty() && component.ends_with(name) && texts.contains(text))
        return true;
    return false;
  };
  std::vector<TFormText> wanted;
  for (const TFormText& t : all) {
    const std::string component = ComponentOfKey(t.key);
    if (component.empty() || component.starts_with("qt_") || runTime(component)) continue;
    if (!HasLetter(t.text) || notLanguage.contains(t.key) || isCopy(component, t.text)) continue;
    wanted.push_back(t);
  }
  return wanted;
}

// Expects a line for each text of form in every language file; false when the form has no
// text to translate.
inline bool ExpectFormTextsInEveryLanguage(QWidget* form, const std::map<std::string, TStringList>& languages,
                                           const std::function<bool(const std::string&)>& runTime,
                                           const std::set<std::string>& notLanguage = {}) {
  const std::vector<TFormText> texts = TextsToTranslate(form, runTime, notLanguage);
  for (const auto& [language, lines] : languages)
    for (const TFormText& t : texts)
      EXPECT_NE(LanguageValue(lines, t.key), "") << language << ": " << t.key << "=" << t.text;
  return !texts.empty();
}

// Expects a message line "*<key>" in every language file.
inline void ExpectMessageInEveryLanguage(const std::string& key, const std::map<std::string, TStringList>& languages) {
  for (const auto& [language, lines] : languages)
    EXPECT_NE(LanguageValue(lines, "*" + key), "") << language << ": *" << key;
}

}  // namespace ravelo::test
