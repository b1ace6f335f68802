#pragma once

#include <QAbstractButton>
#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QMenuBar>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyle>
#include <QStyleOptionButton>
#include <QTabBar>
#include <QToolButton>
#include <QTreeWidget>
#include <QWidget>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "controls/FlatPanel.h"
#include "controls/HintBox.h"
#include "controls/PngButton.h"

// The layout of an open form as the user sees it: every control inside the part of its parent
// that shows, every caption whole (a caption is cut when its text needs more room than the
// control gives it, whether the style then clips it or elides it), the form within a
// 1280 x 800 screen. Menus size themselves to their items; a menu bar is checked for items
// pushed out of sight.
namespace ravelo::test {

inline std::string DescribeControl(const QWidget* w) {
  std::ostringstream out;
  out << w->metaObject()->className() << " '" << w->objectName().toStdString() << "' " << w->x() << "," << w->y()
      << " " << w->width() << "x" << w->height();
  return out.str();
}

// A caption as it shows: its mnemonic marks gone, "&&" shown as "&".
inline QString ShownCaption(const QString& caption) {
  QString shown;
  for (qsizetype i = 0; i < caption.size(); ++i) {
    if (caption[i] == '&' && i + 1 < caption.size()) ++i;
    shown += caption[i];
  }
  return shown;
}

inline int Advance(const QWidget* w, const QString& caption) {
  return w->fontMetrics().horizontalAdvance(ShownCaption(caption));
}

// The room a button's icon takes beside its caption.
inline int IconRoom(const QAbstractButton* button) {
  return button->icon().isNull() ? 0 : button->iconSize().width() + 4;
}

// The pixels the caption of w lacks to show whole; 0 when it fits or w has none.
inline int CaptionShortfall(const QWidget* w) {
  if (const auto* hint = qobject_cast<const THintBox*>(w)) return hint->heightForWidth(hint->width()) - hint->height();
  if (const auto* panel = qobject_cast<const TFlatPanel*>(w))
    return panel->Caption().isEmpty() ? 0 : Advance(panel, panel->Caption()) + 2 - panel->width();
  if (const auto* label = qobject_cast<const QLabel*>(w)) {
    if (label->text().isEmpty()) return 0;
    if (label->wordWrap()) return label->heightForWidth(label->width()) - label->height();
    const QSize needed = label->minimumSizeHint();
    return std::max(needed.width() - label->width(), needed.height() - label->height());
  }
  if (const auto* button = qobject_cast<const QAbstractButton*>(w)) {
    if (button->text().isEmpty()) return 0;
    const int text = Advance(button, button->text());
    if (qobject_cast<const QCheckBox*>(w) || qobject_cast<const QRadioButton*>(w)) {
      QStyleOptionButton option;
      option.initFrom(button);
      option.text = button->text();
      const auto element = qobject_cast<const QCheckBox*>(w) ? QStyle::SE_CheckBoxContents : QStyle::SE_RadioButtonContents;
      return text + IconRoom(button) - button->style()->subElementRect(element, &option, button).width();
    }
    if (const auto* picture = qobject_cast<const TPNGButton*>(w); picture && !picture->ImageNormal().isNull())
      return picture->ImageNormal().width() + 4 + text - picture->width();
    if (const auto* tool = qobject_cast<const QToolButton*>(w)) {
      if (tool->toolButtonStyle() == Qt::ToolButtonIconOnly && !tool->icon().isNull()) return 0;
      // The style elides a tool button's caption that is wider than the room beside its icon.
      const int frame = tool->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, tool);
      const bool beside = tool->toolButtonStyle() == Qt::ToolButtonTextBesideIcon && !tool->icon().isNull();
      return text + (beside ? IconRoom(tool) : 0) + 2 * frame - tool->width();
    }
    if (qobject_cast<const QPushButton*>(w)) {
      QStyleOptionButton option;
      option.initFrom(button);
      option.text = button->text();
      option.icon = button->icon();
      option.iconSize = button->iconSize();
      return text + IconRoom(button) -
             button->style()->subElementRect(QStyle::SE_PushButtonContents, &option, button).width();
    }
    return text - button->width();
  }
  if (const auto* group = qobject_cast<const QGroupBox*>(w)) {
    if (group->title().isEmpty()) return 0;
    const int indicator = group->isCheckable() ? group->style()->pixelMetric(QStyle::PM_IndicatorWidth, nullptr, group) +
                                                     group->style()->pixelMetric(QStyle::PM_CheckBoxLabelSpacing, nullptr, group)
                                               : 0;
    return indicator + Advance(group, group->title()) + 16 - group->width();
  }
  if (const auto* tabs = qobject_cast<const QTabBar*>(w)) {
    int lacking = 0;
    const int space = tabs->style()->pixelMetric(QStyle::PM_TabBarTabHSpace, nullptr, tabs);
    for (int i = 0; i < tabs->count(); ++i) {
      if (!tabs->isTabVisible(i)) continue;
      const QRect tab = tabs->tabRect(i);
      const int icon = tabs->tabIcon(i).isNull() ? 0 : tabs->iconSize().width() + 4;
      lacking = std::max({lacking, Advance(tabs, tabs->tabText(i)) + icon + space - tab.width(),
                          tab.right() - tabs->width() + 1, -tab.left()});
    }
    return lacking;
  }
  if (const auto* bar = qobject_cast<const QMenuBar*>(w)) {
    int lacking = 0;
    for (QAction* item : bar->actions()) {
      if (!item->isVisible() || item->isSeparator()) continue;
      const QRect placed = bar->actionGeometry(item);
      // An item that does not fit goes into the bar's extension menu, out of sight.
      lacking = std::max(lacking, placed.isEmpty() ? Advance(bar, item->text()) : placed.right() - bar->width() + 1);
    }
    return lacking;
  }
  if (const auto* tree = qobject_cast<const QTreeWidget*>(w)) {
    int lacking = 0;
    for (int i = 0; i < tree->topLevelItemCount(); ++i) {
      const QTreeWidgetItem* item = tree->topLevelItem(i);
      lacking = std::max(lacking, tree->visualItemRect(item).left() + Advance(tree, item->text(0)) + 6 -
                                      tree->viewport()->width());
    }
    return lacking;
  }
  return 0;
}

// The faults of one open form: controls outside the visible part of their parent, captions
// cut, a size beyond the screen. A page inside a scroll area may scroll down, never sideways,
// unless the scroll area is one of drawings, whose pictures scroll both ways.
inline std::vector<std::string> LayoutFaults(QWidget* form, const std::set<QString>& drawings = {}) {
  std::vector<std::string> faults;
  if (form->width() > 1280 || form->height() > 800) faults.push_back("larger than the screen");
  for (QWidget* w : form->findChildren<QWidget*>()) {
    if (!w->isVisibleTo(form) || w->isWindow()) continue;
    const QWidget* parent = w->parentWidget();
    const auto* scroll = parent ? qobject_cast<const QScrollArea*>(parent->parentWidget()) : nullptr;
    if (scroll && scroll->widget() == w) {
      if (!drawings.contains(scroll->objectName()) &&
          (w->width() > parent->width() || scroll->horizontalScrollBar()->isVisible()))
        faults.push_back("scrolls sideways: " + DescribeControl(w));
      continue;
    }
    if (!parent->rect().contains(w->geometry())) faults.push_back("outside its parent: " + DescribeControl(w));
    if (const int lacking = CaptionShortfall(w); lacking > 0)
      faults.push_back("caption cut by " + std::to_string(lacking) + " px: " + DescribeControl(w));
  }
  return faults;
}

}  // namespace ravelo::test
