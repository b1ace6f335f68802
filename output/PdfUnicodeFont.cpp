/*
 * Writes characters the standard fonts lack with system fonts embedded as two-byte Type0 fonts. A
 * single character goes through For, a text that needs shaping through Shape; both reach FontFor,
 * so a face is embedded once. Showing a glyph passes through GlyphCode, which makes the font
 * dictionary on first use and records the glyph in shown_. Complete turns shown_ into widths,
 * outlines and a text map, so it has to run after the last text is drawn and before the
 * dictionaries from WrittenLast are written.
 */
#include "output/PdfUnicodeFont.h"

#include <QFont>
#include <QFontDatabase>
#include <QGlyphRun>
#include <QGuiApplication>
#include <QTextLayout>
#include <algorithm>
#include <cmath>

#include "foundation/Windows1252.h"
#include "output/TrueTypeSubset.h"

namespace ravelo {
namespace {

// A bfchar block of a text map holds at most this many glyphs.
constexpr std::size_t kGlyphsPerBlock = 100;

std::string Hex4(unsigned value) {
  std::string out;
  AppendHex(out, value, 4);
  return out;
}

// The UTF-16 of c in hex digits, as a text map writes it.
std::string Utf16Hex(char32_t c) {
  if (c < 0x10000) return Hex4(c);
  // Characters beyond the basic plane become a surrogate pair: U+1F600 leaves v = 0xF600, whose
  // upper bits 0x3D give D83D and lower ten bits 0x200 give DE00, so the map holds D83DDE00.
  const char32_t v = c - 0x10000;
  return Hex4(0xD800 + (v >> 10)) + Hex4(0xDC00 + (v & 0x3FF));
}

std::string ToUnicodeMap(const std::map<std::uint16_t, std::u32string>& shown) {
  std::string map =
      "/CIDInit /ProcSet findresource begin\n12 dict begin\nbegincmap\n"
      "/CIDSystemInfo << /Registry (Adobe) /Ordering (UCS) /Supplement 0 >> def\n"
      "/CMapName /Adobe-Identity-UCS def\n/CMapType 2 def\n"
      "1 begincodespacerange\n<0000> <FFFF>\nendcodespacerange\n";
  auto it = shown.begin();
  while (it != shown.end()) {
    const std::size_t count =
        std::min<std::size_t>(kGlyphsPerBlock, static_cast<std::size_t>(std::distance(it, shown.end())));
    map += std::to_string(count) + " beginbfchar\n";
    for (std::size_t i = 0; i < count; ++i, ++it) {
      map += "<" + Hex4(it->first) + "> <";
      for (const char32_t c : it->second) map += Utf16Hex(c);
      map += ">\n";
    }
    map += "endbfchar\n";
  }
  return map + "endcmap\nCMapName currentdict /CMap defineresource pop\nend\nend\n";
}

// The look of a standard font in the system's fonts.
QFont LookOf(std::string_view standardFont) {
  // "Times-Bold" gives a bold Serif; a name starting with neither Times nor FixedWidth gets Sans
  // Serif. The families are generic, so the style hint guides Qt's substitution.
  const bool times = standardFont.starts_with("Times"), fixed = standardFont.starts_with("FixedWidth");
  QFont font(times ? QStringLiteral("Serif") : fixed ? QStringLiteral("Monospace") : QStringLiteral("Sans Serif"));
  font.setStyleHint(times ? QFont::Serif : fixed ? QFont::Monospace : QFont::SansSerif);
  font.setBold(standardFont.find("Bold") != std::string_view::npos);
  font.setItalic(standardFont.find("Italic") != std::string_view::npos);
  return font;
}

// The glyf table holds TrueType outlines; a font with CFF outlines has none and could not serve as
// a FontFile2 program.
bool Embeddable(const QRawFont& raw, char32_t c) {
  return raw.isValid() && raw.supportsCharacter(static_cast<uint>(c)) && !raw.fontTable("glyf").isEmpty();
}

// The system font with TrueType outlines that has c: the one the text engine draws c with in
// the look of look, else (that one has other outlines) the first family that has it; not valid
// when there is none.
QRawFont SystemFontWith(const QFont& look, char32_t c) {
  if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance())) return {};
  QTextLayout layout(QString::fromUcs4(&c, 1), look);
  layout.beginLayout();
  layout.createLine();
  layout.endLayout();
  // Qt may have replaced the font of look by a fallback that has c, so the font is taken from the
  // glyph run.
  for (const QGlyphRun& run : layout.glyphRuns())
    if (const QRawFont raw = run.rawFont(); Embeddable(raw, c)) return raw;
  for (const QString& family : QFontDatabase::families()) {
    QFont font(family);
    font.setBold(look.bold());
    font.setItalic(look.italic());
    if (const QRawFont raw = QRawFont::fromFont(font); Embeddable(raw, c)) return raw;
  }
  return {};
}

