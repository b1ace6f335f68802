#pragma once

#include <memory>
#include <vector>

#include "designer/Oggetto.h"
#include "designer/Textlabel.h"

namespace ravelo {

// The annotation object that shows lines of text in a label with the object's font, an
// optional transparent background, an alignment the user may be allowed to change, and
// optional word wrap.
class TOggettoTesto : public TOggetto {
 public:
  // From a component file: one line, the caption's text; initialTransparent holds until the
  // file's "Transparent" replaces it.
  TOggettoTesto(const TComponentFile& component, bool initialTransparent = false);
  explicit TOggettoTesto(const TStringList& section);

  std::string GetClassName() const override { return "TOggettoTesto"; }
  std::string KindOf() const override { return "Testo"; }
  void SetFont(const TFont& font) override;
  void SetAlignment(int alignment) override { label_->SetAlignment(alignment); }
  int GetAlignment() const override { return label_->Alignment(); }
  const TControlModel& GetControl() const override { return *label_; }
  void SaveToStrings(TStringList& lines) const override;
  void LoadFromStrings(const TStringList& lines) override;
  void SetText(const TStringList& lines) override;
  // With autosize the object takes the label's measured size; without, it only grows.
  void AfterTextEdit(bool autosize) override;
  // Font and styles; the alignment only where the object allows it.
  TTextEditorButtons PrepareTextEditor() const override { return {true, true, allowsAlign_}; }
  bool EditOnDoubleClick() const override { return true; }

  bool AllowsAlign() const { return allowsAlign_; }
  const TTextLabel& Label() const { return *label_; }

 protected:
  TControlModel& Body() override { return *label_; }

 private:
  // Transparent, AllowsAlign and Align (only when allowed) from a component file or section.
  template <class Read>
  void ReadTextKeys(Read read);

  std::unique_ptr<TTextLabel> label_ = std::make_unique<TTextLabel>();
  bool allowsAlign_ = false;
};

// The word of an alignment in files: "LEFT", "RIGHT", "CENTER"; any other alignment is "LEFT".
std::string AlignmentWord(int alignment);

}  // namespace ravelo
