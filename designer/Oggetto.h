#pragma once

#include <QPoint>
#include <QSize>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "designer/Anglelabel.h"
#include "designer/Componentfile.h"
#include "designer/Schemafile.h"
#include "foundation/Exception.h"
#include "foundation/StringList.h"
#include "renderers/Canvas.h"
#include "renderers/ControlModel.h"

class QPainter;

namespace ravelo {

// "True" or "False"; a stored boolean is true exactly when its value, upper-cased, is "TRUE".
const char* BoolText(bool value);
bool IsTrueText(std::string_view value);

// The textual form of a font: "<name>,<size>,<colour>," then "Bold,", "Italic,",
// "Underline," for the styles set.
std::string FontToString(const TFont& font);
// Reads the comma-ended parts of text into font: name, size (8 when not a number), colour (0
// when not a number), and adds the styles named; what the text leaves out stays.
void StringToFont(std::string_view text, TFont& font);

enum TLabelPosition : int { lpAbove, lpLeft, lpRight, lpBelow };

// The buttons of the text editor an object honours: the font dialog, the three style buttons
// and the three alignment buttons.
struct TTextEditorButtons {
  bool Font = true;
  bool Styles = false;
  bool Alignment = false;
  bool operator==(const TTextEditorButtons&) const = default;
};

// The base of the annotation objects: a drawing model (the body) with its geometry, its
// identity strings, a caption beside it, a text, a font and four capability flags. Objects
// paint themselves on any QPainter and keep no widget; a designer wraps the body in one.
class TOggetto {
 public:
  virtual ~TOggetto() = default;
  TOggetto(const TOggetto&) = delete;
  TOggetto& operator=(const TOggetto&) = delete;

  bool HasPen() const { return hasPen_; }
  bool HasBrush() const { return hasBrush_; }
  bool HasFont() const { return hasFont_; }
  bool HasText() const { return hasText_; }

  virtual std::string GetClassName() const = 0;
  // The kind word of schema files ("Forma", "Linea", ...).
  virtual std::string KindOf() const = 0;

  // Positions and sizes are kept inside kMaxObjectCoordinate; negative sizes become 0.
  virtual void SetPosition(int x, int y);
  virtual void SetSize(int w, int h);
  QPoint GetPosition() const { return {x_, y_}; }
  QSize GetSize() const { return {w_, h_}; }

  virtual std::optional<TPen> GetPen() const { return std::nullopt; }
  virtual std::optional<TBrush> GetBrush() const { return std::nullopt; }
  // The object's own font; none for objects without one.
  virtual const TFont* GetFont() const { return &font_; }
  virtual void SetPen(const TPen&) {}
  virtual void SetBrush(const TBrush&) {}
  virtual void SetFont(const TFont& font) { font_ = font; }
  virtual void SetAlignment(int) {}
  virtual int GetAlignment() const { return 0; }

  // Clockwise quarter turns (90, 180, 270) and mirrors; the base does nothing.
  virtual void Rotate(int angle) {}
  virtual void FlipVertical() {}
  virtual void FlipHorizontal() {}

  // The body: the drawing control, at the object's position and size.
  virtual const TControlModel& GetControl() const = 0;

  // The body of the object's schema section: the list is emptied, then the common keys,
  // the class keys and "KindOf" are appended.
  virtual void SaveToStrings(TStringList& lines) const = 0;
  // Reads a schema section; EConvertError for an integer key that is not one.
  virtual void LoadFromStrings(const TStringList& lines) = 0;

  const TStringList& GetText() const { return text_; }
  virtual void SetText(const TStringList& lines);
  virtual bool IsPanel() const { return false; }
  // The font names the text editor offers: every font of the system.
  virtual std::vector<std::string> GetAvailableFonts() const;
  virtual void AfterTextEdit(bool autosize) {}
  // The text editor's buttons this object honours; the base takes only the font dialog.
  virtual TTextEditorButtons PrepareTextEditor() const { return {}; }
  // Whether a double click on the object opens its text editor.
  virtual bool EditOnDoubleClick() const { return false; }

  // Paints the body at its position and then the caption, in the container's coordinates.
  void Paint(QPainter& painter) const;

  // The body's visibility; the caption keeps its own.
  bool IsVisible() const { return visible_; }
  void Show() { visible_ = true; }
  void Hide() { visible_ = false; }
  int GetTag() const { return tag_; }
  void SetTag(int tag) { tag_ = tag; }

  const std::string& GetName() const { return name_; }
  // The caption follows the name when it showed the old one.
  void SetName(const std::string& name);
  const std::string& GetType() const { return type_; }
  void SetType(std::string value) { type_ = std::move(value); }
  const std::string& GetBase() const { return base_; }
  void SetBase(std::string value) { base_ = std::move(value); }
  const std::string& GetRefBase() const { return refBase_; }
  void SetRefBase(std::string value) { refBase_ = std::move(value); }
  const std::string& GetDbTypes() const { return dbTypes_; }
  void SetDbTypes(std::string value) { dbTypes_ = std::move(value); }

  int GetLabelPosition() const { return labelPosition_; }
  void SetLabelPosition(int position);
  void SetLabelFont(const TFont& font);
  const std::string& GetLabelCaption() const { return caption_.Text; }
  void SetLabelCaption(const std::string& text);
  bool IsLabelVisible() const { return caption_.Visible; }
  void SetLabelVisible(bool visible) { caption_.Visible = visible; }
  const TAngleLabel& Caption() const { return caption_; }

  int GetRotation() const { return r_; }
  int GetMirrorV() const { return v_; }
  int GetMirrorO() const { return o_; }
  void ResetTransform() { r_ = v_ = o_ = 0; }

 protected:
  TOggetto() = default;
  void InitCapabilities(bool pen, bool brush, bool font, bool text);
  // The font of new text-bearing objects: the default face at 8 points; applied with SetFont.
  void UseDefaultFont();
  // A new object from a component file: the body's size, at (0, 0).
  void PlaceNew(QSize size);
  // Moves the body to the object's bounds and places the caption.
  void SyncBody();
  virtual TControlModel& Body() = 0;
  // Places the caption beside the body by the label position.
  void PlaceLabel();

  // The keys every schema section and every component file carries.
  void SaveCommonKeys(TStringList& lines) const;
  void LoadCommonKeys(const TStringList& lines);
  void ReadComponentCommonKeys(const TComponentFile& file);

  int r_ = 0;
  int v_ = 0;
  int o_ = 0;
  TFont font_;

 private:
  int x_ = 0;
  int y_ = 0;
  int w_ = 0;
  int h_ = 0;
  std::string dbTypes_, type_, name_, base_, refBase_;
  TAngleLabel caption_;
  int labelPosition_ = lpBelow;
  TStringList text_;
  bool hasPen_ = false, hasBrush_ = false, hasFont_ = false, hasText_ = false;
  bool visible_ = true;
  int tag_ = 0;
};

// The lines of a text value: each followed by "§"; decoding drops only an empty last part.
std::string EncodeTextValue(const TStringList& lines);
TStringList DecodeTextValue(std::string_view value);

}  // namespace ravelo