// Blanks, non-ASCII characters and PDF delimiters are dropped so that a plain PDF name remains:
// "DejaVu Sans-Bold" becomes "DejaVuSans-Bold".
std::string PostScriptName(const QRawFont& font, std::size_t index) {
  std::string name;
  for (const QChar ch : font.familyName() + QLatin1Char('-') + font.styleName())
    if (ch.unicode() > 0x20 && ch.unicode() < 0x7F && !QStringLiteral("()<>[]{}/%#").contains(ch))
      name += static_cast<char>(ch.unicode());
  // Subset fonts are named after a tag of six capitals.
  std::string tag = "RAVAA";
  tag += static_cast<char>('A' + index % 26);
  return tag + "+" + name;
}

std::unique_ptr<TPdfDictionary> SystemInfo(TPdfXref& xref) {
  auto info = std::make_unique<TPdfDictionary>(&xref);
  info->PutEntry("Registry", std::make_unique<TPdfText>("Adobe"));
  info->PutEntry("Ordering", std::make_unique<TPdfText>("Identity"));
  info->PutEntry("Supplement", std::make_unique<TPdfNumber>(0));
  return info;
}

}  // namespace

TPdfUnicodeFont::TPdfUnicodeFont(TPdfXref& xref, std::string registeredName, std::string resourceName,
                                 const QRawFont& font)
    : TPdfFont(std::move(registeredName)), xref_(xref), font_(font), resourceName_(std::move(resourceName)) {
  // At 1000 pixels per em, an advance or ascent in pixels is already in the thousandths a PDF font
  // counts in, so no measure here needs scaling.
  font_.setPixelSize(1000);
}

void TPdfUnicodeFont::MakeDictionary() {
  baseFont_ = PostScriptName(font_, xref_.EntryCount());
  auto* dict = xref_.Add(std::make_unique<TPdfDictionary>(&xref_));
  dict->PutEntry("Type", std::make_unique<TPdfName>("Font"));
  dict->PutEntry("Subtype", std::make_unique<TPdfName>("Type0"));
  dict->PutEntry("BaseFont", std::make_unique<TPdfName>(baseFont_));
  dict->PutEntry("Encoding", std::make_unique<TPdfName>("Identity-H"));
  dict->PutEntry("Name", std::make_unique<TPdfName>(resourceName_));
  SetData(dict);
}

// Takes the first glyph Qt maps c to, without shaping; when Qt returns no index, the result is
// index 0 and width 0.
TPdfUnicodeFont::Glyph TPdfUnicodeFont::GlyphOf(char32_t c) const {
  const QList<quint32> indexes = font_.glyphIndexesForString(QString::fromUcs4(&c, 1));
  if (indexes.isEmpty()) return {};
  const QList<QPointF> advances = font_.advancesForGlyphIndexes(indexes.mid(0, 1), QRawFont::UseDesignMetrics);
  return {static_cast<std::uint16_t>(indexes.front()),
          advances.isEmpty() ? 0 : static_cast<int>(std::lround(advances.front().x()))};
}

int TPdfUnicodeFont::CharWidth(char32_t c) const { return GlyphOf(c).Width; }

std::vector<TPdfTextRun> TPdfUnicodeFont::Runs(std::string_view text) {
  // An empty text yields no code, so GlyphCode would not make the dictionary, yet the returned run
  // still names this font.
  if (!Dictionary()) MakeDictionary();
  std::string codes;
  for (const TTextChar& ch : SplitTextChars(text)) codes += Code(ch.CodePoint);
  return {{this, "<" + codes + ">"}};
}

