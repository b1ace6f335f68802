// The shipped language files against the designer forms: English.lng translates every text of
// the designer and its text editors, and both files name the palette categories the program
// ships, whose captions the code cannot spell.

#include <gtest/gtest.h>

#include <QWidget>
#include <algorithm>
#include <functional>
#include <memory>
#include <set>
#include <string>

#include "designer/Genericdesigner.h"
#include "designer/ModificaTesto.h"
#include "designer/Pdfdesigner.h"
#include "designer/Screenshotdesigner.h"
#include "foundation/Support/Supportlanguage.h"
#include "ui/Support/Supportlanguage.h"

namespace ravelo {
namespace {

const std::string kData = RAVELO_DATA_DIR;

TStringList LanguageLines(const std::string& language) {
  return ReadWindows1252Lines(kData + "/Langs/" + language + ".lng");
}

TEST(DesignerLanguage, EveryFormTextHasItsEnglishLine) {
  const TStringList english = LanguageLines("English");
  ASSERT_GT(english.Count(), 0);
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
    size_t checked = 0;
    for (const TFormText& t : ListFormTexts(form.get())) {
      const std::string component = QString::fromStdString(t.key).section('.', 1, 1).toStdString();
      const QString text = QString::fromStdString(t.text);
      const bool words = std::any_of(text.begin(), text.end(), [](QChar c) { return c.isLetter(); });
      if (component.empty() || component.starts_with("qt_") || runTime(component) || !words) continue;
      ++checked;
      EXPECT_NE(LanguageValue(english, t.key), "") << t.key << "=" << t.text.c_str();
    }
    EXPECT_GT(checked, 5u) << form->objectName().toStdString();
  }
}

TEST(DesignerLanguage, EveryShippedCategoryHasItsCaption) {
  size_t categories = 0;
  for (const char* folder : {"/Components/", "/PdfDesigner/Components/"})
    for (const std::string& category : ListCategories(kData + folder)) {
      ++categories;
      for (const char* language : {"English", "Italiano"})
        EXPECT_NE(LanguageValue(LanguageLines(language), "*Pop.Type." + category), "") << language << ": " << category;
    }
  EXPECT_GE(categories, 10u);
}

}  // namespace
}  // namespace ravelo
