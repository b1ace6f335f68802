/*
 * Puts translated texts on the components of a form, or lists the texts they hold now. Both jobs
 * share one walk: VisitFormTexts goes over the form and its descendants, RuleFor picks the
 * treatment by class, and VisitComponentTexts hands the visitor a key, the current text and a
 * setter for each text. ApplyTranslation uses the key and the setter, ListFormTexts the key and
 * the current text, so the listed keys are the ones looked up. TranslateForm adds Qt's own texts
 * and the message table to this, and the last two functions fill a menu with the languages found.
 */
#include "ui/Support/Supportlanguage.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QStackedWidget>
#include <QTabWidget>
#include <QToolButton>
#include <QTreeWidget>

#include "controls/FlatPanel.h"
#include "controls/HintBox.h"
#include "controls/PngButton.h"
#include "foundation/Support/Supportfiles.h"
#include "foundation/Support/Supportlanguage.h"
#include "ui/Support/Supportform.h"

namespace ravelo {
namespace {

QString Q(const std::string& s) { return QString::fromStdString(s); }

std::string S(const QString& s) { return s.toStdString(); }

// What the translation sets on an object of a given kind.
enum class Rule { None, CaptionHint, Label, Lines, Items, Columns, TabPage };

// Compares meta-objects, so a subclass with its own Q_OBJECT does not match, whereas inherits()
// would accept it. A subclass without Q_OBJECT shares its base's meta-object and does match.
bool IsExactly(const QObject* o, const QMetaObject& meta) { return o->metaObject() == &meta; }

// The first test that holds wins, so the order matters: a tree view used as a tab page gets
// Columns, not TabPage, and a plain flat panel used as a page gets CaptionHint. The "caption" test
// comes last and catches classes that no earlier test names.
Rule RuleFor(QObject* o) {
  if (IsExactly(o, QAction::staticMetaObject) || IsExactly(o, TMenuItem::staticMetaObject) || IsExactly(o, QPushButton::staticMetaObject) ||
      IsExactly(o, QToolButton::staticMetaObject) || IsExactly(o, QCheckBox::staticMetaObject) ||
      IsExactly(o, QGroupBox::staticMetaObject) || IsExactly(o, QMenu::staticMetaObject) ||
      IsExactly(o, TPNGButton::staticMetaObject) || IsExactly(o, TFlatPanel::staticMetaObject))
    return Rule::CaptionHint;
  if (IsExactly(o, QLabel::staticMetaObject)) return Rule::Label;
  if (IsExactly(o, THintBox::staticMetaObject)) return Rule::Lines;
  if (IsExactly(o, QComboBox::staticMetaObject)) return Rule::Items;
  if (o->inherits("QLineEdit")) return Rule::CaptionHint;
  if (o->inherits("QTreeWidget")) return Rule::Columns;
  // QTabWidget keeps its pages in an inner QStackedWidget, so a page's grandparent is the tab
  // widget. A widget without a parent fails the first cast, which stops the chain before the
  // grandparent is read.
  if (auto* w = qobject_cast<QWidget*>(o); w && qobject_cast<QStackedWidget*>(w->parentWidget()) &&
                                           qobject_cast<QTabWidget*>(w->parentWidget()->parentWidget()))
    return Rule::TabPage;
  if (o->metaObject()->indexOfProperty("caption") >= 0) return Rule::CaptionHint;
  return Rule::None;
}

// "caption" is tried first, so a class that has it beside "text" or "title" is translated through
// "caption". For a line edit without it the result is "text", the content of the field.
const char* CaptionProperty(const QObject* o) {
  if (o->metaObject()->indexOfProperty("caption") >= 0) return "caption";
  if (o->inherits("QGroupBox") || o->inherits("QMenu")) return "title";
  return "text";
}

QStringList ToQStringList(const std::vector<std::string>& parts) {
  QStringList list;
  for (const auto& p : parts) list << Q(p);
  return list;
}

QString Joined(const QStringList& entries) { return entries.join('\n'); }

// What the translation does with one text of a component: the text it holds now, and how a
// non-empty value of its line is put in.
using TextSetter = std::function<void(const std::string& value)>;
using TextVisitor = std::function<void(const std::string& key, const QString& current, const TextSetter& set)>;

// The tool tip o holds. An action without one of its own answers with its text, which is no
// hint of its own.
QString OwnHint(QObject* o) {
  // Qt derives a missing tool tip from the action's text, without the "&" of the mnemonic: "&Open"
  // answers "Open". A temporary action with the same text gives that derived form to compare with.
  // A tip set explicitly to the same words therefore counts as none.
  const QString hint = o->property("toolTip").toString();
  if (const auto* action = qobject_cast<QAction*>(o); action && hint == QAction(action->text()).toolTip()) return {};
  return hint;
}

// The setter holds a bare pointer to o, so it must be used while o lives. The visitors here call
// it during the visit or drop it.
void VisitHint(QObject* o, const std::string& prefix, const TextVisitor& visit) {
  visit(prefix + ".Hint", OwnHint(o), [o](const std::string& v) { o->setProperty("toolTip", Q(v)); });
}

// Calls visit for every text of o the translation looks up, in the order it sets them;
// prefix is "<FormName>.<ComponentName>".
void VisitComponentTexts(QObject* o, const std::string& prefix, const TextVisitor& visit) {
  switch (RuleFor(o)) {
    case Rule::None: return;
    case Rule::CaptionHint: {
      const char* property = CaptionProperty(o);
      visit(prefix + ".Caption", o->property(property).toString(),
            [o, property](const std::string& v) { o->setProperty(property, Q(v)); });
      VisitHint(o, prefix, visit);
      return;
    }
    case Rule::Label: {
      auto* label = static_cast<QLabel*>(o);
      VisitHint(o, prefix, visit);
      // The value is one line of the file; its parts between section signs become the lines of the
      // label, so two parts give two lines of text.
      visit(prefix + ".Caption", label->text(),
            [label](const std::string& v) { label->setText(Joined(ToQStringList(SplitAtSectionSign(v, false)))); });
      return;
    }
    case Rule::Lines: {
      auto* box = static_cast<THintBox*>(o);
      VisitHint(o, prefix, visit);
      visit(prefix + ".Lines", Joined(box->Lines()),
            [box](const std::string& v) { box->SetLines(ToQStringList(SplitAtSectionSign(v, true))); });
      return;
    }
    case Rule::Items: {
      auto* combo = static_cast<QComboBox*>(o);
      VisitHint(o, prefix, visit);
      QStringList items;
      for (int i = 0; i < combo->count(); ++i) items << combo->itemText(i);
      // The list is rebuilt from the texts alone: the earlier choice and any item data are not
      // carried over, and the combo's change signals can fire meanwhile.
      visit(prefix + ".Items", Joined(items), [combo](const std::string& v) {
        combo->clear();
        combo->addItems(ToQStringList(SplitAtSectionSign(v, false)));
      });
      return;
    }
    case Rule::Columns: {
      // Columns are keyed by position, counted from 0: a tree "Tree" with two columns in "Form"
      // looks up "Form.Tree.Col_0.Caption" and "Form.Tree.Col_1.Caption". No hint is visited for
      // the tree.
      QTreeWidgetItem* header = static_cast<QTreeWidget*>(o)->headerItem();
      for (int i = 0; i < header->columnCount(); ++i)
        visit(prefix + ".Col_" + std::to_string(i) + ".Caption", header->text(i),
              [header, i](const std::string& v) { header->setText(i, Q(v)); });
      return;
    }
    case Rule::TabPage: {
      auto* page = static_cast<QWidget*>(o);
      auto* tabs = static_cast<QTabWidget*>(page->parentWidget()->parentWidget());
      // Caption and tip belong to the tab, not to the page, hence the index. The setters keep this
      // index, so they hold good only until tabs are moved or removed.
      const int i = tabs->indexOf(page);
      visit(prefix + ".Caption", tabs->tabText(i), [tabs, i](const std::string& v) { tabs->setTabText(i, Q(v)); });
      visit(prefix + ".Hint", tabs->tabToolTip(i), [tabs, i](const std::string& v) { tabs->setTabToolTip(i, Q(v)); });
      return;
    }
  }
}

// The form's own title and tool tip, then the texts of every object in it.
void VisitFormTexts(QWidget* form, const TextVisitor& visit) {
  const std::string formName = S(form->objectName());
  // Only a top-level form has its title visited, under the doubled name, as in
  // "Main.Main.Caption". A form embedded in another widget skips this, but its contents are still
  // visited.
  if (form->isWindow()) {
    const std::string prefix = formName + "." + formName;
    visit(prefix + ".Caption", form->windowTitle(), [form](const std::string& v) { form->setWindowTitle(Q(v)); });
    VisitHint(form, prefix, visit);
  }
  // The search is recursive and its result is a fixed list of pointers, so a visitor must not
  // delete objects of the form. An object without a name yields a key such as "Main..Caption".
  for (QObject* o : form->findChildren<QObject*>()) VisitComponentTexts(o, formName + "." + S(o->objectName()), visit);
}

}  // namespace

void ApplyTranslation(QWidget* form, const TStringList& lines) {
  VisitFormTexts(form, [&lines](const std::string& key, const QString&, const TextSetter& set) {
    // An empty value leaves the component's text as it is, so a line cannot blank a text.
    if (const std::string value = LanguageValue(lines, key); !value.empty()) set(value);
  });
}

std::vector<TFormText> ListFormTexts(QWidget* form) {
  std::vector<TFormText> texts;
  VisitFormTexts(form, [&texts](const std::string& key, const QString& current, const TextSetter&) {
    texts.push_back({key, S(current)});
  });
  return texts;
}

// Translates the form only; unlike TranslateForm it leaves the message table and Qt's texts alone.
bool TranslateFormFromFile(QWidget* form, const std::string& path) {
  if (!FileExists(path)) {
    ShowLanguageFileMissing();
    return false;
  }
  ApplyTranslation(form, ReadWindows1252Lines(path));
  return true;
}

void TranslateForm(QWidget* form, const std::string& language) {
  // Runs before the file is looked for, so Qt's texts are switched even when no language file is
  // found.
  InstallQtTranslations(language);
  const std::string path = ResolveLanguageFile(language);
  if (path.empty()) {
    // Hands the message table an empty list instead of leaving it with the lines of the language
    // loaded before. The form keeps its present texts.
    LoadMessageLines(TStringList());
    ShowLanguageFileMissing();
    return;
  }
  // One read of the file serves both the messages and the form.
  const TStringList lines = ReadWindows1252Lines(path);
  LoadMessageLines(lines);
  ApplyTranslation(form, lines);
}

void BuildLanguageMenu(QMenu* menu, const std::function<void(QAction*)>& onClick) {
  FillLanguageMenu(menu, GetAppSubFolder("Langs"), onClick);
}

// Adds behind whatever the menu already holds and clears nothing, so a second call on the same
// menu repeats the languages. An empty onClick gives items without a handler.
void FillLanguageMenu(QMenu* menu, const std::string& folder, const std::function<void(QAction*)>& onClick) {
  const TStringList names = ListLanguageFiles(folder);
  for (int i = 0; i < names.Count(); ++i) {
    auto* item = new QAction(Q(names[i]), menu);
    menu->addAction(item);
    // The handler is copied into the connection, so the caller's function may go out of scope.
    // With item as the context object, the connection ends when the menu deletes the item.
    if (onClick) QObject::connect(item, &QAction::triggered, item, [item, onClick] { onClick(item); });
  }
}

}  // namespace ravelo
