// The shipped language files against the designer forms: each translates every text of the
// designers and their text editors, and names the palette categories the program ships, whose
// captions the code cannot spell.

#include <gtest/gtest.h>

#include <QWidget>
#include <functional>
#include <map>
#include <memory>
#include <string>

#include "designer/Genericdesigner.h"
#include "designer/ModificaTesto.h"
#include "designer/Pdfdesigner.h"
#include "designer/Screenshotdesigner.h"
#include "tests/ui/LanguageCheck.h"

namespace ravelo {
namespace {

const std::string kData = RAVELO_DATA_DIR;

TEST(DesignerLanguage, EveryFormTextHasItsLines) {
  const std::map<std::string, TStringList> languages = test::ShippedLanguages(kData + "/Langs");
  ASSERT_GE(languages.size(), 2u);
  // Texts the forms write while they run: the designers' captions (the file shown), the category
  // items (messages of their own) and the previews of the edited text.
  const auto runTime = [](const std::string& component) {
    return component.starts_with("PopType_") || component == "Anteprima" || component.ends_with("Designer");
  };
  const std::vector<std::function<std::unique_ptr<QWidget>()>> forms = {
      [] { return std::make_unique<TFormScreenshotDesigner>("", nullptr); },
      [] { return std::make_unique<TFormPdfDesigner>(nullptr); },
      [] { return std::make_unique<TFormModificaTesto>(); },
      [] { return std::make_unique<TFormModificaTestoPannello>(); },
  };
  for (const auto& make : forms) {
    const std::unique_ptr<QWidget> form = make();
    EXPECT_TRUE(test::ExpectFormTextsInEveryLanguage(form.get(), languages, runTime))
        << form->objectName().toStdString() << " has no texts";
  }
}

TEST(DesignerLanguage, EveryShippedCategoryHasItsCaption) {
  const std::map<std::string, TStringList> languages = test::ShippedLanguages(kData + "/Langs");
  size_t categories = 0;
  for (const char* folder : {"/Components/", "/PdfDesigner/Components/"})
    for (const std::string& category : ListCategories(kData + folder)) {
      ++categories;
      test::ExpectMessageInEveryLanguage("Pop.Type." + category, languages);
    }
  EXPECT_GE(categories, 10u);
}

}  // namespace
}  // namespace ravelo
