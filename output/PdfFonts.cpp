/*
 * Builds the standard fonts' dictionaries and splits a text into runs, each tied to the font that
 * shows it. A factory looks the name up in a fixed table and constructs the font, which puts its
 * dictionary into the xref and then loads its width table from that dictionary. Measuring and
 * showing make the same choice for a character: its Windows-1252 byte first, then a fallback font,
 * then "?". They must stay in step, or measured widths would no longer match the text shown.
 */
#include "output/PdfFonts.h"

#include "foundation/Windows1252.h"
#include "output/PdfUnicodeFont.h"

namespace ravelo {
namespace {

#include "output/PdfFontWidths.inc"

// The 224 widths belong to bytes 32 to 255, so the width of byte 65 is at index 33.
struct StandardFont {
  std::string_view registeredName;
  std::string_view baseFont;
  const std::uint16_t (&widths)[224];
};

const StandardFont kStandardFonts[] = {
    {"FixedWidth", "Courier", kFixedWidthWidths},
    {"FixedWidth-Bold", "Courier-Bold", kFixedWidthBoldWidths},
    {"FixedWidth-Italic", "Courier-Oblique", kFixedWidthItalicWidths},
    {"FixedWidth-BoldItalic", "Courier-BoldOblique", kFixedWidthBoldItalicWidths},
    {"Arial", "Helvetica", kArialWidths},
    {"Arial-Bold", "Helvetica-Bold", kArialBoldWidths},
    {"Arial-Italic", "Helvetica-Oblique", kArialItalicWidths},
    {"Arial-BoldItalic", "Helvetica-BoldOblique", kArialBoldItalicWidths},
    {"Times-Roman", "Times-Roman", kTimesRomanWidths},
    {"Times-Bold", "Times-Bold", kTimesBoldWidths},
    {"Times-Italic", "Times-Italic", kTimesItalicWidths},
    {"Times-BoldItalic", "Times-BoldItalic", kTimesBoldItalicWidths},
};

}  // namespace

TPdfType1Font::TPdfType1Font(TPdfXref& xref, std::string registeredName, std::string_view baseFont,
                             const std::uint16_t (&widths)[224], TPdfFontFallbacks* fallbacks)
    : TPdfFont(std::move(registeredName)), fallbacks_(fallbacks) {
  auto* dict = xref.Add(std::make_unique<TPdfDictionary>(&xref));
  dict->PutEntry("Type", std::make_unique<TPdfName>("Font"));
  dict->PutEntry("Subtype", std::make_unique<TPdfName>("Type1"));
  dict->PutEntry("Encoding", std::make_unique<TPdfName>("WinAnsiEncoding"));
  dict->PutEntry("FirstChar", std::make_unique<TPdfNumber>(32));
  dict->PutEntry("LastChar", std::make_unique<TPdfNumber>(255));
  dict->PutEntry("BaseFont", std::make_unique<TPdfName>(std::string(baseFont)));
  auto widthArray = std::make_unique<TPdfArray>(&xref);
  for (const std::uint16_t w : widths) widthArray->AppendItem(std::make_unique<TPdfNumber>(w));
  dict->PutHiddenEntry("Widths", std::move(widthArray));
  // Comes last because it fills the width table from the entries put above.
  SetData(dict);
}

void TPdfType1Font::SetData(TPdfDictionary* dictionary) {
  TPdfFont::SetData(dictionary);
  const TPdfNumber* missing = dictionary->NumberEntry("MissingWidth");
  // Bytes outside the Widths array, and items in it that are not numbers, keep this default.
  widthTable_.fill(missing ? static_cast<std::uint16_t>(missing->Value) : 0);
  const TPdfNumber* first = dictionary->NumberEntry("FirstChar");
  const TPdfNumber* last = dictionary->NumberEntry("LastChar");
  firstChar_ = first ? static_cast<std::uint8_t>(first->Value) : 0;
  lastChar_ = last ? static_cast<std::uint8_t>(last->Value) : 0;
  if (const TPdfArray* widths = dictionary->ArrayEntry("Widths")) {
    // The second condition keeps the index inside the 256-entry table when the array is longer
    // than the bytes left after FirstChar.
    for (int i = 0; i < widths->ItemCount() && firstChar_ + i < 256; ++i)
      if (const auto* w = dynamic_cast<const TPdfNumber*>(widths->ItemAt(i)))
        widthTable_[static_cast<std::size_t>(firstChar_ + i)] = static_cast<std::uint16_t>(w->Value);
  }
}

int TPdfType1Font::CharWidth(char32_t c) const {
  const int byte = Windows1252Byte(c);
  if (byte >= 0) return widthTable_[static_cast<std::size_t>(byte)];
  if (const TPdfUnicodeFont* fallback = fallbacks_ ? fallbacks_->For(RegisteredName(), c) : nullptr)
    return fallback->CharWidth(c);
  return widthTable_['?'];
}

// With nullopt the caller has to add up single characters; that also happens when shaping was
// needed but gave no result, just as Runs then goes on character by character.
std::optional<int> TPdfType1Font::ShapedWidth(std::string_view text) {
  if (!fallbacks_ || !NeedsShaping(text)) return std::nullopt;
  const auto shaped = fallbacks_->Shape(RegisteredName(), text);
  return shaped ? std::optional<int>(shaped->Width) : std::nullopt;
}

std::vector<TPdfTextRun> TPdfType1Font::Runs(std::string_view text) {
  if (fallbacks_ && NeedsShaping(text))
    if (auto shaped = fallbacks_->Shape(RegisteredName(), text)) return std::move(shaped->Runs);
  std::vector<TPdfTextRun> runs;
  std::string bytes;
  // Has to run before a fallback run is added, so that runs keep the order of the text: "aΩb"
  // gives (a), a fallback run for Ω, then (b). With no bytes pending it adds nothing, which lets
  // neighbouring fallback characters share a run.
  const auto endBytes = [&] {
    if (!bytes.empty()) runs.push_back({this, "(" + EscapeText(bytes) + ")"});
    bytes.clear();
  };
  for (const TTextChar& ch : SplitTextChars(text)) {
    const int byte = Windows1252Byte(ch.CodePoint);
    TPdfUnicodeFont* fallback = byte < 0 && fallbacks_ ? fallbacks_->For(RegisteredName(), ch.CodePoint) : nullptr;
    if (!fallback) {
      if (byte < 0 && fallbacks_) fallbacks_->NoteMissing(ch.CodePoint);
      bytes += byte < 0 ? '?' : static_cast<char>(byte);
      continue;
    }
    endBytes();
    const std::string code = fallback->Code(ch.CodePoint);
    // The new code goes in before the closing ">": "<0041>" followed by code 0042 becomes
    // "<00410042>".
    if (!runs.empty() && runs.back().Font == fallback)
      runs.back().Operand.insert(runs.back().Operand.size() - 1, code);
    else
      runs.push_back({fallback, "<" + code + ">"});
  }
  endBytes();
  // An empty text still yields one run with an empty string operand.
  if (runs.empty()) runs.push_back({this, "()"});
  return runs;
}

// The name must match exactly, case included. Each successful call adds another dictionary to
// xref, so a font meant to be shared should be kept by the caller.
std::unique_ptr<TPdfFont> CreateStandardFont(TPdfXref& xref, std::string_view name, TPdfFontFallbacks* fallbacks) {
  for (const StandardFont& font : kStandardFonts)
    if (font.registeredName == name)
      return std::make_unique<TPdfType1Font>(xref, std::string(name), font.baseFont, font.widths, fallbacks);
  return nullptr;
}

}  // namespace ravelo
