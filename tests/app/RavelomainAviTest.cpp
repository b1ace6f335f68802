// The main window's AVI export item.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QToolButton>
#include <memory>

#include "app/Ravelomain.h"
#include "tests/catalog/CaptureCatalog.h"
#include "tests/catalog/CatalogFixture.h"
#include "tests/support/Component.h"
#include "tests/ui/BoxRecorder.h"

namespace ravelo {
namespace {

class MainWindowAvi : public test::CatalogFixture {
 protected:
  // The window is destroyed here, before the base fixture's own destructor runs, and the global
  // pointer is cleared after it, so that nothing that follows can reach a window that is gone.
  ~MainWindowAvi() override {
    window_.reset();
    FormRaveloMain = nullptr;
  }
  test::BoxRecorder boxes_;
  std::unique_ptr<TFormRaveloMain> window_;
};

TEST_F(MainWindowAvi, TheExportItemAndItsCopyStartTheSlideShow) {
  test::MakeCaptureCatalog(2);
  window_ = std::make_unique<TFormRaveloMain>();
  FormRaveloMain = window_.get();
  EXPECT_TRUE(test::Component<QToolButton>(*window_, "BtnEsporta")->isEnabled());
  EXPECT_TRUE(test::Component<QMenu>(*window_, "PopEsportaImmagini")->menuAction()->isEnabled());
  for (const char* name : {"PopEsportaAVI", "PopEsportaImmaginiPopEsportaAVI"}) {
    auto* item = window_->findChild<QAction*>(name);
    // A missing item ends the test here, since the lines below use the pointer.
    ASSERT_NE(item, nullptr) << name;
    EXPECT_TRUE(item->isEnabled()) << name;
    // Boxes are cleared for each name, so the count of one below belongs to this trigger alone and
    // not to the item before it.
    boxes_.boxes.clear();
    item->trigger();  // nothing is selected: the command says so and stops
    ASSERT_EQ(boxes_.boxes.size(), 1u) << name;
    EXPECT_EQ(boxes_.boxes[0].text, "Non è stata selezionata nessuna immagine.");
  }
}

}  // namespace
}  // namespace ravelo
