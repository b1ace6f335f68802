/*
 * Lets a test act on a pick form while the test itself is blocked waiting for that form. A watch
 * is a named child timer of the application that looks for a visible form every 10 ms, and
 * CancelPickWatches finds the remaining ones by that name.
 */
#include "tests/capture/PickDriver.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QTimer>
#include <QWidget>
#include <gtest/gtest.h>

#include "capture/Pickform.h"
#include "tests/support/WaitUntil.h"

namespace ravelo::test {

void WhenPickReady(std::function<void(TPickForm&)> action) {
  auto* timer = new QTimer(qApp);
  timer->setObjectName(QStringLiteral("PickWatch"));
  QObject::connect(timer, &QTimer::timeout, [timer, deadline = QDeadlineTimer(test::kWaitMs), action = std::move(action)] {
    for (QWidget* widget : QApplication::topLevelWidgets()) {
      auto* form = qobject_cast<TPickForm*>(widget);
      if (!form || !form->isVisible()) continue;
      if (form->Ready()) {
        // The timer is stopped before the action runs, since an event loop inside the action could
        // otherwise fire it again.
        timer->deleteLater();
        timer->stop();
        action(*form);
        return;
      }
      // The time counts from the call of WhenPickReady, and it is checked only while a form is
      // visible.
      if (deadline.hasExpired()) {
        ADD_FAILURE() << "the picker never got ready for input";
        timer->deleteLater();
        timer->stop();
        form->close();
        return;
      }
    }
  });
  timer->start(10);
}

void CancelPickWatches() {
  for (QTimer* timer : qApp->findChildren<QTimer*>(QStringLiteral("PickWatch"), Qt::FindDirectChildrenOnly)) {
    timer->stop();
    timer->deleteLater();
  }
}

}  // namespace ravelo::test
