/*
 * Tests the widgets that wrap a control model, in both directions: bounds, painting and cursor go
 * from the model to the widget, while geometry and mouse events given to the widget reach the
 * model. Control gives access to the wrapped model, so a test can change one side and read the
 * other.
 */
#include "renderers/RendererWidget.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QMouseEvent>

#include "renderers/EditableLines.h"
#include "renderers/Gpshape.h"
#include "renderers/pimShape.h"
#include "tests/renderers/RenderTestSupport.h"

namespace ravelo {
namespace {

TEST(RendererWidgetTest, KeepsItsGeometryEqualToTheModels) {
  QWidget parent;
  // The parent owns the widget and deletes it.
  auto* widget = new TManyShapeWidget(&parent);
  parent.show();  // a hidden widget hears of its moves only when shown
  EXPECT_EQ(widget->geometry(), QRect(0, 0, 25, 25));
  widget->Control().SetBounds(5, 6, 30, 40);
  EXPECT_EQ(widget->geometry(), QRect(5, 6, 30, 40));
  widget->Control().SetShape(gstSquare);
  // The model cuts 50 x 20 to 20 x 20, and the widget must take that size back.
  widget->setGeometry(1, 2, 50, 20);  // a square stays no wider than high
  EXPECT_EQ(widget->geometry(), QRect(1, 2, 20, 20));
  EXPECT_EQ(QRect(widget->Control().Left(), widget->Control().Top(), widget->Control().Width(), widget->Control().Height()),
            QRect(1, 2, 20, 20));
}

TEST(RendererWidgetTest, PaintsTheModelAndHandsItTheMouse) {
  TpimShapeWidget widget;
  widget.Control().SetBounds(0, 0, 30, 20);
  widget.Control().SetBrush(TBrush{0xFF0000});
  // QImage equality needs equal formats, hence the conversion.
  EXPECT_EQ(widget.grab().toImage().convertToFormat(QImage::Format_RGB32), test::Render(widget.Control()));

  int downs = 0;
  widget.Control().OnMouseDown = [&](TMouseButton button, TShiftState shift, int x, int y) {
    // Counts 1 only if the button, Ctrl and both coordinates arrive unchanged.
    downs += button == TMouseButton::mbLeft && (shift & ssCtrl) && x == 3 && y == 4;
  };
  QMouseEvent press(QEvent::MouseButtonPress, QPointF(3, 4), QPointF(3, 4), Qt::LeftButton, Qt::LeftButton,
                    Qt::ControlModifier);
  QApplication::sendEvent(&widget, &press);
  EXPECT_EQ(downs, 1);
  EXPECT_TRUE(widget.Control().Dragging());
}

TEST(RendererWidgetTest, ShowsTheModelsCursor) {
  TEditableLineWidget widget;
  TEditableLine& line = widget.Control();
  line.SetBounds(0, 0, 100, 40);
  line.SetDirection(drHStepTopLeftBottomRight);
  line.EditableAtRuntime = true;
  // The move goes to the model itself; x = 50 is the middle of its 100 wide box.
  line.MouseMove(0, 50, 10);
  EXPECT_EQ(widget.cursor().shape(), Qt::SizeHorCursor);
  line.MouseMove(0, 10, 10);
  EXPECT_EQ(widget.cursor().shape(), Qt::ArrowCursor);
}

}  // namespace
}  // namespace ravelo
