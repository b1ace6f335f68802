#pragma once

#include <QWidget>

#include <memory>

#include "renderers/ControlModel.h"

namespace ravelo {

// The thin widget that shows a drawing control in the designer: it owns the model, paints it,
// hands it the mouse, and keeps its own geometry and cursor equal to the model's. Moving or
// resizing the widget moves or resizes the model, and the other way round.
class TRendererWidget : public QWidget, private TControlModel::View {
 public:
  TRendererWidget(std::unique_ptr<TControlModel> model, QWidget* parent);
  ~TRendererWidget() override;

  TControlModel& Model() { return *model_; }
  const TControlModel& Model() const { return *model_; }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void moveEvent(QMoveEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  void Invalidate() override;
  void RepaintNow() override;
  void BoundsChanged() override;
  void CursorChanged() override;
  void TakeGeometry();

  std::unique_ptr<TControlModel> model_;
};

// The widget of one kind of control, e.g. TModelWidget<TManyShape>.
template <class ControlType>
class TModelWidget : public TRendererWidget {
 public:
  explicit TModelWidget(QWidget* parent = nullptr) : TRendererWidget(std::make_unique<ControlType>(), parent) {}
  ControlType& Control() { return static_cast<ControlType&>(Model()); }
  const ControlType& Control() const { return static_cast<const ControlType&>(Model()); }
};

}  // namespace ravelo
