#include <gtest/gtest.h>

#include <QAction>
#include <QMenu>
#include <filesystem>
#include <memory>
#include <string>

#include "app/Ravelomain.h"
#include "foundation/Settings.h"
#include "foundation/Support/Supportfiles.h"
#include "tests/catalog/CatalogFixture.h"
#include "tests/ui/BoxRecorder.h"

namespace ravelo {
namespace {

// The shipped language file of name, as the program names a language: by its path from the
// language folder beside the program (here the test program's).
std::string ShippedLanguage(const char* name) {
  std::filesystem::create_directories(GetAppSubFolder("Langs"));
  return std::filesystem::relative(std::string(RAVELO_SOURCE_DIR) + "/data/Langs/" + name, GetAppSubFolder("Langs"))
      .string();
}

class ExternalAppMenus : public test::CatalogFixture {
 protected:
  void TearDown() override { FormRaveloMain = nullptr; }
  test::BoxRecorder boxes;
};

// The add and remove items of every "Open with" menu follow the language chosen while the
// program runs, both ways.
TEST_F(ExternalAppMenus, AddAndRemoveItemsFollowTheLanguage) {
  ProgramSettings.Lingua = ShippedLanguage("Italiano");
  auto window = std::make_unique<TFormRaveloMain>();
  FormRaveloMain = window.get();
  const struct {
    const char* language;
    const char* add;
    const char* remove;
  } cases[] = {{"English", "Add application", "Remove application"},
               {"Italiano", "Aggiungi applicazione", "Elimina applicazione"}};
  for (const auto& c : cases) {
    QAction choice(QString::fromStdString(ShippedLanguage(c.language)));
    choice.setData(choice.text());
    window->PopLinguaClick(&choice);
    for (const char* prefix : {"", "PopApriCon", "PopImgApriCon"}) {
      for (const auto& [name, text] : {std::pair{"PopAddExternalApp", c.add}, {"PopDelExternalApp", c.remove}}) {
        const QString item = QString::fromLatin1(prefix) + QString::fromLatin1(name);
        auto* action = window->findChild<QAction*>(item);
        ASSERT_NE(action, nullptr) << item.toStdString();
        EXPECT_EQ(action->text().toStdString(), text) << c.language << " " << item.toStdString();
      }
    }
  }
}

}  // namespace
}  // namespace ravelo