std::string TPdfUnicodeFont::Code(char32_t c) { return GlyphCode(GlyphOf(c).Index, std::u32string(1, c)); }

std::string TPdfUnicodeFont::GlyphCode(std::uint16_t index, const std::u32string& text) {
  if (!Dictionary()) MakeDictionary();
  shown_.emplace(index, text);
  return Hex4(index);
}

// Shape moves its pen by this value and Complete writes the same one into W; if the two differed,
// the adjustments in shaped text would be off.
int TPdfUnicodeFont::GlyphWidth(std::uint16_t index) const {
  const QList<QPointF> advances = font_.advancesForGlyphIndexes({index}, QRawFont::UseDesignMetrics);
  return advances.isEmpty() ? 0 : static_cast<int>(std::lround(advances.front().x()));
}

void TPdfUnicodeFont::MakeObjects() {
  program_ = xref_.Add(std::make_unique<TPdfStream>(&xref_));
  program_->Attributes().ArrayEntry("Filter")->AppendItem(std::make_unique<TPdfName>("FlateDecode"));

  descriptor_ = xref_.Add(std::make_unique<TPdfDictionary>(&xref_));
  descriptor_->PutEntry("Type", std::make_unique<TPdfName>("FontDescriptor"));
  descriptor_->PutEntry("FontName", std::make_unique<TPdfName>(baseFont_));
  descriptor_->PutEntry("Flags", std::make_unique<TPdfNumber>(32));
  const auto ascent = static_cast<std::int64_t>(std::lround(font_.ascent()));
  // Qt gives the descent as a positive distance below the baseline, while a PDF descriptor wants
  // it negative: 212 becomes -212.
  const auto descent = -static_cast<std::int64_t>(std::lround(font_.descent()));
  const auto wide = static_cast<std::int64_t>(std::lround(font_.maxCharWidth()));
  descriptor_->PutEntry("FontBBox", TPdfArray::CreateNumberArray(&xref_, {0, descent, wide, ascent}));
  descriptor_->PutEntry("ItalicAngle", std::make_unique<TPdfNumber>(0));
  descriptor_->PutEntry("Ascent", std::make_unique<TPdfNumber>(ascent));
  descriptor_->PutEntry("Descent", std::make_unique<TPdfNumber>(descent));
  descriptor_->PutEntry("CapHeight",
                        std::make_unique<TPdfNumber>(static_cast<std::int64_t>(std::lround(font_.capHeight()))));
  descriptor_->PutEntry("StemV", std::make_unique<TPdfNumber>(80));

  descendant_ = xref_.Add(std::make_unique<TPdfDictionary>(&xref_));
  descendant_->PutEntry("Type", std::make_unique<TPdfName>("Font"));
  descendant_->PutEntry("Subtype", std::make_unique<TPdfName>("CIDFontType2"));
  descendant_->PutEntry("BaseFont", std::make_unique<TPdfName>(baseFont_));
  descendant_->PutEntry("CIDSystemInfo", SystemInfo(xref_));
  descendant_->PutReference("FontDescriptor", *descriptor_);
  // Codes in the page text are glyph numbers of the system font, so with this mapping the embedded
  // program has to keep the original numbering.
  descendant_->PutEntry("CIDToGIDMap", std::make_unique<TPdfName>("Identity"));

  toUnicode_ = xref_.Add(std::make_unique<TPdfStream>(&xref_));
  toUnicode_->Attributes().ArrayEntry("Filter")->AppendItem(std::make_unique<TPdfName>("FlateDecode"));

  auto descendants = std::make_unique<TPdfArray>(&xref_);
  descendants->AppendReference(*descendant_);
  Dictionary()->PutEntry("DescendantFonts", std::move(descendants));
  Dictionary()->PutReference("ToUnicode", *toUnicode_);
}

