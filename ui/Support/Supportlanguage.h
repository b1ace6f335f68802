#pragma once

#include <functional>
#include <string>
#include <vector>

#include "foundation/StringList.h"

class QAction;
class QMenu;
class QWidget;

// The translation of forms from the language files: each component's texts are looked up as
// "<Form>.<Component>.<Property>" (foundation/Support/Supportlanguage holds the files and the
// message table).
namespace ravelo {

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

// Appends one item per "*.lng" file of the Langs folder (caption: the language name).
void BuildLanguageMenu(QMenu* menu, const std::function<void(QAction*)>& onClick);
void FillLanguageMenu(QMenu* menu, const std::string& folder, const std::function<void(QAction*)>& onClick);

}  // namespace ravelo
