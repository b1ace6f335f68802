#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>

#include "output/Sceltaschemanomefile.h"
#include "tests/ui/BoxRecorder.h"
#include "tests/ui/ModalDriver.h"

namespace ravelo {
namespace {

// Enter in the scheme field confirms as the Conferma button does: a usable scheme closes the
// dialog with it, a refused one leaves the dialog open after its error box.
TEST(SchemeDialog, EnterInTheSchemeFieldConfirms) {
  const struct {
    const char* typed;
    const char* confirmed;
    std::size_t boxes;
  } cases[] = {{"Capture [Index]", "Capture [Index]", 0}, {"a<b", "", 1}, {"   ", "", 1}};
  for (const auto& c : cases) {
    test::BoxRecorder boxes;
    bool stillOpen = false;
    test::WhenModal([&](QWidget* form) {
      auto* scheme = test::Child<QComboBox>(form, "EditSchemaNome");
      scheme->setFocus();
      scheme->lineEdit()->setText(QString::fromUtf8(c.typed));
      for (auto type : {QEvent::KeyPress, QEvent::KeyRelease}) {
        QKeyEvent enter(type, Qt::Key_Return, Qt::NoModifier);
        QApplication::sendEvent(QApplication::focusWidget() ? QApplication::focusWidget() : scheme, &enter);
      }
      stillOpen = form->isVisible();
      if (stillOpen) static_cast<QDialog*>(form)->reject();
    });
    EXPECT_EQ(AskNameScheme(), c.confirmed) << c.typed;
    EXPECT_EQ(stillOpen, c.boxes > 0) << c.typed;
    EXPECT_EQ(boxes.boxes.size(), c.boxes) << c.typed;
  }
}

}  // namespace
}  // namespace ravelo
