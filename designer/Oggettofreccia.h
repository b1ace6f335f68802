#pragma once

#include <QRect>

#include <memory>

#include "designer/Oggetto.h"
#include "renderers/EditableLines.h"

namespace ravelo {

// The annotation object drawn by an editable line: a straight or elbowed line across its box
// with optional heads at both ends. It also connects two objects of a designer.
class TOggettoFreccia : public TOggetto {
 public:
  explicit TOggettoFreccia(const TComponentFile& component);
  explicit TOggettoFreccia(const TStringList& section);

  std::string GetClassName() const override { return "TOggettoFreccia"; }
  std::string KindOf() const override { return "Linea"; }
  std::optional<TPen> GetPen() const override { return line_->Pen(); }
  const TFont* GetFont() const override { return nullptr; }
  void SetPen(const TPen& pen) override { line_->SetPen(pen); }
  void SetFont(const TFont&) override {}
  // A quarter turn moves the direction to its partner and swaps width and height; a half
  // turn keeps size and direction and swaps the heads.
  void Rotate(int angle) override;
  void FlipVertical() override;
  void FlipHorizontal() override;
  const TControlModel& GetControl() const override { return *line_; }
  void SaveToStrings(TStringList& lines) const override;
  void LoadFromStrings(const TStringList& lines) override;

  const TEditableLine& Line() const { return *line_; }
  void SetDirection(TEditableLineDirection direction) { line_->SetDirection(direction); }
  // The objects the line connects; not owned, not stored.
  void SetConnectedObjects(const TOggetto* first, const TOggetto* second);
  // Lays the line from the first object down or up to the second when the second lies to its
  // right: from the first's bottom middle to the second's left side, or from the first's top
  // middle up to the second's left middle. Where that course would run backwards (the two side
  // by side, overlapping, or the second to the left) the line joins the middles of the sides
  // they turn to each other, or their centres when they overlap. False, and nothing changes,
  // when one is missing.
  bool ConnectObjects();

 private:
  void JoinFacingSides(const QRect& a, const QRect& b);
  void LayLine(TEditableLineDirection direction, const QRect& box);
  TControlModel& Body() override { return *line_; }
  // The step courses reflected: the elbow moves to the other side and the heads change ends.
  void ReflectStep();
  void SwapHeads();

  std::unique_ptr<TEditableLine> line_ = std::make_unique<TEditableLine>();
  const TOggetto* first_ = nullptr;
  const TOggetto* second_ = nullptr;
};

}  // namespace ravelo
