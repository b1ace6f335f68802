#pragma once

#include <functional>
#include <string>

#include "designer/Genericdesigner.h"

namespace ravelo {

// The designer of one capture's annotation layer: the capture's picture is the page's
// background, the layer file the schema, and the layer can be stored as a named template.
class TFormScreenshotDesigner : public TFormGenericDesigner {
  Q_OBJECT

 public:
  // backgroundPath: a picture file of the capture readable by TRawBMP; onTemplateSaved runs
  // after a template was written, so that its lists can show it at once.
  TFormScreenshotDesigner(std::string backgroundPath, std::function<void()> onTemplateSaved, QWidget* owner = nullptr);

  std::string GetBackgroundPath() const override { return backgroundPath_; }
  std::string GetDesignerCaption() const override { return "Screenshot Template Designer"; }

  // Writes the layer as the template name in the user's template folder; false for a name that
  // would leave it, when the user keeps another template of that name, or after showing why the
  // file could not be written.
  bool SaveAsTemplate(const std::string& name);

 protected:
  std::string SchemaFilter() const override;
  // The save button writes the opened file: the layer, or the template once saved as one.
  void BtnSalvaSchemaClick() override { SaveSchema(OpenedFile()); }

 private:
  void PopSalvaModelloClick();

  std::string backgroundPath_;
  std::function<void()> onTemplateSaved_;
};

}  // namespace ravelo
