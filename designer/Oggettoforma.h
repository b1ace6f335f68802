#pragma once

#include <memory>

#include "designer/Oggetto.h"
#include "renderers/Gpshape.h"

namespace ravelo {

// The annotation object drawn by a many-shape: rectangles, ellipses, stars, polygons and
// triangles with an outline, a surface, a pattern and two colours; the picture surface tiles
// a picture of the Palette folder.
class TOggettoForma : public TOggetto {
 public:
  explicit TOggettoForma(const TComponentFile& component);
  explicit TOggettoForma(const TStringList& section);

  std::string GetClassName() const override { return "TOggettoForma"; }
  std::string KindOf() const override { return "Forma"; }
  // Fresh values: changing them changes nothing until SetPen or SetBrush.
  std::optional<TPen> GetPen() const override;
  std::optional<TBrush> GetBrush() const override;
  const TFont* GetFont() const override { return nullptr; }
  void SetPen(const TPen& pen) override;
  void SetBrush(const TBrush& brush) override;
  void SetFont(const TFont&) override {}
  void Rotate(int angle) override;
  const TControlModel& GetControl() const override { return *shape_; }
  void SaveToStrings(TStringList& lines) const override;
  void LoadFromStrings(const TStringList& lines) override;

  const TManyShape& Shape() const { return *shape_; }
  // The fill picture as stored: a file name of the Palette folder, or a path that ends in one.
  const std::string& ImagePath() const { return imagePath_; }

 private:
  TControlModel& Body() override { return *shape_; }
  void UseImage(std::string stored);

  std::unique_ptr<TManyShape> shape_ = std::make_unique<TManyShape>();
  std::string imagePath_;
};

}  // namespace ravelo
