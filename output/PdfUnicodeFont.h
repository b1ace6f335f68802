#pragma once

#include <QRawFont>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "output/PdfFonts.h"

// System fonts embedded in a PDF for the characters the standard fonts lack: each a Type0 font
// of two-byte glyph numbers (Identity-H) whose TrueType program holds only the glyphs the
// document shows, with the widths and the text of its glyphs so that readers copy the text.
namespace ravelo {

class TPdfUnicodeFont : public TPdfFont {
 public:
  // Measures with font; the font dictionary, named resourceName, is added to xref when the first
  // glyph is shown, and what depends on the glyphs shown waits for Complete.
  TPdfUnicodeFont(TPdfXref& xref, std::string registeredName, std::string resourceName, const QRawFont& font);
  int CharWidth(char32_t c) const override;
  std::vector<TPdfTextRun> Runs(std::string_view text) override;
  // The four hex digits of the glyph that writes c, which the embedded program will hold.
  std::string Code(char32_t c);
  // The same for a glyph of a shaped text, which writes text (a joined form writes its letter, a
  // ligature its letters); a glyph keeps the text it was first shown with.
  std::string GlyphCode(std::uint16_t index, const std::u32string& text);
  // The advance of a glyph in thousandths of the font size.
  int GlyphWidth(std::uint16_t index) const;
  // Whether the font was shown (Runs, Code): a font only measured has no objects in the document.
  bool Shown() const { return Dictionary() != nullptr; }
  // Adds the descendant font, its program and text map (the first time), and fills them with the
  // widths, outlines and text of the glyphs shown so far; does nothing while none was shown.
  void Complete();

 private:
  struct Glyph {
    std::uint16_t Index = 0;
    int Width = 0;
  };
  Glyph GlyphOf(char32_t c) const;
  void MakeDictionary();
  void MakeObjects();

  TPdfXref& xref_;
  QRawFont font_;
  std::string resourceName_;
  std::string baseFont_;
  // The glyphs shown, with the text each writes.
  std::map<std::uint16_t, std::u32string> shown_;
  TPdfDictionary* descendant_ = nullptr;
  TPdfDictionary* descriptor_ = nullptr;
  TPdfStream* program_ = nullptr;
  TPdfStream* toUnicode_ = nullptr;
};

// Whether text holds a character that is written right to left or shaped with its neighbours
// (joined letters, combining marks): such a text is laid out whole, as the screen shows it.
bool NeedsShaping(std::string_view text);

// A text laid out whole: its runs in visual order, and its width in thousandths of the font size.
struct TPdfShapedText {
  std::vector<TPdfTextRun> Runs;
  int Width = 0;
};

// The embedded fonts of one document, found by character among the system's fonts.
class TPdfFontFallbacks {
 public:
  // text laid out by the text engine in the look of standardFont: its glyphs shaped and in
  // visual order, in the embedded fonts that hold them; nullopt when a font it needs cannot be
  // embedded (no TrueType outlines) or there is no text engine.
  std::optional<TPdfShapedText> Shape(std::string_view standardFont, std::string_view text);
  explicit TPdfFontFallbacks(TPdfXref& xref) : xref_(xref) {}
  // The embedded font that writes c in the look of the standard font registered under
  // standardFont ("Times-Bold", ...); null when no system font has c.
  TPdfUnicodeFont* For(std::string_view standardFont, char32_t c);
  // A character that was written as "?" since no font has it.
  void NoteMissing(char32_t c) { missing_.insert(c); }
  const std::set<char32_t>& Missing() const { return missing_; }
  // Completes every font shown (before the document's last objects are written).
  void Complete();
  // The dictionaries of the fonts shown, which are written after the objects Complete adds.
  std::vector<const TPdfObject*> WrittenLast() const;

 private:
  TPdfUnicodeFont* FontFor(const QRawFont& raw);
  // The embedded font of a font the text engine chose; null when it has no TrueType outlines.
  TPdfUnicodeFont* EmbeddedFontOf(const QRawFont& raw);

  TPdfXref& xref_;
  std::vector<std::unique_ptr<TPdfUnicodeFont>> fonts_;
  std::map<std::pair<std::string, char32_t>, TPdfUnicodeFont*, std::less<>> byChar_;
  std::set<char32_t> missing_;
};

}  // namespace ravelo
