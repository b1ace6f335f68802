#pragma once

#include <memory>

#include "foundation/StringList.h"
#include "renderers/Canvas.h"
#include "ui/Parentedmodalform.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QPlainTextEdit;
class QPushButton;
class QToolButton;

namespace ravelo {

class TOggetto;
struct TTextEditorButtons;

// The values a text edit starts from and gives back: lines, font with its colour, alignment
// (0 left, 1 right, 2 centre) and the automatic-size choice.
struct TEditedText {
  TStringList Lines;
  TFont Font;
  int Alignment = 0;
  bool AutoSize = false;
};

// The dialog that edits a text object's lines, font and alignment with a live preview. Each
// edit makes a new dialog, which frees itself when it closes.
class TFormModificaTesto : public TModalForm {
  Q_OBJECT

 public:
  explicit TFormModificaTesto(QWidget* owner = nullptr);

  // The edited text, or null when the user cancels; the font names offered are the object's.
  std::unique_ptr<TEditedText> Execute(const TOggetto& object, const TEditedText& input);
  // The object may switch off the style and alignment buttons before Execute.
  void EnableStyleButtons(bool font, bool styles, bool alignment);
  void EnableStyleButtons(const TTextEditorButtons& buttons);

  QPlainTextEdit* EditTesto = nullptr;
  QComboBox* EditFontName = nullptr;
  QComboBox* EditFontSize = nullptr;
  QToolButton *BtnFont = nullptr, *BtnGrassetto = nullptr, *BtnCorsivo = nullptr, *BtnSottolineato = nullptr;
  QToolButton *BtnSinistra = nullptr, *BtnCentro = nullptr, *BtnDestra = nullptr;
  QPushButton* EditFontColor = nullptr;
  QCheckBox* ChkAutoSize = nullptr;
  QLabel* Anteprima = nullptr;
  QPushButton *BtnConferma = nullptr, *BtnAnnulla = nullptr;

  // The preview's font and alignment.
  const TFont& PreviewFont() const { return font_; }
  int PreviewAlignment() const { return alignment_; }

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  void ShowFontState();
  void ApplyPreview();
  void SetStyle(QFont::Weight weight);
  void BtnConfermaClick();

  TFont font_;
  int alignment_ = 0;
  int inputAlignment_ = 0;
  std::unique_ptr<TEditedText> result_;
};

// The dialog that edits a panel object's markup lines and font, with toolbar buttons that wrap
// the selection in tags and a panel showing the result as the object draws it.
class TFormModificaTestoPannello : public TModalForm {
  Q_OBJECT

 public:
  explicit TFormModificaTestoPannello(QWidget* owner = nullptr);

  // The edited lines and font (alignment left, automatic size off), or null when cancelled.
  std::unique_ptr<TEditedText> Execute(const TEditedText& input);
  // Replaces the selection by open + selection + close; the caret ends after the insertion.
  void WrapSelection(const QString& open, const QString& close);

  QPlainTextEdit* EditTesto = nullptr;
  QToolButton *BtnFont = nullptr, *BtnGrassetto = nullptr, *BtnCorsivo = nullptr, *BtnSottolineato = nullptr;
  QToolButton *BtnSinistra = nullptr, *BtnCentro = nullptr, *BtnDestra = nullptr;
  QPushButton *BtnConferma = nullptr, *BtnAnnulla = nullptr;
  class TRendererWidget* Anteprima = nullptr;

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  TFont font_;
  std::unique_ptr<TEditedText> result_;
};

// The lines of a memo's text and back.
TStringList LinesOfText(const QString& text);
QString TextOfLines(const TStringList& lines);

}  // namespace ravelo
