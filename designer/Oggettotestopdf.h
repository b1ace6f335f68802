#pragma once

#include "designer/Oggettotesto.h"

namespace ravelo {

// The text object of PDF report templates: its font is Arial or Times New Roman, the two
// families the reports map to standard PDF fonts.
class TOggettoTestoPdf : public TOggettoTesto {
 public:
  TOggettoTestoPdf(const TComponentFile& component, bool initialTransparent = false);
  explicit TOggettoTestoPdf(const TStringList& section);

  std::string GetClassName() const override { return "TOggettoTestoPdf"; }
  std::string KindOf() const override { return "TestoPdf"; }
  std::vector<std::string> GetAvailableFonts() const override { return {"Arial", "Times New Roman"}; }
  // No font dialog: it would offer faces the reports cannot draw.
  TTextEditorButtons PrepareTextEditor() const override {
    TTextEditorButtons buttons = TOggettoTesto::PrepareTextEditor();
    buttons.Font = false;
    return buttons;
  }

 private:
  // Another face becomes Arial; size, colour and style stay the object's own.
  void RestrictFont();
};

}  // namespace ravelo