void TPdfUnicodeFont::Complete() {
  if (!Shown()) return;
  // The objects are made once; the widths, program and text map below are built from the whole of
  // shown_ at each call, so glyphs shown between two calls are covered.
  if (!descendant_) MakeObjects();
  std::set<std::uint16_t> glyphs;
  auto widths = std::make_unique<TPdfArray>(&xref_);
  for (const auto& [index, text] : shown_) {
    glyphs.insert(index);
    // W pairs a glyph number with an array of the widths that start there, here one each: glyph 36
    // of width 722 is written as 36 [722].
    widths->AppendItem(std::make_unique<TPdfNumber>(index));
    auto width = std::make_unique<TPdfArray>(&xref_);
    width->AppendItem(std::make_unique<TPdfNumber>(GlyphWidth(index)));
    widths->AppendItem(std::move(width));
  }
  descendant_->PutEntry("W", std::move(widths));
  program_->Bytes() = SubsetTrueType([&](const char* tag) { return font_.fontTable(tag).toStdString(); }, glyphs);
  program_->Attributes().PutEntry("Length1",
                                  std::make_unique<TPdfNumber>(static_cast<std::int64_t>(program_->Bytes().size())));
  if (!program_->Bytes().empty()) descriptor_->PutReference("FontFile2", *program_);
  toUnicode_->Bytes() = ToUnicodeMap(shown_);
}

bool NeedsShaping(std::string_view text) {
  for (const TTextChar& ch : SplitTextChars(text)) {
    const auto c = static_cast<char32_t>(ch.CodePoint);
    if (c < 0x300) continue;
    const QChar::Direction direction = QChar::direction(c);
    const QChar::JoiningType joining = QChar::joiningType(c);
    const QChar::Category category = QChar::category(c);
    if (direction == QChar::DirR || direction == QChar::DirAL || joining == QChar::Joining_Dual ||
        joining == QChar::Joining_Right || category == QChar::Mark_NonSpacing ||
        category == QChar::Mark_SpacingCombining)
      return true;
  }
  return false;
}

// Finds the text of each glyph, orders the glyphs by x, then writes TJ operands font by font.
// GlyphCode is called in the last step alone, so a text given up for a font without glyf outlines
// leaves no glyph marked as shown.
std::optional<TPdfShapedText> TPdfFontFallbacks::Shape(std::string_view standardFont, std::string_view text) {
  if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance())) return std::nullopt;
  const QString string = QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
  QFont look = LookOf(standardFont);
  look.setPixelSize(1000);  // positions in thousandths of the font size
  // Hinting could snap advances to whole pixels, and positions would drift from the design widths
  // that GlyphWidth returns.
  look.setHintingPreference(QFont::PreferNoHinting);
  QTextLayout layout(string, look);
  QTextOption option;
  option.setUseDesignMetrics(true);
  layout.setTextOption(option);
  layout.beginLayout();
  QTextLine line = layout.createLine();
  layout.endLayout();
  if (!line.isValid()) return std::nullopt;

  // What each glyph writes: the characters whose own layout holds it.
  std::map<std::pair<TPdfUnicodeFont*, quint32>, std::u32string> written;
  // Steps through UTF-16 units, taking a surrogate pair as one character. Asking for the glyphs of
  // one character at a time shows what each glyph stands for: when both letters of an fi ligature
  // return the same glyph, it collects "f" and then "i".
  for (qsizetype i = 0; i < string.size();) {
    const qsizetype length = string.at(i).isHighSurrogate() && i + 1 < string.size() ? 2 : 1;
    const std::u32string chars = string.mid(i, length).toStdU32String();
    for (const QGlyphRun& run : layout.glyphRuns(static_cast<int>(i), static_cast<int>(length))) {
      TPdfUnicodeFont* font = EmbeddedFontOf(run.rawFont());
      if (!font) return std::nullopt;
      for (const quint32 glyph : run.glyphIndexes()) {
        std::u32string& glyphText = written[{font, glyph}];
        // A character met again right after itself is not added twice: the two l of "ll" share one
        // glyph, whose text stays "l".
        if (glyphText.empty() || glyphText.back() != chars.back()) glyphText += chars;
      }
    }
    i += length;
  }

  struct Placed {
    double X;
    TPdfUnicodeFont* Font;
    quint32 Glyph;
  };
  std::vector<Placed> placed;
  for (const QGlyphRun& run : layout.glyphRuns()) {
    TPdfUnicodeFont* font = EmbeddedFontOf(run.rawFont());
    if (!font) return std::nullopt;
    const QList<quint32> glyphs = run.glyphIndexes();
    const QList<QPointF> positions = run.positions();
    for (qsizetype g = 0; g < glyphs.size() && g < positions.size(); ++g)
      placed.push_back({positions[g].x(), font, glyphs[g]});
  }
  // Glyph runs are grouped by font and direction, so sorting by x gives the left-to-right order
  // the pen needs. The sort is stable so that glyphs at the same x keep the order of the layout.
  std::stable_sort(placed.begin(), placed.end(), [](const Placed& a, const Placed& b) { return a.X < b.X; });

  // Each glyph where the layout puts it: the pen moves by the widths the font dictionary gives,
  // and a TJ adjustment makes up the difference.
  TPdfShapedText shaped;
  shaped.Width = static_cast<int>(std::lround(line.horizontalAdvance()));
  double pen = 0;
  for (const Placed& p : placed) {
    // A run ends where the font changes, and its array is closed before the next one opens. The
    // pen carries over, so the first gap of the new run is still measured from the end of the
    // previous glyph.
    if (shaped.Runs.empty() || shaped.Runs.back().Font != p.Font) {
      if (!shaped.Runs.empty()) shaped.Runs.back().Operand += "]";
      shaped.Runs.push_back({p.Font, "["});
    }
    // TJ subtracts its numbers, hence the changed sign: with the pen at 600 and a glyph placed at
    // 580 the gap is -20, written as "20 " to move left. The pen advances by the rounded gap, so
    // rounding errors do not add up along the text.
    const long gap = std::lround(p.X - pen);
    if (gap != 0) shaped.Runs.back().Operand += std::to_string(-gap) + " ";
    const auto index = static_cast<std::uint16_t>(p.Glyph);
    shaped.Runs.back().Operand += "<" + p.Font->GlyphCode(index, written[{p.Font, p.Glyph}]) + ">";
    pen += static_cast<double>(gap) + p.Font->GlyphWidth(index);
  }
  if (!shaped.Runs.empty()) shaped.Runs.back().Operand += "]";
  return shaped;
}

