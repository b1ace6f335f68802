#pragma once

#include <functional>
#include <string>

#include "designer/Genericdesigner.h"
#include "designer/Reportfiles.h"

namespace ravelo {

// The page of a PDF report template: A4 at 72 points per inch.
inline constexpr int kPdfPageWidth = 596;
inline constexpr int kPdfPageHeight = 842;

// The designer of PDF report templates: an empty A4 page, the PDF palette, and templates kept as
// ".scm" files in the user's "Report" folder.
class TFormPdfDesigner : public TFormGenericDesigner {
  Q_OBJECT

 public:
  // onTemplatesChanged runs after every save, so that the report lists show new templates.
  explicit TFormPdfDesigner(std::function<void()> onTemplatesChanged, QWidget* owner = nullptr);

  std::string GetComponentsFolder() const override;
  std::string GetDesignerCaption() const override { return "PDF Template Designer"; }
  int GetRulerBase() const override { return 75; }
  // An empty path asks for the template's name first; nothing is saved when none is given, or
  // when the user keeps another template of that name.
  bool SaveSchema(const std::string& path) override;
  // Saves under a new name, which becomes the opened file; another template of that name is
  // replaced only when the user agrees.
  bool SaveAsTemplate(const std::string& name);

  // Asks for a template name; "" when cancelled (tests replace it).
  std::function<std::string()> AskName;

 protected:
  std::string SchemaFilter() const override;
  QString SchemaExtension() const override { return QStringLiteral("scm"); }
  TDialogPurpose SchemaPurpose() const override { return TDialogPurpose::ReportTemplate; }
  void BtnSalvaSchemaClick() override { SaveSchema(OpenedFile()); }
  std::string AskSavePath() override;

 private:
  std::function<void()> onTemplatesChanged_;
};

}  // namespace ravelo
