/*
 * Keeps a tiled panel control and the object's stored values in step: each setter updates its own
 * member, where there is one, and passes a converted value to panel_. Both constructors set the
 * default font and the tile look first, then read the keys, so what is read goes on top of those
 * defaults. SaveToStrings and LoadFromStrings use the same keys, and a saved section can be read
 * back.
 */
#include "designer/Oggettopannello.h"

#include "designer/Anglelabel.h"
#include "designer/Schemapaths.h"
#include "foundation/Support/Supportstring.h"

namespace ravelo {
namespace {

// Both reading paths and SaveToStrings loop over one table of these pairs, so a key cannot be read
// into one slot and saved from another.
struct TileKey {
  const char* key;
  TTileSlot slot;
};
// In the order the files write them.
constexpr TileKey kTileKeys[] = {{"PathT", tsTop},         {"PathB", tsBottom},        {"PathL", tsLeft},
                                 {"PathR", tsRight},       {"PathTL", tsTopLeft},      {"PathTR", tsTopRight},
                                 {"PathBL", tsBottomLeft}, {"PathBR", tsBottomRight}};

// The panel paints text in a font sized in pixels, the object keeps points.
TFont PanelFont(const TFont& font) { return {PixelFont(font), font.color}; }

}  // namespace

TOggettoPannello::TOggettoPannello(const TComponentFile& component) {
  UseDefaultFont();
  UseTileLook();
  ReadComponentCommonKeys(component);
  panel_->SetTransparent(IsTrueText(component.Read("Transparent", "(None)")));
  for (const TileKey& tile : kTileKeys) SetTile(tile.slot, component.Read(tile.key, ""));
  SetTileColor(component.ReadInteger("BackColor", "0"));
  // Text that is not a number gives 0, but a number outside 0 to kMaxObjectCoordinate, such as -1,
  // throws EConvertError and the object is not built.
  panel_->SetBorderSize(StrToIntDefInRange(component.Read("BorderSize", "0"), 0, 0, kMaxObjectCoordinate));
  PlaceNew(QSize(panel_->Width(), panel_->Height()));
  InitCapabilities(false, false, false, true);
}

TOggettoPannello::TOggettoPannello(const TStringList& section) {
  UseDefaultFont();
  UseTileLook();
  LoadFromStrings(section);
  InitCapabilities(false, false, false, true);
}

void TOggettoPannello::UseTileLook() {
  panel_->SetShadowSize(0);
  panel_->SetDrawHintBox(false);
  panel_->SetDrawTiles(true);
}

// Tiles and border share one colour, which is why SaveToStrings writes only the tile colour, as
// BackColor, and loading restores both from it.
void TOggettoPannello::SetTileColor(TColor color) {
  panel_->SetTileColor(color);
  panel_->SetBorderColor(color);
}

// The name is kept even when no file is found for it, so saving writes it back instead of losing
// it.
void TOggettoPannello::SetTile(TTileSlot slot, const std::string& stored) {
  tileNames_.at(slot) = StoredFileName(stored);
  // A name that finds no regular file in the tile folder leaves the tile empty.
  panel_->SetTilePath(slot, DataFolderFile(kTileFolder, tileNames_.at(slot)));
}

// font_ keeps the font in points; only the panel gets the pixel version, so the conversion is not
// applied twice.
void TOggettoPannello::SetFont(const TFont& font) {
  font_ = font;
  panel_->SetFont(PanelFont(font));
}

void TOggettoPannello::SetText(const TStringList& lines) {
  TOggetto::SetText(lines);
  panel_->SetLines(lines);
}

void TOggettoPannello::SaveToStrings(TStringList& lines) const {
  lines.Clear();
  SaveCommonKeys(lines);
  for (const TileKey& tile : kTileKeys) lines.Add(std::string(tile.key) + "=" + tileNames_.at(tile.slot));
  lines.Add("BackColor=" + std::to_string(panel_->TileColor()));
  lines.Add("BorderSize=" + std::to_string(panel_->BorderSize()));
  lines.Add(std::string("Transparent=") + BoolText(panel_->Transparent()));
  lines.Add("KindOf=Pannello");
}

void TOggettoPannello::LoadFromStrings(const TStringList& lines) {
  LoadCommonKeys(lines);
  for (const TileKey& tile : kTileKeys) SetTile(tile.slot, lines.Value(tile.key));
  SetTileColor(StrToIntDef(lines.Value("BackColor"), 0));
  panel_->SetBorderSize(StrToIntDefInRange(lines.Value("BorderSize"), 0, 0, kMaxObjectCoordinate));
  panel_->SetTransparent(IsTrueText(lines.Value("Transparent")));
}

}  // namespace ravelo
