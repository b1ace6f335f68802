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
  const char32_t v = c - 0x10000;
  return Hex4(0xD800 + (v >> 10)) + Hex4(0xDC00 + (v & 0x3FF));
}

std::string ToUnicodeMap(const std::map<std::uint16_t, char32_t>& shown) {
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
    for (std::size_t i = 0; i < count; ++i, ++it) map += "<" + Hex4(it->first) + "> <" + Utf16Hex(it->second) + ">\n";
    map += "endbfchar\n";
  }
  return map + "endcmap\nCMapName currentdict /CMap defineresource pop\nend\nend\n";
}

// The look of a standard font in the system's fonts.
QFont LookOf(std::string_view standardFont) {
  const bool times = standardFont.starts_with("Times"), fixed = standardFont.starts_with("FixedWidth");
  QFont font(times ? QStringLiteral("Serif") : fixed ? QStringLiteral("Monospace") : QStringLiteral("Sans Serif"));
  font.setStyleHint(times ? QFont::Serif : fixed ? QFont::Monospace : QFont::SansSerif);
  font.setBold(standardFont.find("Bold") != std::string_view::npos);
  font.setItalic(standardFont.find("Italic") != std::string_view::npos);
  return font;
}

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

TPdfUnicodeFont::Glyph TPdfUnicodeFont::GlyphOf(char32_t c) const {
  const QList<quint32> indexes = font_.glyphIndexesForString(QString::fromUcs4(&c, 1));
  if (indexes.isEmpty()) return {};
  const QList<QPointF> advances = font_.advancesForGlyphIndexes(indexes.mid(0, 1), QRawFont::UseDesignMetrics);
  return {static_cast<std::uint16_t>(indexes.front()),
          advances.isEmpty() ? 0 : static_cast<int>(std::lround(advances.front().x()))};
}

int TPdfUnicodeFont::CharWidth(char32_t c) const { return GlyphOf(c).Width; }

std::vector<TPdfTextRun> TPdfUnicodeFont::Runs(std::string_view text) {
  if (!Dictionary()) MakeDictionary();
  std::string codes;
  for (const TTextChar& ch : SplitTextChars(text)) codes += Code(ch.CodePoint);
  return {{this, "<" + codes + ">"}};
}

std::string TPdfUnicodeFont::Code(char32_t c) {
  if (!Dictionary()) MakeDictionary();
  const std::uint16_t index = GlyphOf(c).Index;
  shown_.emplace(index, c);
  return Hex4(index);
}

void TPdfUnicodeFont::MakeObjects() {
  program_ = xref_.Add(std::make_unique<TPdfStream>(&xref_));
  program_->Attributes().ArrayEntry("Filter")->AppendItem(std::make_unique<TPdfName>("FlateDecode"));

  descriptor_ = xref_.Add(std::make_unique<TPdfDictionary>(&xref_));
  descriptor_->PutEntry("Type", std::make_unique<TPdfName>("FontDescriptor"));
  descriptor_->PutEntry("FontName", std::make_unique<TPdfName>(baseFont_));
  descriptor_->PutEntry("Flags", std::make_unique<TPdfNumber>(32));
  const auto ascent = static_cast<std::int64_t>(std::lround(font_.ascent()));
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
  if (!descendant_) MakeObjects();
  std::set<std::uint16_t> glyphs;
  auto widths = std::make_unique<TPdfArray>(&xref_);
  for (const auto& [index, c] : shown_) {
    glyphs.insert(index);
    widths->AppendItem(std::make_unique<TPdfNumber>(index));
    auto width = std::make_unique<TPdfArray>(&xref_);
    width->AppendItem(std::make_unique<TPdfNumber>(CharWidth(c)));
    widths->AppendItem(std::move(width));
  }
  descendant_->PutEntry("W", std::move(widths));
  program_->Bytes() = SubsetTrueType([&](const char* tag) { return font_.fontTable(tag).toStdString(); }, glyphs);
  program_->Attributes().PutEntry("Length1",
                                  std::make_unique<TPdfNumber>(static_cast<std::int64_t>(program_->Bytes().size())));
  if (!program_->Bytes().empty()) descriptor_->PutReference("FontFile2", *program_);
  toUnicode_->Bytes() = ToUnicodeMap(shown_);
}

TPdfUnicodeFont* TPdfFontFallbacks::For(std::string_view standardFont, char32_t c) {
  const auto key = std::make_pair(std::string(standardFont), c);
  if (const auto it = byChar_.find(key); it != byChar_.end()) return it->second;
  const QRawFont raw = SystemFontWith(LookOf(standardFont), c);
  TPdfUnicodeFont* font = raw.isValid() ? FontFor(raw) : nullptr;
  byChar_.emplace(key, font);
  return font;
}

TPdfUnicodeFont* TPdfFontFallbacks::FontFor(const QRawFont& raw) {
  const std::string name = (raw.familyName() + QLatin1Char(' ') + raw.styleName()).toStdString();
  for (const auto& font : fonts_)
    if (font->RegisteredName() == name) return font.get();
  fonts_.push_back(std::make_unique<TPdfUnicodeFont>(xref_, name, "U" + std::to_string(fonts_.size()), raw));
  return fonts_.back().get();
}

void TPdfFontFallbacks::Complete() {
  for (const auto& font : fonts_) font->Complete();
}

std::vector<const TPdfObject*> TPdfFontFallbacks::WrittenLast() const {
  std::vector<const TPdfObject*> dictionaries;
  for (const auto& font : fonts_)
    if (font->Shown()) dictionaries.push_back(font->Dictionary());
  return dictionaries;
}

}  // namespace ravelo
