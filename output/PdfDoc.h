#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "output/PdfFonts.h"
#include "output/PdfObjects.h"
#include "output/PdfUnicodeFont.h"

// One PDF document while it is built: its objects, catalog, information, pages, fonts, images
// and the canvas of the current page; written all at once or page by page.
namespace ravelo {

// The listener of a save: told of every object before it is written.
class TAbstractRpReport {
 public:
  using TRpSaveStreamEvent = std::function<void(int progress, int completion)>;
  virtual ~TAbstractRpReport() = default;
  void DoSaveStream(int progress, int completion) const {
    if (OnSaveStream) OnSaveStream(progress, completion);
  }
  TRpSaveStreamEvent OnSaveStream;
};

enum class TPdfCompressionMethod { cmNone, cmFlateDecode };
enum class TPdfPageLayout { plSinglePage, plOneColumn, plTwoColumnLeft, plTwoColumnRight };
enum class TPdfPageMode { pmUseNone, pmUseOutlines, pmUseThumbs, pmFullScreen };
enum class TPdfViewerPreference { vpHideToolbar, vpHideMenubar, vpHideWindowUI, vpFitWindow, vpCenterWindow };
// A set of viewer preferences, one bit per member.
using TPdfViewerPreferences = std::uint8_t;
constexpr TPdfViewerPreferences ViewerPreferenceBit(TPdfViewerPreference p) {
  return static_cast<TPdfViewerPreferences>(1u << static_cast<unsigned>(p));
}

// Alignment of a line of text in its box.
enum class TPdfAlignment { taLeftJustify = 0, taRightJustify = 1, taCenter = 2 };

// Where a line textWidth wide starts, from the left edge of a box boxWidth wide: right-aligned
// text ends at the edge less its width to the nearest point, centred text starts at the
// nearest point.
float AlignedTextOffset(TPdfAlignment alignment, float boxWidth, float textWidth);

class TPdfInfo : public TPdfDictionaryWrapper {
 public:
  // Texts are UTF-8.
  void SetAuthor(std::string_view value) { PutText("Author", value); }
  void SetCreator(std::string_view value) { PutText("Creator", value); }
  void SetKeywords(std::string_view value) { PutText("Keywords", value); }
  void SetSubject(std::string_view value) { PutText("Subject", value); }
  void SetTitle(std::string_view value) { PutText("Title", value); }
  void SetCreationDate(TDateTime value) { PutDate("CreationDate", value); }
  void SetModDate(TDateTime value) { PutDate("ModDate", value); }

 private:
  void PutText(std::string_view key, std::string_view value);
  void PutDate(std::string_view key, TDateTime value);
};

class TPdfCatalog : public TPdfDictionaryWrapper {
 public:
  void SetPageLayout(TPdfPageLayout layout);
  void SetPageMode(TPdfPageMode mode);
  void SetNonFullScreenPageMode(TPdfPageMode mode);
  void SetViewerPreference(TPdfViewerPreferences preferences);
  // Takes only a dictionary whose type is "Pages".
  void SetPages(const TPdfDictionary& pages);
  void WriteOpenAction();

 private:
  void PutNameInPlace(TPdfDictionary& dict, std::string_view key, std::string_view name);
  // The catalog's ViewerPreferences dictionary, made when it has none.
  TPdfDictionary& ViewerPreferences();
};

// The root of the document outline, which stays empty.
class TPdfOutlineRoot : public TPdfDictionaryWrapper {
 public:
  void StoreKeys();
};

// The text state of the canvas; a value out of its range raises EPdfInvalidValue.
class TPdfCanvasAttribute {
 public:
  float WordSpace() const { return wordSpace_; }
  float CharSpace() const { return charSpace_; }
  float FontSize() const { return fontSize_; }
  float Leading() const { return leading_; }
  std::uint16_t HorizontalScaling() const { return horizontalScaling_; }
  TPdfFont* Font() const { return font_; }

  void SetWordSpace(float value);
  void SetCharSpace(float value);
  void SetFontSize(float value);
  void SetLeading(float value);
  void SetHorizontalScaling(int value);
  void SetFont(TPdfFont* font) { font_ = font; }

  // Width of text in points under this state; FitCount gives the length in bytes of the
  // leading characters that fit width.
  float MeasureWidth(std::string_view text) const;
  int FitCount(std::string_view text, float width) const;

