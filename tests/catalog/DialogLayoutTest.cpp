// Every dialog of the program, opened as the user sees it: no control lies outside the part of
// its parent that shows, no text is cut, and no dialog is larger than a 1280 x 800 screen.

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QRadioButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTreeWidget>
#include <filesystem>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "catalog/Aboutbox.h"
#include "catalog/Ricercachiave.h"
#include "catalog/Visualprogress.h"
#include "controls/HintBox.h"
#include "foundation/Configurazione.h"
#include "foundation/Support/Supportfiles.h"
#include "foundation/Support/Supportlanguage.h"
#include "imaging/Amounteffetto.h"
#include "imaging/Amountrotazione.h"
#include "imaging/Brushform.h"
#include "imaging/Fractureform.h"
#include "imaging/Maschereform.h"
#include "tests/catalog/CatalogFixture.h"
#include "tests/ui/BoxRecorder.h"
#include "tests/ui/ModalDriver.h"
#include "ui/ConfermaLista.h"
#include "ui/Dimensioni.h"
#include "ui/Exceptmessage.h"
#include "ui/Impostazioni.h"
#include "ui/StandardPrompt.h"
#include "ui/Suggerimenti.h"
#include "ui/Support/LogViewer.h"

namespace ravelo {
namespace {

namespace fs = std::filesystem;

std::string Describe(const QWidget* w) {
  std::ostringstream out;
  out << w->metaObject()->className() << " '" << w->objectName().toStdString() << "' " << w->x() << "," << w->y()
      << " " << w->width() << "x" << w->height();
  return out.str();
}

// Whether the text of a control fits the control, by the control's own measure.
bool TextFits(const QWidget* w) {
  if (const auto* tree = qobject_cast<const QTreeWidget*>(w)) {
    for (int i = 0; i < tree->topLevelItemCount(); ++i) {
      const QTreeWidgetItem* item = tree->topLevelItem(i);
      if (tree->visualItemRect(item).left() + tree->fontMetrics().horizontalAdvance(item->text(0)) + 6 >
          tree->viewport()->width())
        return false;
    }
    return true;
  }
  if (const auto* hint = qobject_cast<const THintBox*>(w)) return hint->height() >= hint->heightForWidth(hint->width());
  if (const auto* label = qobject_cast<const QLabel*>(w)) {
    if (label->text().isEmpty()) return true;
    if (label->wordWrap()) return label->height() >= label->heightForWidth(label->width());
    return label->width() >= label->minimumSizeHint().width() && label->height() >= label->minimumSizeHint().height();
  }
  if (qobject_cast<const QCheckBox*>(w) || qobject_cast<const QRadioButton*>(w))
    return w->width() >= w->minimumSizeHint().width();
  if (const auto* button = qobject_cast<const QAbstractButton*>(w)) {
    const QString text = QString(button->text()).remove('&');
    return text.isEmpty() || button->fontMetrics().horizontalAdvance(text) <= button->width();
  }
  return true;
}

// The faults of one open dialog: controls outside the visible part of their parent, texts
// that do not fit, a size beyond the screen. A page inside a scroll area may scroll down, never
// sideways.
std::vector<std::string> LayoutFaults(QWidget* dialog) {
  std::vector<std::string> faults;
  if (dialog->width() > 1280 || dialog->height() > 800) faults.push_back("dialog larger than the screen");
  for (QWidget* w : dialog->findChildren<QWidget*>()) {
    if (!w->isVisibleTo(dialog) || w->isWindow()) continue;
    const QWidget* parent = w->parentWidget();
    const auto* scroll = parent ? qobject_cast<const QScrollArea*>(parent->parentWidget()) : nullptr;
    if (scroll && scroll->widget() == w) {
      if (w->width() > parent->width() || scroll->horizontalScrollBar()->isVisible())
        faults.push_back("scrolls sideways: " + Describe(w));
      continue;
    }
    if (!parent->rect().contains(w->geometry())) faults.push_back("outside its parent: " + Describe(w));
    if (!TextFits(w)) faults.push_back("text cut: " + Describe(w));
  }
  return faults;
}

using Check = std::function<void(QWidget*)>;
using Opener = std::function<void(const Check&)>;

// Shows the dialog, checks it and frees it.
void Shown(QWidget* dialog, const Check& check) {
  dialog->show();
  QApplication::processEvents();
  check(dialog);
  delete dialog;
}

template <typename Form>
Opener Shown() {
  return [](const Check& check) { Shown(new Form, check); };
}

class DialogLayout : public test::CatalogFixture {
 protected:
  test::BoxRecorder boxes_;
};

// Each entry opens its dialog, hands every state worth a look (each page of the settings) to
// check, and closes it.
TEST_F(DialogLayout, EveryControlIsInsideItsParent) {
  const std::pair<const char*, Opener> dialogs[] = {
      {"settings",
       [](const Check& check) {
         TConfigurazione config(UserDataDir() + "Config/", "Morvanta/Ravelo", TConfigurazione::kModeIni,
                                UserDataDir() + "Support.dat",
                                std::string(RAVELO_SOURCE_DIR) + "/data/Config/Settings.tpl");
         test::WhenModal([&](QWidget* form) {
           auto* tree = test::Child<QTreeWidget>(form, "AlberoImpostazioni");
           for (int i = 0; i < tree->topLevelItemCount(); ++i) {
             tree->setCurrentItem(tree->topLevelItem(i));
             for (int pass = 0; pass < 3; ++pass) QApplication::processEvents();  // layouts reach the window
             check(form);
           }
           static_cast<QDialog*>(form)->reject();
         });
         CreateSettingsDialog()->ShowSettings(&config, "");
       }},
      {"key search",
       [&](const Check& check) { Shown(new TFormRicercaChiave(*DC->TblExtra, nullptr), check); }},
      {"about box", Shown<TFormAboutBox>()},
      {"progress", Shown<TFormVisualProgress>()},
      {"confirm list", Shown<TFormConfermaLista>()},
      {"resize", Shown<TFormDimensioni>()},
      {"exception", Shown<TFormExceptMessage>()},
      {"prompt", Shown<TFormStandardPrompt>()},
      {"hints", Shown<TFormSuggerimenti>()},
      {"log viewer", Shown<TFormLogViewer>()},
      {"effect amount", Shown<TFormAmountEffetto>()},
      {"rotation", Shown<TFormAmountRotazione>()},
      {"brush", Shown<TFormBrush>()},
      {"torn edges", Shown<TFormFracture>()},
      {"masks", Shown<TFormMaschere>()},
  };
  // The shipped languages beside the test program, under names of their own.
  for (const std::string language : {"Italiano", "English"}) {
    const std::string file = GetAppSubFolder("Langs") + "Shipped" + language + ".lng";
    fs::copy_file(std::string(RAVELO_SOURCE_DIR) + "/data/Langs/" + language + ".lng", file,
                  fs::copy_options::overwrite_existing);
    ProgramSettings.Lingua = "Shipped" + language;
    LoadMessages(file);
    for (const auto& [name, open] : dialogs)
      open([&, name = name](QWidget* dialog) {
        for (const std::string& fault : LayoutFaults(dialog)) ADD_FAILURE() << language << ", " << name << ": " << fault;
      });
    fs::remove(file);
  }
}

}  // namespace
}  // namespace ravelo
