#pragma once

#include <array>
#include <memory>

#include "designer/Oggetto.h"
#include "renderers/TilePanel.h"

namespace ravelo {

// The annotation object drawn by a tiled text panel: a box framed by up to eight tile
// pictures of the tile folder, with a colour, a border and lines of text with tag markup.
class TOggettoPannello : public TOggetto {
 public:
  explicit TOggettoPannello(const TComponentFile& component);
  explicit TOggettoPannello(const TStringList& section);

  std::string GetClassName() const override { return "TOggettoPannello"; }
  std::string KindOf() const override { return "Pannello"; }
  void SetFont(const TFont& font) override;
  const TControlModel& GetControl() const override { return *panel_; }
  void SaveToStrings(TStringList& lines) const override;
  void LoadFromStrings(const TStringList& lines) override;
  void SetText(const TStringList& lines) override;
  bool IsPanel() const override { return true; }
  bool EditOnDoubleClick() const override { return true; }

  const TTilePanel& Panel() const { return *panel_; }
  // The tile as stored: its file name in the tile folder.
  const std::string& TileName(TTileSlot slot) const { return tileNames_.at(slot); }

 private:
  TControlModel& Body() override { return *panel_; }
  void SetTile(TTileSlot slot, const std::string& stored);
  void SetTileColor(TColor color);
  // No shadow, no hint box, tiles drawn.
  void UseTileLook();

  std::unique_ptr<TTilePanel> panel_ = std::make_unique<TTilePanel>();
  std::array<std::string, 8> tileNames_;
};

}  // namespace ravelo