  // The lines of text in a box from left to right: a break at every CR LF and, with wordWrap,
  // before a word that would pass right. anotherLineFits is asked at every break; when it says
  // no, the rest is dropped and Cut is set. Lines keep their blanks and are not cut to the box.
  struct WrappedText {
    std::vector<std::string> Lines;
    bool Cut = false;
  };
  WrappedText WrapText(std::string_view text, float left, float right, bool wordWrap,
                       const std::function<bool()>& anotherLineFits) const;

 private:
  float CharWidth(char32_t c, bool last) const;
  float wordSpace_ = 0;
  float charSpace_ = 0;
  float fontSize_ = 0;
  float leading_ = 0;
  std::uint16_t horizontalScaling_ = 100;
  TPdfFont* font_ = nullptr;
};

class TPdfDoc;

// Writes the content stream of the current page, one operator a line. Texts are UTF-8 (a byte
// that starts no UTF-8 sequence reads as the Windows-1252 character); a character the current
// font lacks is shown in an embedded system font that has it. Numbers have at most two decimals.
class TPdfCanvas {
 public:
  explicit TPdfCanvas(TPdfDoc* doc) : doc_(doc) {}

  TPdfDoc& Doc() const;
  TPdfDictionary& Page() const;
  TPdfStream* Contents() const { return contents_; }
  TPdfCanvasAttribute& Attribute() { return attribute_; }
  const TPdfCanvasAttribute& Attribute() const { return attribute_; }
  bool WritesNothing = false;

  void SwitchToPage(TPdfDictionary* page);
  // Forgets the page (the document that held it is gone).
  void Detach();
  float PageHeight() const;
  void SetMediaWidth(int width);
  void SetMediaHeight(int height);

  void SaveState() { WriteContent("q\n"); }
  void RestoreState() { WriteContent("Q\n"); }
  void ConcatMatrix(float a, float b, float c, float d, float e, float f);
  void SetDashPattern(const std::vector<std::uint8_t>& values, std::uint8_t phase);
  void SetLineWidth(float width);
  void MoveTo(float x, float y);
  void LineTo(float x, float y);
  void Rectangle(float x, float y, float width, float height);
  void ClosePath() { WriteContent("h\n"); }
  void EndPath() { WriteContent("n\n"); }
  void Stroke() { WriteContent("S\n"); }
  void CloseAndStroke() { WriteContent("s\n"); }
  void Fill() { WriteContent("f\n"); }
  void CloseFillAndStroke() { WriteContent("b\n"); }
  void Clip() { WriteContent("W\n"); }
  void SetCharSpace(float value);
  void SetWordSpace(float value);
  void SetLeading(float value);
  void SetTextFont(std::string_view resourceName, float size);
  void BeginText() { WriteContent("BT\n"); }
  void EndText() { WriteContent("ET\n"); }
  void MoveTextPosition(float x, float y);
  void NextLine() { WriteContent("T*\n"); }
  // Shows text in the current font, switching to an embedded font and back where needed.
  void ShowText(std::string_view text);
  void PaintXObject(std::string_view name);
  // Colours are 0x00BBGGRR; 0 or less is black.
  void SetFillRGB(std::int32_t color);
  void SetStrokeRGB(std::int32_t color);

  void UseFont(std::string_view name, float size);
  float MeasureWidth(std::string_view text) const { return attribute_.MeasureWidth(text); }
  int FitCount(std::string_view text, float width) const { return attribute_.FitCount(text, width); }

  void DrawXObject(float x, float y, float width, float height, std::string_view name);
  void DrawXObjectEx(float x, float y, float width, float height, float clipX, float clipY, float clipWidth,
                     float clipHeight, std::string_view name);
  void DrawTextInRect(TPdfRect rect, std::string_view text, TPdfAlignment alignment, bool clipping);
  void DrawWrappedText(TPdfRect rect, std::string_view text, bool wordWrap);

 private:
  void WriteContent(std::string_view text);
  // The number at index of the page's MediaBox; null when the box has no such number.
  TPdfNumber* MediaBoxNumber(int index) const;
  void SetMediaBoxNumber(int index, int value);
  void LoadPageState();
  void StorePageState();
  const std::string& ResourceXObjectName(std::string_view name, const char* operation);
  // The font's name among the page's resources, where it is put when missing.
  const std::string& ResourceFontName(TPdfFont& font);
  void ShowFittingPart(std::string_view line, float width);

