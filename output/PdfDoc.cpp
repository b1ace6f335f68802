/*
 * Builds a PDF as a table of objects in memory and writes it out. InitDocument makes the table,
 * trailer, catalog and page tree; AddPage adds a page and turns the canvas to it; the canvas then
 * appends operators to that page's content and enters the fonts and images used in its resources.
 * SaveToStream writes everything at once, while BeginSave, SaveStep and EndSave write objects as
 * the document grows. The table owns the objects and the other classes hold plain pointers into
 * it, so FreeDocument drops those first.
 */
#include "output/PdfDoc.h"

#include <malloc.h>

#include <algorithm>
#include <cmath>

#include "foundation/Clock.h"
#include "foundation/Colors.h"
#include "foundation/Windows1252.h"

namespace ravelo {
namespace {

constexpr std::string_view kProducer = "Lumivex version 0.9";
// Indexed by the value of TPdfPageLayout, so the order must follow the enum; the page mode names
// below depend on TPdfPageMode in the same way.
constexpr std::string_view kPageLayoutNames[] = {"SinglePage", "OneColumn", "TwoColumnLeft",
                                                 "TwoColumnRight"};
constexpr std::string_view kPageModeNames[] = {"UseNone", "UseOutlines", "UseThumbs", "FullScreen"};
// Bit i of TPdfViewerPreferences stands for entry i, so a reordering changes what stored
// preferences mean.
constexpr std::string_view kViewerPreferenceKeys[] = {"HideToolbar", "HideMenubar", "HideWindowUI",
                                                      "FitWindow", "CenterWindow"};

std::string_view PageModeName(TPdfPageMode mode) { return kPageModeNames[static_cast<int>(mode)]; }

// The line of an operator: its arguments as numbers, then the operator.
std::string Operator(std::initializer_list<float> args, std::string_view op) {
  std::string line;
  for (const float a : args) line += FormatPdfReal(a) + " ";
  line += op;
  line += '\n';
  return line;
}

std::string ColorToRGBText(std::int32_t color) {
  // Zero and negative values are written as black. Otherwise each byte is scaled to the range 0 to
  // 1: 255, red in the low byte, gives 1 for red and 0 for green and blue.
  if (color <= 0) return "0 0 0";
  const auto part = [](int value) { return FormatPdfReal(value / 255.0); };
  return part(GetRValue(color)) + " " + part(GetGValue(color)) + " " + part(GetBValue(color));
}

// Pictures whose rows are made at once: enough to keep every core busy, few enough that a
// report of thousands of screenshots stays small in memory.
constexpr std::size_t kImagesInMaking = 4;
// The bytes (four a pixel) of the pictures in the making above which a save step waits for
// them: the page of a large picture is written, and its picture let go, before the next page's
// picture is read.
constexpr std::int64_t kPictureBytesInMaking = std::int64_t{64} << 20;

std::int64_t PictureBytes(TPdfImage& image) {
  const TPdfNumber* w = image.Attributes().NumberEntry("Width");
  const TPdfNumber* h = image.Attributes().NumberEntry("Height");
  // The 64-bit factor comes first so that the whole product is computed in 64 bits. A picture of
  // 5000 x 4000 counts 80,000,000 bytes; one without a width or height counts 0.
  return w && h ? std::int64_t{4} * w->Value * h->Value : 0;
}

// Lets the bytes of a written image go. Those of a large picture go back to the system at
// once: the program has the allocator keep freed memory (app/main.cpp) in the arena of the
// thread that took it, and each picture's bytes are made on a thread of its own that may get
// another arena than the last, so each of those arenas would keep a picture's worth and a long
// export of large captures would hold more the more pages it has.
void ReleaseWrittenImage(TPdfImage& image) {
  // Swapping with an empty string frees the buffer, whereas clear() would keep its capacity.
  std::string().swap(image.Bytes());
  if (PictureBytes(image) >= kPictureBytesInMaking) malloc_trim(0);
}

// From position: the word up to and including the first blank, or the LF of a CR LF, or the end.
std::string_view NextWord(std::string_view text, std::size_t& position) {
  // "ab cd\r\nef" is read as "ab ", "cd\r\n" and "ef". A LF without a CR before it does not end a
  // word.
  const std::size_t start = position;
  std::size_t end = start;
  while (end < text.size()) {
    const char c = text[end++];
    if (c == ' ' || (c == '\n' && end >= 2 && text[end - 2] == '\r')) break;
  }
  position = end;
  return text.substr(start, end - start);
}

bool EndsWithBlank(std::string_view text) { return !text.empty() && text.back() == ' '; }

}  // namespace

float AlignedTextOffset(TPdfAlignment alignment, float boxWidth, float textWidth) {
  // In a box of 100, a text of 40.4 starts at 60 when right-aligned and at 30 when centred (29.8
  // rounded). A text wider than the box gets a negative offset and starts left of it.
  if (alignment == TPdfAlignment::taRightJustify) return boxWidth - std::nearbyint(textWidth);
  if (alignment == TPdfAlignment::taCenter) return std::nearbyint((boxWidth - textWidth) / 2);
  return 0;
}

// ---- information, catalog, outlines ----

void TPdfInfo::PutText(std::string_view key, std::string_view value) {
  Dictionary()->PutEntry(key, MakePdfText(value));
}

void TPdfInfo::PutDate(std::string_view key, TDateTime value) {
  Dictionary()->PutEntry(key, std::make_unique<TPdfText>(FormatPdfDate(value)));
}

void TPdfCatalog::PutNameInPlace(TPdfDictionary& dict, std::string_view key, std::string_view name) {
  // An existing name object is changed rather than replaced, so pointers to it stay valid.
  if (TPdfName* existing = dict.NameEntry(key))
    existing->Value = std::string(name);
  else
    dict.PutEntry(key, std::make_unique<TPdfName>(std::string(name)));
}

void TPdfCatalog::SetPageLayout(TPdfPageLayout layout) {
  PutNameInPlace(*Dictionary(), "PageLayout", kPageLayoutNames[static_cast<int>(layout)]);
}

void TPdfCatalog::SetPageMode(TPdfPageMode mode) {
  PutNameInPlace(*Dictionary(), "PageMode", PageModeName(mode));
}

TPdfDictionary& TPdfCatalog::ViewerPreferences() {
  // The dictionary is made on first use; code that must not create it looks the entry up directly,
  // as SetViewerPreference does for 0.
  if (TPdfDictionary* prefs = Dictionary()->DictionaryEntry("ViewerPreferences")) return *prefs;
  return *static_cast<TPdfDictionary*>(Dictionary()->PutEntry(
      "ViewerPreferences", std::make_unique<TPdfDictionary>(Dictionary()->ObjectMgr)));
}

void TPdfCatalog::SetNonFullScreenPageMode(TPdfPageMode mode) {
  TPdfDictionary& prefs = ViewerPreferences();
  // UseNone is what a PDF reader assumes without the entry, and FullScreen is not a value the
  // entry may have, so both remove it.
  if (mode == TPdfPageMode::pmUseNone || mode == TPdfPageMode::pmFullScreen)
    prefs.DropEntry("NonFullScreenPageMode");
  else
    PutNameInPlace(prefs, "NonFullScreenPageMode", PageModeName(mode));
}

void TPdfCatalog::SetViewerPreference(TPdfViewerPreferences preferences) {
  // With nothing to set, the keys are removed from an existing dictionary, but none is created
  // just to stay empty.
  if (preferences == 0) {
    if (TPdfDictionary* prefs = Dictionary()->DictionaryEntry("ViewerPreferences"))
      for (const std::string_view key : kViewerPreferenceKeys) prefs->DropEntry(key);
    return;
  }
  TPdfDictionary& prefs = ViewerPreferences();
  // A value of 5 has bits 0 and 2 set: HideToolbar and HideWindowUI become true and the other
  // three keys are dropped.
  for (unsigned i = 0; i < std::size(kViewerPreferenceKeys); ++i) {
    if (preferences & (1u << i))
      prefs.PutEntry(kViewerPreferenceKeys[i], std::make_unique<TPdfBoolean>(true));
    else
      prefs.DropEntry(kViewerPreferenceKeys[i]);
  }
}

void TPdfCatalog::SetPages(const TPdfDictionary& pages) {
  // A dictionary of another type is ignored without an error, so the caller has to enter Type
  // before calling this.
  if (TypeNameOf(pages) == "Pages") Dictionary()->PutReference("Pages", pages);
}

// Removes the entry, so a saved document carries no OpenAction; PrepareSave calls this for every
// save.
void TPdfCatalog::WriteOpenAction() { Dictionary()->DropEntry("OpenAction"); }

void TPdfOutlineRoot::StoreKeys() {
  // The program makes no outline entries, so the root has no First and Last.
  Dictionary()->PutEntry("Count", std::make_unique<TPdfNumber>(0));
}

// ---- text state ----

void TPdfCanvasAttribute::SetWordSpace(float value) {
  // The negated comparison also refuses NaN, which value < 0 would let through. The checks below
  // are written the same way, and a refused value leaves the state as it was.
  if (!(value >= 0)) throw EPdfInvalidValue("SetWordSpace --invalid word space");
  wordSpace_ = value;
}

void TPdfCanvasAttribute::SetCharSpace(float value) {
  if (!(value >= -30 && value <= 300)) throw EPdfInvalidValue("SetCharSpace --invalid char space");
  charSpace_ = value;
}

void TPdfCanvasAttribute::SetFontSize(float value) {
  if (!(value >= 0 && value <= 300)) throw EPdfInvalidValue("SetCharSpace --invalid font size");
  fontSize_ = value;
}

void TPdfCanvasAttribute::SetLeading(float value) {
  if (!(value >= 0 && value <= 300)) throw EPdfInvalidValue("SetLeading --invalid font size");
  leading_ = value;
}

void TPdfCanvasAttribute::SetHorizontalScaling(int value) {
  if (value < 10 || value > 300) throw EPdfInvalidValue("SetHorizontalScaling --invalid font size");
  horizontalScaling_ = static_cast<std::uint16_t>(value);
}

float TPdfCanvasAttribute::CharWidth(char32_t c, bool last) const {
  // Glyph widths are in thousandths of the font size: 500 at size 10 gives 5, and a scaling of 50
  // makes that 2.5. Without a font the width is 0.
  float w = font_ ? static_cast<float>(font_->CharWidth(c)) * fontSize_ / 1000.0f : 0.0f;
  if (horizontalScaling_ != 100) w = static_cast<float>(horizontalScaling_) * w / 100.0f;
  // Character space is added after the scaling, so it is not scaled itself, and a character
  // without width gets none.
  w = w > 0 ? w + charSpace_ : 0.0f;
  // Word space counts only between characters, so a blank at the end of the measured text does not
  // get it; WrapText adds it for words that end in a blank.
  if (c == U' ' && wordSpace_ > 0 && !last) w += wordSpace_;
  return w;
}

float TPdfCanvasAttribute::MeasureWidth(std::string_view text) const {
  // When the font can measure the text as a whole, that width is used and no character or word
  // space is added to it.
  if (const std::optional<int> shaped = font_ ? font_->ShapedWidth(text) : std::nullopt) {
    const float w = static_cast<float>(*shaped) * fontSize_ / 1000.0f;
    return horizontalScaling_ != 100 ? static_cast<float>(horizontalScaling_) * w / 100.0f : w;
  }
  const std::vector<TTextChar> chars = SplitTextChars(text);
  float sum = 0;
  for (std::size_t i = 0; i < chars.size(); ++i) sum += CharWidth(chars[i].CodePoint, i + 1 == chars.size());
  // The last character's space is taken off again, as it separates nothing: three characters of
  // width 5 with a character space of 1 give 18 - 1 = 17.
  return sum - charSpace_;
}

// Returns a number of bytes, not characters, and stops at a character boundary, so a multi-byte
// character is not split. With characters of width 5 and a width of 12, the first two are counted.
int TPdfCanvasAttribute::FitCount(std::string_view text, float width) const {
  const std::vector<TTextChar> chars = SplitTextChars(text);
  float sum = 0;
  std::size_t bytes = 0;
  for (std::size_t i = 0; i < chars.size(); ++i) {
    sum += CharWidth(chars[i].CodePoint, i + 1 == chars.size());
    if (sum > width) break;
    bytes += chars[i].Length;
  }
  return static_cast<int>(bytes);
}

// Gathers words into lines, with x as the position where the next word would start. The first line
// is taken without asking; for each further one anotherLineFits is called once, which matters
// because DrawWrappedText moves its rectangle in that call.
TPdfCanvasAttribute::WrappedText TPdfCanvasAttribute::WrapText(
    std::string_view text, float left, float right, bool wordWrap,
    const std::function<bool()>& anotherLineFits) const {
  WrappedText out;
  std::size_t position = 0;
  std::string line(NextWord(text, position));
  float x = left + MeasureWidth(line) + (EndsWithBlank(line) ? wordSpace_ : 0.0f);
  while (position < text.size()) {
    bool forceBreak = false;
    // A line break is acted on only when the next word is read: the CR LF is stripped and the line
    // closed. "a\r\n\r\nb" so gives "a", an empty line and "b".
    if (line.size() >= 2 && line.compare(line.size() - 2, 2, "\r\n") == 0) {
      line.resize(line.size() - 2);
      forceBreak = true;
    }
    const std::string_view word = NextWord(text, position);
    const float w = MeasureWidth(word);
    // Words are not split: one wider than the box gets a line to itself and overruns it. With
    // wordWrap off, only CR LF starts a new line.
    if ((wordWrap && x + w > right) || forceBreak) {
      out.Lines.push_back(std::move(line));
      line.clear();
      if (!anotherLineFits()) {
        // The text that did not fit is dropped; Cut tells the caller so.
        out.Cut = true;
        return out;
      }
      x = left;
    }
    x += w + (EndsWithBlank(word) ? wordSpace_ : 0.0f);
    line += word;
  }
  out.Lines.push_back(std::move(line));
  return out;
}

// ---- canvas ----

TPdfDoc& TPdfCanvas::Doc() const {
  if (!doc_) throw EPdfInvalidOperation("ERROR: GetDoc documant is nil.");
  return *doc_;
}

TPdfDictionary& TPdfCanvas::Page() const {
  if (!page_) throw EPdfInvalidOperation("GetPage --the Page is nil");
  return *page_;
}

void TPdfCanvas::WriteContent(std::string_view text) {
  // A measuring canvas drops the operators here, but its text state still changes, so widths come
  // out as they would on a written page.
  if (WritesNothing || !contents_) return;
  contents_->Bytes().append(text);
}

void TPdfCanvas::StorePageState() {
  // The text state is kept in hidden entries of the page's dictionary, the font by name, so that
  // LoadPageState can restore it when the canvas returns to the page.
  if (TPdfFont* font = attribute_.Font())
    page_->PutHiddenEntry("_Font", std::make_unique<TPdfName>(font->RegisteredName()));
  page_->PutHiddenEntry("_Font_Size", std::make_unique<TPdfReal>(attribute_.FontSize()));
  page_->PutHiddenEntry("_Word_Space", std::make_unique<TPdfReal>(attribute_.WordSpace()));
  page_->PutHiddenEntry("_Char_Space", std::make_unique<TPdfReal>(attribute_.CharSpace()));
  page_->PutHiddenEntry("_HScalling", std::make_unique<TPdfNumber>(attribute_.HorizontalScaling()));
  page_->PutHiddenEntry("_Leading", std::make_unique<TPdfReal>(attribute_.Leading()));
}

void TPdfCanvas::LoadPageState() {
  // The state must be empty before UseFont below: if the last page also used Arial 10, UseFont
  // would see no change and the new page's content would begin without a font.
  attribute_ = TPdfCanvasAttribute();
  if (const TPdfName* font = page_->NameEntry("_Font")) {
    const auto real = [this](std::string_view key) {
      const TPdfReal* r = page_->RealEntry(key);
      return r ? static_cast<float>(r->Value) : 0.0f;
    };
    // The values go straight into the state and no operators are written, as the page's content
    // already holds those that set them.
    attribute_.SetFont(&Doc().GetFont(font->Value));
    attribute_.SetFontSize(real("_Font_Size"));
    attribute_.SetWordSpace(real("_Word_Space"));
    attribute_.SetCharSpace(real("_Char_Space"));
    const TPdfNumber* scaling = page_->NumberEntry("_HScalling");
    attribute_.SetHorizontalScaling(scaling ? static_cast<int>(scaling->Value) : 100);
    attribute_.SetLeading(real("_Leading"));
    return;
  }
  UseFont("Arial", 10);
}

void TPdfCanvas::SwitchToPage(TPdfDictionary* page) {
  // The old page's state is stored while page_ still points to it, and contents_ is set before the
  // load because a new page gets its first font operator there.
  if (page_) StorePageState();
  page_ = page;
  contents_ = dynamic_cast<TPdfStream*>(page->EntryValue("Contents"));
  LoadPageState();
}

// Forgets the page without storing its state; FreeDocument calls this just before the page's
// dictionary is freed.
void TPdfCanvas::Detach() {
  page_ = nullptr;
  contents_ = nullptr;
  attribute_ = TPdfCanvasAttribute();
}

TPdfNumber* TPdfCanvas::MediaBoxNumber(int index) const {
  const TPdfArray* box = Page().ArrayEntry("MediaBox");
  // The box holds left, bottom, right and top. AddPage starts it at 0 0, so items 2 and 3 serve as
  // width and height. A short box or an item that is not a TPdfNumber gives null.
  return box && box->ItemCount() > 3 ? dynamic_cast<TPdfNumber*>(box->ItemAt(index)) : nullptr;
}

void TPdfCanvas::SetMediaBoxNumber(int index, int value) {
  TPdfNumber* item = MediaBoxNumber(index);
  if (!item) throw EPdfInvalidOperation("Can not chenge width of this page..");
  item->Value = value;
}

float TPdfCanvas::PageHeight() const {
  const TPdfNumber* height = MediaBoxNumber(3);
  return height ? static_cast<float>(height->Value) : static_cast<float>(Doc().DefaultPageHeight);
}

void TPdfCanvas::SetMediaWidth(int width) { SetMediaBoxNumber(2, width); }

void TPdfCanvas::SetMediaHeight(int height) { SetMediaBoxNumber(3, height); }

void TPdfCanvas::ConcatMatrix(float a, float b, float c, float d, float e, float f) {
  WriteContent(Operator({a, b, c, d, e, f}, "cm"));
}

void TPdfCanvas::SetDashPattern(const std::vector<std::uint8_t>& values, std::uint8_t phase) {
  std::string line = "[";
  // No values, or a first value of 0, give the empty array that means a solid line. The values 3
  // and 2 with phase 0 give "[3 2 ] 0 d".
  if (!values.empty() && values.front() != 0)
    for (const std::uint8_t v : values) line += std::to_string(v) + " ";
  line += "] " + std::to_string(phase) + " d\n";
  WriteContent(line);
}

void TPdfCanvas::SetLineWidth(float width) { WriteContent(Operator({width}, "w")); }
void TPdfCanvas::MoveTo(float x, float y) { WriteContent(Operator({x, y}, "m")); }
void TPdfCanvas::LineTo(float x, float y) { WriteContent(Operator({x, y}, "l")); }
void TPdfCanvas::Rectangle(float x, float y, float width, float height) {
  WriteContent(Operator({x, y, width, height}, "re"));
}
void TPdfCanvas::MoveTextPosition(float x, float y) { WriteContent(Operator({x, y}, "Td")); }

void TPdfCanvas::SetCharSpace(float value) {
  // The old value is read first and the setter checks the new one before anything is written, so a
  // refused value does not reach the content. The operator is written only on a change.
  // SetWordSpace and SetLeading work alike.
  const float old = attribute_.CharSpace();
  attribute_.SetCharSpace(value);
  if (value != old) WriteContent(Operator({value}, "Tc"));
}

void TPdfCanvas::SetWordSpace(float value) {
  const float old = attribute_.WordSpace();
  attribute_.SetWordSpace(value);
  if (value != old) WriteContent(Operator({value}, "Tw"));
}

void TPdfCanvas::SetLeading(float value) {
  const float old = attribute_.Leading();
  attribute_.SetLeading(value);
  if (value != old) WriteContent(Operator({value}, "TL"));
}

// The name must come with its leading slash and already escaped, as the callers here pass it.
void TPdfCanvas::SetTextFont(std::string_view resourceName, float size) {
  WriteContent(std::string(resourceName) + " " + Operator({size}, "Tf"));
}

void TPdfCanvas::ShowText(std::string_view text) {
  TPdfFont* current = attribute_.Font();
  if (!current) throw EPdfInvalidOperation("ShowText --no font is in use.");
  TPdfFont* shown = current;
  // The font may split a text into runs, some of them in a fallback font. The font operator is
  // written only where the font changes, and ResourceFontName enters the fallback in the page's
  // resources on the way.
  for (const TPdfTextRun& run : current->Runs(text)) {
    if (run.Font != shown) SetTextFont("/" + EscapeName(ResourceFontName(*run.Font)), attribute_.FontSize());
    shown = run.Font;
    // An operand that is an array, with position adjustments between its strings, needs TJ; a
    // single string needs Tj.
    WriteContent(run.Operand + (run.Operand.starts_with('[') ? " TJ\n" : " Tj\n"));
  }
  // Goes back to the font in attribute_, so the state and the content agree for the next text.
  if (shown != current) SetTextFont("/" + EscapeName(ResourceFontName(*current)), attribute_.FontSize());
}

void TPdfCanvas::PaintXObject(std::string_view name) { WriteContent("/" + EscapeName(name) + " Do\n"); }

void TPdfCanvas::SetFillRGB(std::int32_t color) { WriteContent(ColorToRGBText(color) + " rg\n"); }

void TPdfCanvas::SetStrokeRGB(std::int32_t color) { WriteContent(ColorToRGBText(color) + " RG\n"); }

void TPdfCanvas::UseFont(std::string_view name, float size) {
  TPdfFont& font = Doc().GetFont(name);
  // Leaves out the operator when neither font nor size changes. After a page switch to a new page
  // the state has no font, so the first call there gets through.
  if (&font == attribute_.Font() && size == attribute_.FontSize()) return;
  const std::string& resourceName = ResourceFontName(font);
  if (contents_) SetTextFont("/" + EscapeName(resourceName), size);
  attribute_.SetFont(&font);
  attribute_.SetFontSize(size);
}

const std::string& TPdfCanvas::ResourceFontName(TPdfFont& font) {
  const std::string& resourceName = font.Dictionary()->NameEntry("Name")->Value;
  TPdfDictionary* fonts = Doc().PageResource(Page(), "Font");
  // A font is entered once in each page that uses it, as a reference to the one dictionary they
  // share.
  if (!fonts->EntryValue(resourceName)) fonts->PutReference(resourceName, *font.Dictionary());
  return resourceName;
}

const std::string& TPdfCanvas::ResourceXObjectName(std::string_view name, const char* operation) {
  TPdfStream* image = Doc().FindXObject(name);
  // The caller's name goes into the message, as both drawing methods look up their image here.
  if (!image) throw EPdfInvalidValue(std::string(operation) + " --XObject not found: " + std::string(name));
  TPdfDictionary* xobjects = Doc().PageResource(Page(), "XObject");
  if (!xobjects->EntryValue(name)) xobjects->PutReference(name, *image);
  return image->Attributes().NameEntry("Name")->Value;
}

void TPdfCanvas::DrawXObject(float x, float y, float width, float height, std::string_view name) {
  // Looked up before SaveState, so an unknown name throws without leaving an unclosed save in the
  // content.
  const std::string& imageName = ResourceXObjectName(name, "DrawXObject");
  SaveState();
  // PDF paints an image into a square of 1 x 1, so the matrix stretches it to width and height and
  // moves its lower left corner to x, y. RestoreState keeps the matrix from later drawing.
  ConcatMatrix(width, 0, 0, height, x, y);
  PaintXObject(imageName);
  RestoreState();
}

void TPdfCanvas::DrawXObjectEx(float x, float y, float width, float height, float clipX, float clipY,
                               float clipWidth, float clipHeight, std::string_view name) {
  const std::string& imageName = ResourceXObjectName(name, "DrawXObjectEx");
  SaveState();
  // The clip rectangle comes before the matrix and is therefore in page units. EndPath closes the
  // path without painting it, which puts the clip into force.
  Rectangle(clipX, clipY, clipWidth, clipHeight);
  Clip();
  EndPath();
  ConcatMatrix(width, 0, 0, height, x, y);
  PaintXObject(imageName);
  RestoreState();
}

void TPdfCanvas::DrawTextInRect(TPdfRect rect, std::string_view text, TPdfAlignment alignment,
                                bool clipping) {
  const float offset = AlignedTextOffset(alignment, rect.Right - rect.Left, MeasureWidth(text));
  // Saving, clipping and restoring stay outside BeginText and EndText, because PDF does not allow
  // these operators within a text object.
  if (clipping) {
    SaveState();
    MoveTo(rect.Left, rect.Top);
    LineTo(rect.Left, rect.Bottom);
    LineTo(rect.Right, rect.Bottom);
    LineTo(rect.Right, rect.Top);
    ClosePath();
    Clip();
    EndPath();
  }
  BeginText();
  // The baseline lies 0.85 of the font size below the top edge, with y growing upwards: a top of
  // 700 and size 10 give 691.5.
  MoveTextPosition(rect.Left + offset, rect.Top - attribute_.FontSize() * 0.85f);
  ShowText(text);
  EndText();
  if (clipping) RestoreState();
}

void TPdfCanvas::ShowFittingPart(std::string_view line, float width) {
  ShowText(line.substr(0, static_cast<std::size_t>(FitCount(line, width))));
}

void TPdfCanvas::DrawWrappedText(TPdfRect rect, std::string_view text, bool wordWrap) {
  const float fontSize = attribute_.FontSize();
  const float leading = attribute_.Leading();
  // The top is kept apart because the callback below lowers rect.Top before the start position is
  // written.
  const float top = rect.Top;
  const TPdfCanvasAttribute::WrappedText wrapped =
      attribute_.WrapText(text, rect.Left, rect.Right, wordWrap, [&] {
        // Each further line must leave room for a whole font size above the bottom. With top 130,
        // bottom 100, size 10 and leading 12, the second line fits at 118, but a third at 106
        // would need 110, so the text is cut after two.
        rect.Top -= leading;
        return !(rect.Bottom + fontSize > rect.Top);
      });
  BeginText();
  MoveTextPosition(rect.Left, top - fontSize * 0.85f);
  for (std::size_t i = 0; i < wrapped.Lines.size(); ++i) {
    if (i > 0) NextLine();
    // An empty line still moves down through NextLine but shows nothing. A line that overruns the
    // box is cut at its right edge.
    if (!wrapped.Lines[i].empty()) ShowFittingPart(wrapped.Lines[i], rect.Right - rect.Left);
  }
  if (wrapped.Cut) NextLine();
  EndText();
}

// ---- document ----

TPdfDoc::TPdfDoc() : canvas_(std::make_unique<TPdfCanvas>(this)) {}

TPdfDoc::~TPdfDoc() { FreeDocument(); }

// The order matters: the catalog has to exist before the outline root and the page tree are hung
// on it, and the fallback fonts need the table. isOpen_ comes last. Writing starts at object 1, as
// PDF reserves number 0.
void TPdfDoc::InitDocument() {
  FreeDocument();
  xref_ = std::make_unique<TPdfXref>();
  trailer_ = std::make_unique<TPdfDictionary>(xref_.get());
  trailer_->PutEntry("Size", std::make_unique<TPdfNumber>(0));
  MakeCatalog();
  if (UseOutlines) MakeOutlineRoot();
  MakeInfo();
  info_->SetCreationDate(Now());
  pagesNode_ = MakePagesNode(nullptr);
  fallbacks_ = std::make_unique<TPdfFontFallbacks>(*xref_);
  nextToWrite_ = 1;
  isOpen_ = true;
}

void TPdfDoc::MakeCatalog() {
  auto* dict = xref_->Add(std::make_unique<TPdfDictionary>(xref_.get()));
  dict->PutEntry("Type", std::make_unique<TPdfName>("Catalog"));
  root_ = std::make_unique<TPdfCatalog>();
  root_->SetData(dict);
  trailer_->PutReference("Root", *dict);
}

void TPdfDoc::MakeOutlineRoot() {
  auto* dict = xref_->Add(std::make_unique<TPdfDictionary>(xref_.get()));
  dict->PutEntry("Type", std::make_unique<TPdfName>("Outlines"));
  outlineRoot_ = std::make_unique<TPdfOutlineRoot>();
  outlineRoot_->SetData(dict);
  outlineRoot_->StoreKeys();
  root_->Dictionary()->PutReference("Outlines", *dict);
}

void TPdfDoc::MakeInfo() {
  auto* dict = xref_->Add(std::make_unique<TPdfDictionary>(xref_.get()));
  dict->PutEntry("Producer", std::make_unique<TPdfText>(std::string(kProducer)));
  info_ = std::make_unique<TPdfInfo>();
  info_->SetData(dict);
  trailer_->PutReference("Info", *dict);
}

void TPdfDoc::FreeDocument() {
  if (!isOpen_) return;
  // Whatever points into the table goes before the table: images in the making, names, fonts,
  // wrappers and the canvas's page. The fonts go before fallbacks_, which they were created with.
  imagesInMaking_.clear();
  saving_ = false;
  xobjects_.clear();
  while (!fonts_.empty()) fonts_.pop_back();
  fallbacks_.reset();
  outlineRoot_.reset();
  info_.reset();
  root_.reset();
  canvas_->Detach();
  xref_.reset();
  trailer_.reset();
  pagesNode_ = nullptr;
  isOpen_ = false;
}

TPdfCanvas& TPdfDoc::Canvas() {
  if (!isOpen_) throw EPdfInvalidOperation("GetCanvas --Document is null");
  return *canvas_;
}

TPdfInfo& TPdfDoc::Info() {
  if (!isOpen_) throw EPdfInvalidOperation("GetInfo --this method can not use this state..");
  return *info_;
}

TPdfCatalog& TPdfDoc::Root() {
  if (!isOpen_) throw EPdfInvalidOperation("GetRoot --this method can not use this state..");
  return *root_;
}

TPdfOutlineRoot& TPdfDoc::OutlineRoot() {
  if (!isOpen_) throw EPdfInvalidOperation("GetOutlineRoot --document is null..");
  // The outline root exists only if UseOutlines was set when InitDocument ran; setting it later
  // does not create one.
  if (!UseOutlines || !outlineRoot_) throw EPdfInvalidOperation("GetOutlineRoot --not use outline mode..");
  return *outlineRoot_;
}

void TPdfDoc::AppendKid(TPdfDictionary& node, const TPdfDictionary& kid) {
  TPdfArray* kids = node.ArrayEntry("Kids");
  kids->AppendReference(kid);
  // PDF expects the number of pages in Count. The number of direct kids is the same thing as long
  // as pages hang straight from one node, which is how InitDocument and AddPage build the tree.
  node.NumberEntry("Count")->Value = kids->ItemCount();
}

TPdfDictionary* TPdfDoc::MakePagesNode(TPdfDictionary* parent) {
  auto* node = xref_->Add(std::make_unique<TPdfDictionary>(xref_.get()));
  node->PutEntry("Type", std::make_unique<TPdfName>("Pages"));
  node->PutEntry("Kids", std::make_unique<TPdfArray>(xref_.get()));
  node->PutEntry("Count", std::make_unique<TPdfNumber>(0));
  // Type, Kids and Count are already in place here, because SetPages checks the type and AppendKid
  // changes the other two. A node without a parent becomes the root of the tree.
  if (parent && TypeNameOf(*parent) == "Pages")
    AppendKid(*parent, *node);
  else
    root_->SetPages(*node);
  return node;
}

void TPdfDoc::AddPage() {
  if (!pagesNode_) throw EPdfInvalidOperation("AddPage --current pages null.");
  auto* page = xref_->Add(std::make_unique<TPdfDictionary>(xref_.get()));
  AppendKid(*pagesNode_, *page);
  page->PutEntry("Type", std::make_unique<TPdfName>("Page"));
  page->PutReference("Parent", *pagesNode_);
  page->PutEntry("MediaBox",
                 TPdfArray::CreateNumberArray(xref_.get(), {0, 0, DefaultPageWidth, DefaultPageHeight}));
  // Each page gets Font and XObject dictionaries of its own, empty at first; the canvas fills them
  // as fonts and images are used.
  auto resources = std::make_unique<TPdfDictionary>(xref_.get());
  resources->PutEntry("Font", std::make_unique<TPdfDictionary>(xref_.get()));
  resources->PutEntry("XObject", std::make_unique<TPdfDictionary>(xref_.get()));
  auto procSet = std::make_unique<TPdfArray>(xref_.get());
  for (const char* name : {"PDF", "Text", "ImageC"}) procSet->AppendItem(std::make_unique<TPdfName>(name));
  resources->PutEntry("ProcSet", std::move(procSet));
  page->PutEntry("Resources", std::move(resources));
  auto* contents = xref_->Add(std::make_unique<TPdfStream>(xref_.get()));
  if (CompressionMethod == TPdfCompressionMethod::cmFlateDecode)
    contents->Attributes().ArrayEntry("Filter")->AppendItem(std::make_unique<TPdfName>("FlateDecode"));
  page->PutReference("Contents", *contents);
  // Last, because the switch writes the first font operator and so needs both the content stream
  // and the Font resources.
  canvas_->SwitchToPage(page);
}

TPdfDictionary* TPdfDoc::PageResource(TPdfDictionary& page, std::string_view name) const {
  TPdfDictionary* resources = page.DictionaryEntry("Resources");
  return resources ? resources->DictionaryEntry(name) : nullptr;
}

TPdfCanvas& TPdfDoc::MakeMeasuringCanvas() {
  // A real page is made although nothing will be written, since setting a font needs the page's
  // resources. Any open document is freed first.
  InitDocument();
  AddPage();
  canvas_->WritesNothing = true;
  return *canvas_;
}

TPdfFont& TPdfDoc::GetFont(std::string_view name) {
  if (!isOpen_) throw EPdfInvalidOperation("GetFont --document is null.");
  for (const auto& font : fonts_)
    if (font->RegisteredName() == name) return *font;
  return CreateFont(name);
}

TPdfFont& TPdfDoc::CreateFont(std::string_view name) {
  std::unique_ptr<TPdfFont> font = CreateStandardFont(*xref_, name, fallbacks_.get());
  if (!font) throw EPdfInvalidValue("CreateFont --InvalidFontName:" + std::string(name));
  // The resource name is the font's place in the list, F0 for the first. It stays unique because
  // fonts are only added until the document is freed.
  font->Dictionary()->PutEntry("Name", std::make_unique<TPdfName>("F" + std::to_string(fonts_.size())));
  fonts_.push_back(std::move(font));
  return *fonts_.back();
}

void TPdfDoc::AddImage(std::string_view name, std::unique_ptr<TPdfObject> image) {
  // Everything is checked before the table takes the image, so a refused image is freed with its
  // pointer and leaves no object behind.
  if (FindXObject(name))
    throw EPdfInvalidValue("AddImage --the image named " + std::string(name) + " is already exists..");
  auto* stream = dynamic_cast<TPdfStream*>(image.get());
  if (!stream || TypeNameOf(stream->Attributes()) != "XObject" ||
      !stream->Attributes().NameEntry("Subtype") ||
      stream->Attributes().NameEntry("Subtype")->Value != "Image")
    throw EPdfInvalidValue("AddImage --the image is not valid TPdfImage..");
  TPdfObject* added = xref_->AddObject(std::move(image));
  RegisterXObject(added, name);
  if (auto* picture = dynamic_cast<TPdfImage*>(added); picture && picture->BytesInMaking())
    TrackImageInMaking(*picture);
}

void TPdfDoc::TrackImageInMaking(TPdfImage& image) {
  // Finished pictures are dropped from the list first, so only those still in work count against
  // the limit. A fifth one then makes the caller take the oldest's bytes before going on.
  std::erase_if(imagesInMaking_, [](const TPdfImage* i) { return !i->BytesInMaking(); });
  imagesInMaking_.push_back(&image);
  while (imagesInMaking_.size() > kImagesInMaking) {
    TPdfImage* oldest = imagesInMaking_.front();
    imagesInMaking_.pop_front();
    oldest->TakeMadeBytes();
  }
}

void TPdfDoc::RegisterXObject(TPdfObject* object, std::string_view name) {
  if (!object) throw EPdfInvalidValue("RegisterXObject --AObject is null");
  auto* stream = dynamic_cast<TPdfStream*>(object);
  if (!stream || TypeNameOf(stream->Attributes()) != "XObject")
    throw EPdfInvalidValue("RegisterXObject --not XObject");
  // The document's table owns every registered object; AddImage puts it there first.
  if (object->Kind() != TPdfObjectKind::okIndirect)
    throw EPdfInvalidOperation("internal error wrong object type");
  // A stream that already has a Name counts as registered and keeps it; no entry is made under the
  // new name.
  if (stream->Attributes().NameEntry("Name")) return;
  if (FindXObject(name)) throw EPdfInvalidValue("RegisterXObject --dupulicate name: " + std::string(name));
  xobjects_.emplace(name, stream);
  stream->Attributes().PutEntry("Name", std::make_unique<TPdfName>(std::string(name)));
}

TPdfStream* TPdfDoc::FindXObject(std::string_view name) const {
  const auto found = xobjects_.find(name);
  return found == xobjects_.end() ? nullptr : found->second;
}

// ---- saving ----

void TPdfDoc::PrepareSave(const char* operation) {
  if (!isOpen_) throw EPdfInvalidOperation(std::string(operation) + " --there is no document to save.");
  // Called for its check alone: it throws when the canvas has no page, so a document without pages
  // is not saved.
  canvas_->Page();
  info_->SetModDate(Now());
  root_->WriteOpenAction();
  if (UseOutlines && outlineRoot_) outlineRoot_->StoreKeys();
}

void TPdfDoc::WriteObject(TPdfOutput& out, int number) {
  // The listener is told before the object is written. The total leaves out entry 0 and, in a
  // stepwise save, grows as pages are added.
  if (saveListener_) saveListener_->DoSaveStream(++objectsWritten_, xref_->EntryCount() - 1);
  TPdfXrefEntry& entry = xref_->EntryAt(number);
  // The offset must be taken before the object is written, as the cross-reference table points to
  // its first byte.
  entry.ByteOffset = out.Position();
  entry.Value->WriteIndirect(out);
}

void TPdfDoc::SaveToStream(TPdfOutput& stream) {
  PrepareSave("SaveToStream");
  // The offsets count from the start of the file, so the output is emptied before the header is
  // written.
  stream.Reset();
  objectsWritten_ = 0;
  // Has to come before the loop, since each object is written once and could not take up later
  // changes.
  fallbacks_->Complete();
  stream.Write("%PDF-1.2 \r\n");
  for (int i = 1; i < xref_->EntryCount(); ++i) WriteObject(stream, i);
  WriteXrefAndTrailer(stream);
  stream.Commit();
}

void TPdfDoc::BeginSave(TPdfOutput& out) {
  PrepareSave("SaveToStream");
  out.Reset();
  nextToWrite_ = 1;
  objectsWritten_ = 0;
  saving_ = true;
  out.Write("%PDF-1.2 \r\n");
}

void TPdfDoc::WriteNextObjects(TPdfOutput& out, bool waitForImages) {
  // Goes on where the last step stopped. An object already written is not written again, so a page
  // must be finished before the SaveStep that writes it.
  for (const int count = xref_->EntryCount(); nextToWrite_ < count; ++nextToWrite_) {
    if (WrittenAtEnd(nextToWrite_)) continue;
    auto* image = dynamic_cast<TPdfImage*>(xref_->EntryAt(nextToWrite_).Value.get());
    // Stops at the first picture that is not ready, even if later ones are; nextToWrite_ stays on
    // it for the next step.
    if (image && !waitForImages && !image->BytesReady()) return;
    // An image whose making failed fails the save before its object is begun.
    if (image) image->TakeMadeBytes();
    WriteObject(out, nextToWrite_);
    if (image) ReleaseWrittenImage(*image);
  }
}

bool TPdfDoc::WrittenAtEnd(int number) const {
  // The page tree changes with every page, and the fallback fonts that WrittenLast names are held
  // back too; EndSave writes them after all other objects.
  if (number == pagesNode_->ObjectNumber()) return true;
  const std::vector<const TPdfObject*> fonts = fallbacks_->WrittenLast();
  return std::any_of(fonts.begin(), fonts.end(),
                     [&](const TPdfObject* font) { return font->ObjectNumber() == number; });
}

std::set<char32_t> TPdfDoc::MissingCharacters() const {
  return fallbacks_ ? fallbacks_->Missing() : std::set<char32_t>();
}

void TPdfDoc::SaveStep(TPdfOutput& out) {
  if (!isOpen_) throw EPdfInvalidOperation("SaveToStream --there is no document to save.");
  if (!saving_) throw EPdfInvalidOperation("SaveStep --BeginSave was not called.");
  // Two pictures of 3000 x 3000 in the making count 72,000,000 bytes, above the limit of
  // 67,108,864, so this step waits for them; one alone, at 36,000,000, does not hold it up.
  std::int64_t inMaking = 0;
  for (TPdfImage* image : imagesInMaking_)
    if (image->BytesInMaking()) inMaking += PictureBytes(*image);
  WriteNextObjects(out, inMaking > kPictureBytesInMaking);
}

void TPdfDoc::EndSave(TPdfOutput& out) {
  if (!isOpen_ || !saving_) throw EPdfInvalidOperation("EndSave --BeginSave was not called.");
  fallbacks_->Complete();
  // Waits for every remaining picture. The objects held back follow, and the table comes last
  // because it needs the offsets of them all.
  WriteNextObjects(out, true);
  for (const TPdfObject* font : fallbacks_->WrittenLast()) WriteObject(out, font->ObjectNumber());
  WriteObject(out, pagesNode_->ObjectNumber());
  WriteXrefAndTrailer(out);
  saving_ = false;
}

void TPdfDoc::WriteXrefAndTrailer(TPdfOutput& stream) {
  // Taken before the table is written, because startxref must give the table's own first byte.
  xrefAddress_ = stream.Position();
  xref_->WriteXrefTable(stream);
  // Size counts entry 0 too: a document with objects 1 to 11 has a Size of 12.
  trailer_->NumberEntry("Size")->Value = xref_->EntryCount();
  stream.Write("trailer\r\n");
  trailer_->WriteTo(stream);
  stream.Write("\r\nstartxref\r\n" + std::to_string(xrefAddress_) + "\r\n%%EOF\r\n");
}

}  // namespace ravelo
