#pragma once

#include <QImage>
#include <QMimeData>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "designer/Modificatore.h"

namespace ravelo {

class TOggetto;

// The MIME type a palette drag carries for an object kind; the data is the palette item.
QString PaletteMimeType(const std::string& kind);
// The object kind of a palette drag, or none when the data carries no palette type.
std::optional<std::string> PaletteKindOf(const QMimeData& data);

// The designer's drawing page: the guide grid, the background picture over it, the objects back
// to front with their captions, and over them the selection frame, its handles and the rubber
// band. It owns nothing but the background; objects, their drawing order and controller are
// the designer's.
class TDesignerPage : public QWidget {
  Q_OBJECT

 public:
  // Background, objects, frame and grid are placed in the page's content, which starts inside
  // the page's one-pixel border: an object at (x, y) lies over the background's pixel (x, y), as
  // the viewer and the reports draw it over the capture. Mouse and drop points are taken in
  // the page's own coordinates and converted.
  static constexpr QPoint kContentOrigin{1, 1};

  // drawOrder lists the objects back to front.
  TDesignerPage(const std::vector<TOggetto*>& drawOrder, TModificatore& controller, QWidget* parent);

  void SetBackground(QImage picture) { background_ = std::move(picture); }
  const QImage& Background() const { return background_; }
  void SetGridVisible(bool visible);
  // Paints what the page shows into a new picture of its size.
  QImage Render(bool withOverlay) const;

  // The tag of the topmost visible object under a content point, or -1.
  int ObjectAt(QPoint point) const;

 signals:
  void ObjectPressed(int index, Qt::MouseButton button, Qt::KeyboardModifiers modifiers);
  void ObjectDoubleClicked(int index);
  void BandFinished(QPoint corner1, QPoint corner2);
  void SelectionChanged();
  void PaletteDropped(const QString& kind, const QString& item, QPoint at);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dragMoveEvent(QDragMoveEvent* event) override;
  void dropEvent(QDropEvent* event) override;

 private:
  enum class TDrag { None, Frame, Handle, Band, Ignored };
  void PaintContent(QPainter& painter, bool withOverlay) const;
  const TOggetto* TopmostAt(QPoint point) const;

  const std::vector<TOggetto*>& drawOrder_;
  TModificatore& controller_;
  QImage background_;
  bool gridVisible_ = false;
  TDrag drag_ = TDrag::None;
  int handle_ = -1;
  QPoint bandStart_;
  QPoint bandEnd_;
};

// The distance between guide-grid lines and the positions of the lines along one side.
inline constexpr int kGuideGridStep = 20;
std::vector<int> GuideGridLines(int extent);

}  // namespace ravelo