  TPdfDoc* doc_;
  TPdfDictionary* page_ = nullptr;
  TPdfStream* contents_ = nullptr;
  TPdfCanvasAttribute attribute_;
};

class TPdfDoc {
 public:
  TPdfDoc();
  ~TPdfDoc();
  TPdfDoc(const TPdfDoc&) = delete;
  TPdfDoc& operator=(const TPdfDoc&) = delete;

  void InitDocument();
  void FreeDocument();
  bool IsOpen() const { return isOpen_; }

  TPdfCanvas& Canvas();
  TPdfInfo& Info();
  TPdfCatalog& Root();
  TPdfOutlineRoot& OutlineRoot();
  TPdfXref& Xref() { return *xref_; }
  TPdfDictionary* PagesNode() const { return pagesNode_; }
  TPdfDictionary& TrailerAttributes() { return *trailer_; }

  TPdfDictionary* MakePagesNode(TPdfDictionary* parent);
  void AddPage();
  TPdfDictionary* PageResource(TPdfDictionary& page, std::string_view name) const;
  // Opens a one-page document whose canvas only measures text.
  TPdfCanvas& MakeMeasuringCanvas();
  void AttachReport(const TAbstractRpReport* report) { saveListener_ = report; }

  TPdfFont& GetFont(std::string_view name);
  TPdfFont& CreateFont(std::string_view name);
  // The characters of the shown texts that no font has, written as "?".
  std::set<char32_t> MissingCharacters() const;

  void AddImage(std::string_view name, std::unique_ptr<TPdfObject> image);
  void RegisterXObject(TPdfObject* object, std::string_view name);
  TPdfStream* FindXObject(std::string_view name) const;

  // All at once; stream.Commit() ends it.
  void SaveToStream(TPdfOutput& stream);
  // Incrementally into one output, which EndSave leaves to be committed: BeginSave, a SaveStep
  // per page, then EndSave. A step writes the objects made since the last one, in their order,
  // up to the first image whose bytes are still in the making; the pages node waits for
  // EndSave, which writes it after every other object, with all its kids.
  void BeginSave(TPdfOutput& out);
  void SaveStep(TPdfOutput& out);
  void EndSave(TPdfOutput& out);
  void WriteXrefAndTrailer(TPdfOutput& stream);

  std::uint16_t DefaultPageWidth = 596;
  std::uint16_t DefaultPageHeight = 842;
  TPdfCompressionMethod CompressionMethod = TPdfCompressionMethod::cmNone;
  bool UseOutlines = false;
  std::int32_t NextToWrite() const { return nextToWrite_; }

 private:
  void MakeCatalog();
  void MakeOutlineRoot();
  void MakeInfo();
  void AppendKid(TPdfDictionary& node, const TPdfDictionary& kid);
  void PrepareSave(const char* operation);
  void WriteObject(TPdfOutput& out, int number);
  // Writes the objects from NextToWrite on, but the pages node; without waitForImages it stops
  // at an image whose bytes are still in the making.
  void WriteNextObjects(TPdfOutput& out, bool waitForImages);
  // Keeps image among the images in the making, waiting for the oldest while too many are.
  void TrackImageInMaking(TPdfImage& image);
  // The pages node and the embedded fonts' dictionaries wait for the end of the save.
  bool WrittenAtEnd(int number) const;

  std::unique_ptr<TPdfCanvas> canvas_;
  std::unique_ptr<TPdfXref> xref_;
  std::unique_ptr<TPdfDictionary> trailer_;
  std::int64_t xrefAddress_ = 0;
  // The registered XObjects by name: a report of many pages looks each name up several times.
  std::map<std::string, TPdfStream*, std::less<>> xobjects_;
  std::vector<std::unique_ptr<TPdfFont>> fonts_;
  std::unique_ptr<TPdfFontFallbacks> fallbacks_;
  std::unique_ptr<TPdfCatalog> root_;
  std::unique_ptr<TPdfInfo> info_;
  std::unique_ptr<TPdfOutlineRoot> outlineRoot_;
  TPdfDictionary* pagesNode_ = nullptr;
  const TAbstractRpReport* saveListener_ = nullptr;
  // The images whose bytes may still be in the making, oldest first: a report of many pages
  // never holds more than a few of its pictures at once.
  std::deque<TPdfImage*> imagesInMaking_;
  std::int32_t nextToWrite_ = 1;
  // Objects written by the save under way, the measure of its progress.
  std::int32_t objectsWritten_ = 0;
  bool saving_ = false;
  bool isOpen_ = false;
};

}  // namespace ravelo
