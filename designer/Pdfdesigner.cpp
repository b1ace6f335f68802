/*
 * Adapts the generic designer to PDF templates by turning a typed name into a file of the report
 * folder. Saving with a known path goes straight to the base class, while an empty path goes
 * through AskSavePath first. An empty string means "no name" or "no path" throughout, and stops
 * the save. After a save attempt the owner is told through onTemplatesChanged_.
 */
#include "designer/Pdfdesigner.h"

#include <QMenu>

#include "foundation/Sharedmodule.h"
#include "foundation/Support/Supportfiles.h"
#include "foundation/Support/Supportlanguage.h"
#include "ui/StandardPrompt.h"
#include "ui/Support/Supportmsg.h"

namespace ravelo {

TFormPdfDesigner::TFormPdfDesigner(std::function<void()> onTemplatesChanged, QWidget* owner)
    : TFormGenericDesigner(owner), onTemplatesChanged_(std::move(onTemplatesChanged)) {
  setObjectName("FormPdfDesigner");
  AskName = [] {
    TFormStandardPrompt* prompt = CreateStandardPrompt();
    if (!prompt) return std::string();
    prompt->SetButtonCaptions(Translate("Messages.BtnConferma", "Conferma"), Translate("Messages.BtnAnnulla", "Cancel"));
    return prompt->AskText(Translate("Messages.TtlSalvaModello", "Digitare il nome del modello"),
                           Translate("Messages.CaptionSalvaModello", "Nome"));
  };
  // value(0) gives null for an empty menu, and Qt then appends the new actions instead of
  // inserting them.
  QAction* first = PopupSalva->actions().value(0);
  QAction* current = new QAction(QStringLiteral("Salva modello corrente"), PopupSalva);
  current->setObjectName("PopSalvaCorrente");
  // The opened file is looked up at the click, not when the menu is built; if it is empty,
  // SaveSchema asks for a name.
  connect(current, &QAction::triggered, this, [this] { SaveSchema(OpenedFile()); });
  QAction* other = new QAction(QStringLiteral("Salva come altro modello"), PopupSalva);
  other->setObjectName("PopSalvaModello");
  connect(other, &QAction::triggered, this, [this] {
    if (const std::string name = AskName(); !name.empty()) SaveAsTemplate(name);
  });
  PopupSalva->insertActions(first, {current, other});
  // Inserted before the same action as the two above, the separator lands between them and the
  // older entries.
  PopupSalva->insertSeparator(first);
  SetRulerUnits(TRulerUnits::Centimetres, QStringLiteral("centimeter"));
  SetBaseSize(kPdfPageWidth, kPdfPageHeight);
}

std::string TFormPdfDesigner::GetComponentsFolder() const { return GetAppSubFolder("PdfDesigner/Components"); }

std::string TFormPdfDesigner::SchemaFilter() const {
  return Translate("Messages.FileModelloPdf", "PDF Schema Template") + " (*.scm)|*.SCM";
}

// A cancelled prompt, a refused name and a refused replacement all return "", which SaveSchema
// reports as false.
std::string TFormPdfDesigner::AskSavePath() {
  const std::string name = AskName();
  if (name.empty()) return {};
  if (!AcceptTemplateName(name)) return {};
  const std::string path = ReportTemplateFile(name);
  return MayReplace(path) ? path : std::string();
}

bool TFormPdfDesigner::SaveSchema(const std::string& path) {
  const std::string target = path.empty() ? AskSavePath() : path;
  if (target.empty()) return false;
  const bool saved = TFormGenericDesigner::SaveSchema(target);
  // Runs whatever the base save returned, but not when no target was chosen or the save threw.
  if (onTemplatesChanged_) onTemplatesChanged_();
  return saved;
}

bool TFormPdfDesigner::SaveAsTemplate(const std::string& name) {
  if (!AcceptTemplateName(name)) return false;
  const std::string path = ReportTemplateFile(name);
  // Passing a path keeps SaveSchema from asking for the name a second time.
  return MayReplace(path) && SaveSchema(path);
}

}  // namespace ravelo
