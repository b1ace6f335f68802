#pragma once

#include <memory>

#include "designer/Oggetto.h"
#include "renderers/pimShape.h"

namespace ravelo {

// The annotation object drawn by a vector shape of the user kind: polygons and polylines
// read from a section of a user-vector library in the Palette folder, with a pen and a brush.
class TOggettoVettoriale : public TOggetto {
 public:
  // From a palette component file: a user-kind shape of the control's default size at (0, 0).
  explicit TOggettoVettoriale(const TComponentFile& component);
  // From a schema section.
  explicit TOggettoVettoriale(const TStringList& section);

  std::string GetClassName() const override { return "TOggettoVettoriale"; }
  std::string KindOf() const override { return "Vettoriale"; }
  std::optional<TPen> GetPen() const override { return shape_->Pen(); }
  std::optional<TBrush> GetBrush() const override { return shape_->Brush(); }
  const TFont* GetFont() const override { return nullptr; }
  void SetPen(const TPen& pen) override;
  void SetBrush(const TBrush& brush) override;
  void SetFont(const TFont&) override {}
  // A quarter turn swaps width and height; a half turn keeps them.
  void Rotate(int angle) override;
  const TControlModel& GetControl() const override { return *shape_; }
  void SaveToStrings(TStringList& lines) const override;
  void LoadFromStrings(const TStringList& lines) override;

  const TpimShape& Shape() const { return *shape_; }
  const std::string& Library() const { return library_; }
  const std::string& Section() const { return section_; }

 private:
  TControlModel& Body() override { return *shape_; }
  // Remembers the library and section and gives the shape their vectors.
  void UseVectors(std::string library, std::string section);

  std::unique_ptr<TpimShape> shape_ = std::make_unique<TpimShape>();
  std::string library_;
  std::string section_;
};

// Turns that swap width and height: 90 and 270 degrees, in either direction.
bool IsQuarterTurn(int angle);
// The widest pen of the files: a wider one refuses its section.
inline constexpr int kMaxPenWidth = 1000;
// The pen of stored colour, style and width; styles out of range leave the default.
TPen StoredPen(int color, int style, int width);
TBrush StoredBrush(int color, int style);

}  // namespace ravelo
