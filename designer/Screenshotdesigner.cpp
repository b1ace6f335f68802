/*
 * Adds saving as a named template to the generic designer. The menu entries lead to
 * PopSalvaModelloClick, which asks for a name and passes it to SaveAsTemplate; that writes through
 * the same SaveSchema as the descriptor entry and then tells the owner through the callback.
 */
#include "designer/Screenshotdesigner.h"

#include <QMenu>

#include "designer/Reportfiles.h"
#include "foundation/Sharedmodule.h"
#include "foundation/Support/Supportlanguage.h"
#include "ui/StandardPrompt.h"
#include "ui/Support/Supportmsg.h"

namespace ravelo {

TFormScreenshotDesigner::TFormScreenshotDesigner(std::string backgroundPath, std::function<void()> onTemplateSaved,
                                                 QWidget* owner)
    : TFormGenericDesigner(owner), backgroundPath_(std::move(backgroundPath)), onTemplateSaved_(std::move(onTemplateSaved)) {
  setObjectName("FormScreenshotDesigner");
  QAction* descriptor = new QAction(QStringLiteral("Salva descrittore"), PopupSalva);
  descriptor->setObjectName("PopSalvaDescrittore");
  // OpenedFile is asked at each click, so the entry follows a change of the opened file.
  connect(descriptor, &QAction::triggered, this, [this] { SaveSchema(OpenedFile()); });
  // Puts the entry first; with an empty menu value(0) is null and insertAction appends.
  PopupSalva->insertAction(PopupSalva->actions().value(0), descriptor);
  PopupSalva->addAction(QStringLiteral("Salva come modello"), this, &TFormScreenshotDesigner::PopSalvaModelloClick)
      ->setObjectName("PopSalvaModello");
  MenuSalva->addAction(QStringLiteral("Salva come modello"), this, &TFormScreenshotDesigner::PopSalvaModelloClick)
      ->setObjectName("MenuItemSalvaComeModello");
}

void TFormScreenshotDesigner::PopSalvaModelloClick() {
  TFormStandardPrompt* prompt = CreateStandardPrompt();
  if (!prompt) return;
  prompt->SetButtonCaptions(Translate("Messages.BtnConferma", "Conferma"), Translate("Messages.BtnAnnulla", "Cancel"));
  const std::string name = prompt->AskText(Translate("Messages.TtlSalvaModello", "Digitare il nome del modello"),
                                           Translate("Messages.CaptionSalvaModello", "Nome"));
  // An empty answer saves nothing.
  if (!name.empty()) SaveAsTemplate(name);
}

bool TFormScreenshotDesigner::SaveAsTemplate(const std::string& name) {
  if (!AcceptTemplateName(name)) return false;
  const std::string path = TemplateFileIn(UserSubFolder("Templates"), name, ".scl");
  // The order matters: the question about replacing comes before the write, and the callback runs
  // only once the write has succeeded.
  if (!MayReplace(path) || !SaveSchema(path)) return false;
  if (onTemplateSaved_) onTemplateSaved_();
  return true;
}

std::string TFormScreenshotDesigner::SchemaFilter() const {
  return Translate("Messages.FileLayout", "Screenshot layout") + " (*.scl)|*.SCL";
}

}  // namespace ravelo
