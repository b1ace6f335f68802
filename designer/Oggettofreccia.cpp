#include "designer/Oggettofreccia.h"

#include "designer/Oggettovettoriale.h"

namespace ravelo {
namespace {

constexpr std::string_view kNone = "(None)";

// Head sizes stay inside the object's bounds.
int HeadSize(std::string_view text) { return StrToIntInRange(text, 0, kMaxObjectCoordinate); }

int PenWidth(std::string_view text) { return StrToIntInRange(text, 0, kMaxPenWidth); }

bool IsStep(TEditableLineDirection d) { return d >= drHStepTopRightBottomLeft; }

// Reads a component key into set, through read, when it is present and not "(None)".
template <class Read, class Set>
void ReadPresent(const TComponentFile& component, std::string_view key, Read read, Set set) {
  const std::string value = component.Read(key, kNone);
  if (value != kNone) set(read(value));
}

}  // namespace

TOggettoFreccia::TOggettoFreccia(const TComponentFile& component) {
  ReadComponentCommonKeys(component);
  TPen pen = line_->Pen();
  ReadPresent(component, "Direction", StrToIntStrict,
              [&](int v) { line_->SetDirection(static_cast<TEditableLineDirection>(v)); });
  ReadPresent(component, "Cutter", StrToIntStrict, [&](int v) { line_->SetCutter(v); });
  ReadPresent(component, "PenWidth", PenWidth,
              [&](int v) { pen = StoredPen(pen.color, static_cast<int>(pen.style), v); });
  ReadPresent(component, "PenColor", StrToIntStrict, [&](int v) { pen.color = v; });
  ReadPresent(component, "PenStyle", StrToIntStrict, [&](int v) { pen = StoredPen(pen.color, v, pen.width); });
  line_->SetPen(pen);
  ReadPresent(component, "ArrowFactor1", HeadSize, [&](int v) { line_->SetArrowFactor1(v); });
  ReadPresent(component, "ArrowFactor2", HeadSize, [&](int v) { line_->SetArrowFactor2(v); });
  SetBase(component.Path());
  PlaceNew(QSize(line_->Width(), line_->Height()));
  InitCapabilities(true, false, false, false);
}

TOggettoFreccia::TOggettoFreccia(const TStringList& section) {
  LoadFromStrings(section);
  InitCapabilities(true, false, false, false);
}

void TOggettoFreccia::SwapHeads() {
  const int start = line_->ArrowFactor1();
  line_->SetArrowFactor1(line_->ArrowFactor2());
  line_->SetArrowFactor2(start);
}

void TOggettoFreccia::ReflectStep() {
  line_->SetCutter(100 - line_->Cutter());
  SwapHeads();
}

void TOggettoFreccia::Rotate(int angle) {
  const int turn = ((angle % 360) + 360) % 360;
  if (turn == 180) {
    if (IsStep(line_->Direction())) line_->SetCutter(100 - line_->Cutter());
    SwapHeads();
  } else if (IsQuarterTurn(turn)) {
    line_->SetDirection(static_cast<TEditableLineDirection>(line_->Direction() ^ 1));
    SetSize(GetSize().height(), GetSize().width());
  }
}

void TOggettoFreccia::FlipVertical() {
  switch (line_->Direction()) {
    case drHStepTopRightBottomLeft: line_->SetDirection(drHStepTopLeftBottomRight); break;
    case drHStepTopLeftBottomRight: line_->SetDirection(drHStepTopRightBottomLeft); break;
    case drVStepTopLeftBottomRight:
    case drVStepTopRightBottomLeft: ReflectStep(); break;
    case drTopLeftBottomRight: line_->SetDirection(drTopRightBottomLeft); break;
    case drTopRightBottomLeft: line_->SetDirection(drTopLeftBottomRight); break;
    default: break;
  }
}

void TOggettoFreccia::FlipHorizontal() {
  switch (line_->Direction()) {
    case drVStepTopLeftBottomRight: line_->SetDirection(drVStepTopRightBottomLeft); break;
    case drVStepTopRightBottomLeft: line_->SetDirection(drVStepTopLeftBottomRight); break;
    case drHStepTopRightBottomLeft:
      line_->SetDirection(drHStepTopLeftBottomRight);
      ReflectStep();
      break;
    case drHStepTopLeftBottomRight:
      line_->SetDirection(drHStepTopRightBottomLeft);
      ReflectStep();
      break;
    case drTopLeftBottomRight: line_->SetDirection(drTopRightBottomLeft); break;
    case drTopRightBottomLeft: line_->SetDirection(drTopLeftBottomRight); break;
    default: break;
  }
}

void TOggettoFreccia::SetConnectedObjects(const TOggetto* first, const TOggetto* second) {
  first_ = first;
  second_ = second;
}

bool TOggettoFreccia::ConnectObjects() {
  if (!first_ || !second_) return false;
  const QPoint a = first_->GetPosition(), b = second_->GetPosition();
  const QSize as = first_->GetSize(), bs = second_->GetSize();
  const int startX = a.x() + as.width() / 2;
  if (b.x() <= a.x()) return false;
  if (b.y() > a.y()) {
    const int h = b.y() - (a.y() + as.height() / 2);
    if (h < 0) return false;
    line_->SetDirection(drTopLeftBottomRight);
    SetPosition(startX, a.y() + as.height());
    SetSize(b.x() - startX, h);
  } else {
    const int h = a.y() - (b.y() + bs.height() / 2);
    if (h < 0) return false;
    line_->SetDirection(drTopRightBottomLeft);
    SetPosition(startX, b.y() + bs.height() / 2);
    SetSize(b.x() - startX, h);
  }
  return true;
}

void TOggettoFreccia::SaveToStrings(TStringList& lines) const {
  lines.Clear();
  SaveCommonKeys(lines);
  lines.Add("Direction=" + std::to_string(line_->Direction()));
  lines.Add("Cutter=" + std::to_string(line_->Cutter()));
  lines.Add("PenWidth=" + std::to_string(line_->Pen().width));
  lines.Add("PenColor=" + std::to_string(line_->Pen().color));
  lines.Add("PenStyle=" + std::to_string(static_cast<int>(line_->Pen().style)));
  lines.Add("ArrowFactor1=" + std::to_string(line_->ArrowFactor1()));
  // Older readers take the start head from ArrowFactor2; the end head has a key of its own.
  lines.Add("ArrowFactor2=" + std::to_string(line_->ArrowFactor1()));
  lines.Add("ArrowEnd=" + std::to_string(line_->ArrowFactor2()));
  lines.Add("KindOf=Linea");
}

void TOggettoFreccia::LoadFromStrings(const TStringList& lines) {
  LoadCommonKeys(lines);
  line_->SetDirection(static_cast<TEditableLineDirection>(StrToIntStrict(lines.Value("Direction"))));
  line_->SetCutter(StrToIntStrict(lines.Value("Cutter")));
  const int width = PenWidth(lines.Value("PenWidth"));
  const int color = StrToIntStrict(lines.Value("PenColor"));
  line_->SetPen(StoredPen(color, StrToIntStrict(lines.Value("PenStyle")), width));
  line_->SetArrowFactor1(HeadSize(lines.Value("ArrowFactor1")));
  line_->SetArrowFactor1(HeadSize(lines.Value("ArrowFactor2")));
  const std::string end = lines.Value("ArrowEnd");
  line_->SetArrowFactor2(end.empty() ? 0 : HeadSize(end));
}

}  // namespace ravelo