TPdfUnicodeFont* TPdfFontFallbacks::EmbeddedFontOf(const QRawFont& raw) {
  return raw.isValid() && !raw.fontTable("glyf").isEmpty() ? FontFor(raw) : nullptr;
}

TPdfUnicodeFont* TPdfFontFallbacks::For(std::string_view standardFont, char32_t c) {
  const auto key = std::make_pair(std::string(standardFont), c);
  if (const auto it = byChar_.find(key); it != byChar_.end()) return it->second;
  const QRawFont raw = SystemFontWith(LookOf(standardFont), c);
  TPdfUnicodeFont* font = raw.isValid() ? FontFor(raw) : nullptr;
  // Null is stored as well, so a character without a font does not cause another search through
  // the system's families.
  byChar_.emplace(key, font);
  return font;
}

TPdfUnicodeFont* TPdfFontFallbacks::FontFor(const QRawFont& raw) {
  const std::string name = (raw.familyName() + QLatin1Char(' ') + raw.styleName()).toStdString();
  for (const auto& font : fonts_)
    if (font->RegisteredName() == name) return font.get();
  // The size is read before the font is appended, giving U0, U1 and so on. Each font keeps its
  // address while the vector grows, which the pointers in byChar_ and in the runs handed out rely
  // on.
  fonts_.push_back(std::make_unique<TPdfUnicodeFont>(xref_, name, "U" + std::to_string(fonts_.size()), raw));
  return fonts_.back().get();
}

void TPdfFontFallbacks::Complete() {
  for (const auto& font : fonts_) font->Complete();
}

std::vector<const TPdfObject*> TPdfFontFallbacks::WrittenLast() const {
  std::vector<const TPdfObject*> dictionaries;
  // Complete puts DescendantFonts and ToUnicode into these dictionaries, so writing one earlier
  // would leave both out.
  for (const auto& font : fonts_)
    if (font->Shown()) dictionaries.push_back(font->Dictionary());
  return dictionaries;
}

}  // namespace ravelo
