#pragma once

#include <memory>
#include <string>

#include "foundation/StringList.h"
#include "ui/Parentedmodalform.h"

class QPushButton;
class QToolButton;

namespace ravelo {

class TCheckListBox;
class THintBox;

// The confirmation list: the user ticks items of a list.
class TFormConfermaLista : public TModalForm {
  Q_OBJECT

 public:
  explicit TFormConfermaLista(QWidget* owner = nullptr);

  // The language the dialog is translated into when shown; empty: none.
  std::string Language;

  // The ticked items in list order, each carrying a TOggettoIntero with its position in
  // items (so the caller reaches the item's own object); null when not confirmed. With
  // singleChoice an item cannot be unticked by clicking it.
  std::unique_ptr<TStringList> ShowList(const std::string& caption, const std::string& hint, const TStringList& items,
                                        bool checkAll, bool singleChoice, int width, int height, int hintHeight);

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  void SetAll(bool invert);

  QWidget* pnlHint_;
  THintBox* hintBox_;
  TCheckListBox* lista_;
  QToolButton* btnSelezionaTutti_;
  QToolButton* btnInvertiSelezione_;
  QPushButton* btnConferma_;
  QPushButton* btnAnnulla_;
  bool singleChoice_ = false;
};

// A new confirmation list, or null after a reported creation error.
TFormConfermaLista* CreateConfirmList();

}  // namespace ravelo
