/*
 * Draws a line with optional heads across its box and lays it between two other objects.
 * Direction, cutter, pen and head sizes live in the line body, while position and size belong to
 * the base, so a quarter turn or a new course has to change both. ConnectObjects needs
 * SetConnectedObjects first; it tries a direct course to the second object's left side, otherwise
 * hands over to JoinFacingSides, and either way the result is applied by LayLine.
 */
#include "designer/Oggettofreccia.h"

#include <algorithm>
#include <cstdlib>

#include "designer/Oggettovettoriale.h"

namespace ravelo {
namespace {

constexpr std::string_view kNone = "(None)";

// Head sizes stay inside the object's bounds.
int HeadSize(std::string_view text) { return StrToIntInRange(text, 0, kMaxObjectCoordinate); }

int PenWidth(std::string_view text) { return StrToIntInRange(text, 0, kMaxPenWidth); }

// Holds as long as the enumeration lists the stepped directions from this one on, after the
// straight ones.
bool IsStep(TEditableLineDirection d) { return d >= drHStepTopRightBottomLeft; }

// Reads a component key into set, through read, when it is present and not "(None)".
template <class Read, class Set>
void ReadPresent(const TComponentFile& component, std::string_view key, Read read, Set set) {
  // An absent key and a written "(None)" look the same here; in both cases the line keeps the
  // value it has.
  const std::string value = component.Read(key, kNone);
  if (value != kNone) set(read(value));
}

}  // namespace

TOggettoFreccia::TOggettoFreccia(const TComponentFile& component) {
  ReadComponentCommonKeys(component);
  // The pen is gathered in a copy that starts from the line's own and is set once, after the three
  // pen keys.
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
  // Brings the angle into 0 to 359, since % keeps the sign of a negative number: -90 becomes 270
  // and 540 becomes 180.
  const int turn = ((angle % 360) + 360) % 360;
  if (turn == 180) {
    if (IsStep(line_->Direction())) line_->SetCutter(100 - line_->Cutter());
    SwapHeads();
  } else if (IsQuarterTurn(turn)) {
    // Flipping the lowest bit relies on partner directions being numbered as an even value and the
    // odd one after it, so that 2 and 3 change into each other.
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
    // An HStep line takes the partner direction and ReflectStep as well, so a cutter of 30 becomes
    // 70 and the heads change ends; the VStep lines above need only the new direction.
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

// The pointers are kept as given, so both objects must live as long as ConnectObjects may be
// called, or be replaced here by null first.
void TOggettoFreccia::SetConnectedObjects(const TOggetto* first, const TOggetto* second) {
  first_ = first;
  second_ = second;
}

bool TOggettoFreccia::ConnectObjects() {
  if (!first_ || !second_) return false;
  const QRect a(first_->GetPosition(), first_->GetSize()), b(second_->GetPosition(), second_->GetSize());
  // w runs from the first object's horizontal middle to the second's left edge; when it is
  // negative the direct course is given up for JoinFacingSides.
  const int startX = a.x() + a.width() / 2, w = b.x() - startX;
  if (b.x() > a.x() && w >= 0) {
    if (b.y() > a.y()) {
      if (const int h = b.y() - (a.y() + a.height() / 2); h >= 0) {
        LayLine(drTopLeftBottomRight, QRect(startX, a.y() + a.height(), w, h));
        return true;
      }
    } else if (const int h = a.y() - (b.y() + b.height() / 2); h >= 0) {
      // With 40 by 20 objects, the first at (0, 100) and the second at (100, 0), w is 80 and h is
      // 90, so the box at (20, 10) spans from the first's top middle (20, 100) to the second's
      // left middle (100, 10).
      LayLine(drTopRightBottomLeft, QRect(startX, b.y() + b.height() / 2, w, h));
      return true;
    }
  }
  JoinFacingSides(a, b);
  return true;
}

void TOggettoFreccia::JoinFacingSides(const QRect& a, const QRect& b) {
  const int aMiddle = a.y() + a.height() / 2, bMiddle = b.y() + b.height() / 2;
  QPoint from(a.x() + a.width() / 2, aMiddle), to(b.x() + b.width() / 2, bMiddle);
  // Left and right gaps are tested before those above and below, so a pair separated both ways is
  // joined by its left and right sides. Touching edges count as separated; with no gap the centres
  // set above stay.
  if (b.x() >= a.x() + a.width()) {
    from.setX(a.x() + a.width());
    to.setX(b.x());
  } else if (a.x() >= b.x() + b.width()) {
    from.setX(a.x());
    to.setX(b.x() + b.width());
  } else if (b.y() >= a.y() + a.height()) {
    from.setY(a.y() + a.height());
    to.setY(b.y());
  } else if (a.y() >= b.y() + b.height()) {
    from.setY(a.y());
    to.setY(b.y() + b.height());
  }
  const int dx = to.x() - from.x(), dy = to.y() - from.y();
  const QRect box(std::min(from.x(), to.x()), std::min(from.y(), to.y()), std::abs(dx), std::abs(dy));
  // A level or upright line gets a box wide enough for its heads.
  const int across = 2 * std::max({line_->ArrowFactor1(), line_->ArrowFactor2(), 1}) + line_->Pen().width;
  // With heads of 5 and 3 and a pen width of 1, across is 11, so a level line at y 10 gets a box
  // starting at y 5. Coinciding centres also end up in this branch, with a box of no width.
  if (dy == 0)
    LayLine(drLeftRight, QRect(box.x(), box.y() - across / 2, box.width(), across));
  else if (dx == 0)
    LayLine(drUpDown, QRect(box.x() - across / 2, box.y(), across, box.height()));
  else
    LayLine((dx > 0) == (dy > 0) ? drTopLeftBottomRight : drTopRightBottomLeft, box);
}

void TOggettoFreccia::LayLine(TEditableLineDirection direction, const QRect& box) {
  line_->SetDirection(direction);
  SetPosition(box.x(), box.y());
  SetSize(box.width(), box.height());
}

void TOggettoFreccia::SaveToStrings(TStringList& lines) const {
  lines.Clear();
  SaveCommonKeys(lines);
  lines.Add("Direction=" + std::to_string(line_->Direction()));
  lines.Add("Cutter=" + std::to_string(line_->Cutter()));
  lines.Add("PenWidth=" + std::to_string(line_->Pen().width));
  lines.Add("PenColor=" + std::to_string(line_->Pen().color));
  lines.Add("PenStyle=" + std::to_string(static_cast<int>(line_->Pen().style)));
  // A start head of 6 and an end head of 4 are written as ArrowFactor1=6, ArrowFactor2=6 and
  // ArrowEnd=4.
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
  // Both keys go to the start head and the later one decides, matching what SaveToStrings writes.
  // A section without ArrowEnd gets an end head of 0.
  line_->SetArrowFactor1(HeadSize(lines.Value("ArrowFactor1")));
  line_->SetArrowFactor1(HeadSize(lines.Value("ArrowFactor2")));
  const std::string end = lines.Value("ArrowEnd");
  line_->SetArrowFactor2(end.empty() ? 0 : HeadSize(end));
}

}  // namespace ravelo
