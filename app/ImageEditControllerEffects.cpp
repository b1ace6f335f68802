// The main window's effect, template and batch commands: named effects, lenses, chains and
// rotation on the picture on display, torn edges, drop shadow and transparency masks, batches
// over the checked captures, and the annotation templates.
#include "app/ImageEditController.h"

#include <QFileDialog>
#include <QMenu>
#include <QToolButton>
#include <algorithm>
#include <cstdio>
#include <filesystem>

#include "catalog/CatalogStore.h"
#include "catalog/Catalogstrip.h"
#include "catalog/Datamodule.h"
#include "catalog/Effectnames.h"
#include "catalog/Effettibatch.h"
#include "catalog/Funzionicattura.h"
#include "catalog/Percorsi.h"
#include "catalog/Visualprogress.h"
#include "controls/ButtonEdit.h"
#include "designer/Schemarender.h"
#include "foundation/AtomicFile.h"
#include "foundation/IniFile.h"
#include "foundation/Settings.h"
#include "foundation/Sharedmodule.h"
#include "foundation/Support/Supportfiles.h"
#include "foundation/Support/Supportlanguage.h"
#include "foundation/Support/Supportstring.h"
#include "imaging/Amounteffetto.h"
#include "imaging/Amountrotazione.h"
#include "imaging/Drawer.h"
#include "imaging/Effects.h"
#include "imaging/Fracture.h"
#include "imaging/Fractureform.h"
#include "imaging/Maschereform.h"
#include "imaging/Pngcodec.h"
#include "imaging/Rawbmp.h"
#include "imaging/Rawimg.h"
#include "output/Funzioniesportazione.h"
#include "output/Sceltaschemanomefile.h"
#include "tables/Zormemtable.h"
#include "ui/ConfermaLista.h"
#include "ui/DialogFolders.h"
#include "ui/Support/Supportform.h"
#include "ui/Support/Supportmsg.h"

namespace ravelo {

namespace {

// What an alpha effect command makes of the picture.
enum TAlphaKind { kFracture, kShadow, kMask };

// Every item of a menu filled from files remembers its file's name.
void RememberFileNames(QMenu* menu) {
  // TemplateFile reads this data back to build the path, so the text is stored right after the
  // fill, while the menu holds file items alone. Separators and cancel items added later keep
  // empty data.
  for (QAction* item : menu->actions()) item->setData(item->text());
}

// Callers append a mask or a file name directly to this text, so it has to end with a folder
// separator.
std::string TemplatesFolder() { return UserSubFolder("Templates"); }

// The template file of a menu item made from the "Templates" folder; empty for an item that
// does not name a plain file name.
std::string TemplateFile(const QAction* item) {
  // An item that never went through RememberFileNames has no data and gives an empty name here.
  const std::string name = item->data().toString().toStdString();
  // The name is joined to the folder as plain text, so one holding a slash would lead to another
  // folder. For "a/b" the result is empty, and the template handlers then return without doing
  // anything.
  if (name.empty() || name.find('/') != std::string::npos || name == "." || name == "..") return {};
  // The menu text carries no extension, so it is put back here: an item "Frecce" leads to
  // "Frecce.scl" in the templates folder.
  return TemplatesFolder() + name + ".scl";
}

// Copies a template over capture n's layer; why it could not ("" when it did). A folder and a
// file without a single section (empty, or no layer at all) are no template.
std::string CopyTemplate(const std::string& templateFile, int n) {
  // With an error code the folder test does not throw: a path that cannot be examined counts as no
  // folder and goes on to the next tests.
  std::error_code error;
  if (std::filesystem::is_directory(templateFile, error))
    return TranslateFormat("Messages.ModelloCartella", "Il modello {0} \xC3\xA8 una cartella.", {templateFile});
  // The file must exist before its sections are counted. A missing file passes over this test,
  // fails in the copy below and gets the last message.
  if (FileExists(templateFile) && TIniFile(templateFile).ReadSections().Count() == 0)
    return TranslateFormat("Messages.ModelloSenzaOggetti", "Il file {0} non \xC3\xA8 un modello: non contiene alcun oggetto.",
                           {templateFile});
  // The copy comes after both tests because it replaces the capture's descriptor, the same file
  // that DeleteLayerFile removes.
  if (CopyFileAtomically(templateFile, DescriptorFile(n))) return {};
  return TranslateFormat("Messages.ModelloNonApplicato", "Impossibile applicare il modello {0}.", {templateFile});
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Menus

void TImageEditController::BuildLensMenu() { AddRecipeItems(PopLens, LensList(), "Lens.", LensItemName); }

// Lenses and chains differ just in their list, the prefix of their message keys and the function
// that makes the item's object name. The click handler is the same for both.
void TImageEditController::BuildChainMenu() { AddRecipeItems(PopChains, ChainList(), "Chain.", ChainItemName); }

// Appends one item per recipe without emptying the menu first, so a caller that builds the menu
// again has to clear it. The object name identifies the effect for the click handler, while the
// caption may be translated. A recipe cleaned to "Wave" is looked up as "Lens.Wave", with "Wave"
// as the fallback caption.
void TImageEditController::AddRecipeItems(QMenu* menu, const TStringList* recipes, const std::string& keyPrefix,
                                         std::string (*itemName)(std::string_view)) {
  // A null list adds nothing.
  for (int i = 0; recipes && i < recipes->Count(); ++i) {
    const std::string name = CleanEffectName((*recipes)[i]);
    // The try block sits inside the loop, so a recipe that fails is reported and the ones after it
    // still get their items.
    try {
      CreateMenuItem(host_.HostWidget(), menu, itemName(name), Translate(keyPrefix + name, name),
                     [this](QAction* item) { PopApplicaEffettoClick(item); }, -1, -1);
    } catch (const std::exception& e) {
      ShowAppError(e.what());
    }
  }
}

// Runs at the first show and again after a change of templates or language, and after templates
// are deleted. The menus are rebuilt from the folder each time, so they follow what is on disk at
// that moment.
void TImageEditController::BuildTemplateMenus() {
  const std::string mask = TemplatesFolder() + "*.scl";
  const std::string cancelCaption = Translate("Messages.AnnullaModello", "Annulla modello");
  // Without this clearing a second run would double the items. PopupEffetti is left out because it
  // is the source of the two effect menus copied below.
  for (QMenu* menu : {PopModelli, PopModelliBatch, PopupModelli, PopEffetti, PopEffettiBatch}) ClearMenu(menu);

  FillMenuFromFiles(PopModelli, mask, 0, [this](QAction* item) { ApplyTemplateToCurrent(item); });
  RememberFileNames(PopModelli);
  AddMenuSeparator(PopModelli, host_.HostWidget(), true);
  // The cancel item works on the capture on display and takes nothing from the item clicked, so it
  // needs no stored file name.
  CreateMenuItem(host_.HostWidget(), PopModelli, "PopAnnullaSchemaSingolo", cancelCaption,
                 [this](QAction*) { CancelTemplateOfCurrent(); }, 0, -1);

  FillMenuFromFiles(PopModelliBatch, mask, 0, [this](QAction* item) { ApplyTemplateToSelected(item); });
  RememberFileNames(PopModelliBatch);

  // Uses the same handler as PopModelliBatch, but this menu also gets an item that cancels the
  // templates of the selected captures.
  FillMenuFromFiles(PopupModelli, mask, 0, [this](QAction* item) { ApplyTemplateToSelected(item); });
  RememberFileNames(PopupModelli);
  AddMenuSeparator(PopupModelli, host_.HostWidget(), true);
  CreateMenuItem(host_.HostWidget(), PopupModelli, "PopAnnullaSchema", cancelCaption,
                 [this](QAction*) { CancelTemplateOfSelected(); }, 0, -1);

  CopyMenuItems(host_.HostWidget(), PopEffetti, PopupEffetti, false, 0);
  // The prefix in the copies' object names is what later tells a batch command from a single one,
  // since both reach the same handlers. The returned map leads from each source item to its copy
  // and is used below to find the copy of the rotation.
  const auto batchItems =
      CopyMenuItemsEx(host_.HostWidget(), PopEffettiBatch, PopupEffetti, false, 0, std::string(kBatchItemPrefix));
  TMenuItem* overwrite =
      CreateMenuItem(host_.HostWidget(), PopEffettiBatch, "PopEffettiBatchOverwrite",
                     Translate("Messages.BatchOverwriteScreenshot", "Sovrascrivi screenshot"),
                     [this](QAction* item) { PopOverwriteBatchScreenshots(item); }, 0, 0);
  overwrite->setCheckable(true);
  overwrite->setChecked(false);
  // Each rebuild makes a new item, so the member has to be pointed at it again.
  PopEffettiBatchOverwrite = overwrite;
  CreateMenuItem(host_.HostWidget(), PopEffettiBatch, "", "-", nullptr, 0, 1)->setSeparator(true);
  // Rotation has no batch form.
  if (const auto copy = batchItems.find(PopEff_Rotate); copy != batchItems.end()) copy->second->setEnabled(false);
}

// ---------------------------------------------------------------------------------------------
// Effects on the picture on display

void TImageEditController::PopApplicaEffettoClick(QAction* item) {
  // The effect is read from the object name, because the caption changes with the language. The
  // decoded command also says whether the item belongs to the batch menu.
  const TEffectCommand command = EffectFromItemName(item->objectName().toStdString());
  RunNamedEffect(command.Name, command.Batch);
}

// Takes one of two routes: a single command with a selection works on the selected piece, anything
// else goes through ExecuteForBatch, which can also start a batch. An undo state is pushed after
// an accepted change, so a cancelled dialog leaves the history as it was.
void TImageEditController::RunNamedEffect(const std::string& name, bool batch) {
  CommitColorSliders();
  TFormAmountEffetto* dialog = CreateFormAmountEffetto();
  TDrawer* PaintEngine = state_.PaintEngine.get();
  if (!dialog || !PaintEngine) return;
  // A batch command ignores the selection, which belongs to the picture on display and means
  // nothing for the other captures.
  if (!batch && PaintEngine->HasSelection()) {
    // The dialog gets the whole picture and the selected piece twice. The two pieces come from
    // separate calls and have separate owners, so one can be changed while the other keeps the
    // starting pixels.
    const std::unique_ptr<TRawBMP> source = PaintEngine->GetCurrentUndoBitmap();
    const std::unique_ptr<TRawBMP> piece = PaintEngine->GetSelectionBitmap();
    const std::unique_ptr<TRawBMP> pieceSource = PaintEngine->GetSelectionBitmap();
    // The corner tells the dialog where the piece lies in the picture: a selection starting at
    // column 40 and row 25 passes 40 and 25.
    const TSelectionRect r = PaintEngine->GetSelectionRect();
    if (dialog->Execute(name, host_.Viewer(), source.get(), piece.get(), r.Left, r.Top, pieceSource.get()) !=
        QDialog::Accepted)
      return;
    // The redo states go first, as they followed from a picture that the accepted effect has just
    // changed.
    PaintEngine->DiscardRedo();
    PaintEngine->PushUndo();
    PaintEngine->SaveBackup();
    // Drawn after the undo state and the backup are taken, so that neither of them holds the
    // selection's overlay.
    PaintEngine->DrawSelectionOverlay();
    state_.ImageModified = true;
    return;
  }
  // Without a picture the source stays null and the dialog still opens, because a batch does not
  // need one on display.
  const std::unique_ptr<TRawBMP> source = host_.Picture() ? PaintEngine->GetCurrentUndoBitmap() : nullptr;
  bool rewroteShown = false;
  // The callback writes to a local variable by reference, so it may run only while ExecuteForBatch
  // is running. OverwriteBatch is read when the batch starts, not when the dialog opens.
  dialog->OnBatchStart = [this, &rewroteShown](const std::string& effect, int amount) {
    rewroteShown = ApplyEffectToSelected(effect, amount, nullptr, "", OverwriteBatch);
  };
  const int result = dialog->ExecuteForBatch(name, host_.Viewer(), source.get(), batch);
  // The stored result replaces the preview: nothing is left to undo or to save.
  if (rewroteShown) {
    ShowStoredCapture();
    return;
  }
  // Without a source there is no picture whose change could go into the undo history.
  if (result != QDialog::Accepted || !source) return;
  PaintEngine->DiscardRedo();
  PaintEngine->PushUndo();
  state_.ImageModified = true;
}

// Rotation works on the whole picture even when there is a selection, and follows the same order
// as the effects: source, dialog, then the undo state.
void TImageEditController::PopEff_RotateClick() {
  CommitColorSliders();
  TDrawer* PaintEngine = state_.PaintEngine.get();
  if (!host_.Picture() || !PaintEngine) return;
  TFormAmountRotazione* dialog = CreateFormAmountRotazione();
  if (!dialog) return;
  const std::unique_ptr<TRawBMP> source = PaintEngine->GetCurrentUndoBitmap();
  // The source is tested before the dialog runs, as it is dereferenced for the call.
  if (!source || dialog->Execute(host_.Viewer(), source.get()) != QDialog::Accepted) return;
  PaintEngine->DiscardRedo();
  PaintEngine->PushUndo();
  state_.ImageModified = true;
}

// An empty file name sends the result into the viewer; any other name writes it to that file and
// leaves the picture on display unchanged. The same holds for the shadow and the mask.
void TImageEditController::ApplyFractureToCurrent(const std::string& outputFile) {
  ApplyAlphaToCurrent(outputFile, kFracture);
}

void TImageEditController::ApplyShadowToCurrent(const std::string& outputFile) {
  ApplyAlphaToCurrent(outputFile, kShadow);
}

void TImageEditController::ApplyMaskToCurrent(const std::string& outputFile) { ApplyAlphaToCurrent(outputFile, kMask); }

// Asks for the settings, applies them to a cropped copy and saves the result as PNG. Without an
// output file that PNG is a temporary one, which is read back into the viewer. The kind is a
// TAlphaKind value passed as an int.
void TImageEditController::ApplyAlphaToCurrent(const std::string& outputFile, int kind) {
  CommitColorSliders();
  // One of these two is filled, depending on the kind. The drop shadow takes its settings from a
  // TFracture as well.
  std::unique_ptr<TFracture> fracture;
  std::string maskFile;
  if (kind == kMask) {
    TFormMaschere* dialog = CreateFormMaschere();
    if (!dialog) return;
    maskFile = dialog->Execute();
    if (maskFile.empty()) return;
  } else {
    TFormFracture* dialog = CreateFormFracture();
    if (!dialog) return;
    fracture = dialog->Execute();
    if (!fracture) return;
  }
  TRawBMP* ViewerBitmap = host_.Picture();
  TDrawer* PaintEngine = state_.PaintEngine.get();
  // The crop below takes two pixels from each dimension: a side of 3 leaves 1, while a side of 2
  // would leave nothing to work on.
  if (!ViewerBitmap || ViewerBitmap->Width() <= 2 || ViewerBitmap->Height() <= 2 || !PaintEngine) return;
  const std::string out =
      outputFile.empty() ? GetTempFolder() + CaptureFileName(host_.CurrentCapture()) + "Temp.PNG" : outputFile;
  try {
    // The picture without its two rightmost columns and two bottom rows.
    const QImage picture = ViewerBitmap->MemoryImage().copy(0, 0, ViewerBitmap->Width() - 2, ViewerBitmap->Height() - 2);
    std::unique_ptr<TPngPicture> result;
    if (kind == kFracture) {
      result = ApplyFracture(picture, *fracture);
    } else if (kind == kShadow) {
      result = ApplyDropShadow(picture, *fracture);
    } else {
      TPngPicture mask;
      // Loading inside the try block means that a mask file that cannot be read is reported like a
      // failure of the effect itself.
      mask.LoadFromFile(maskFile);
      result = ApplyTransparencyMask(picture, mask);
    }
    result->SaveToFile(out);
    // A command that writes to a file ends here, before the viewer, the undo history and the
    // modified flag are touched.
    if (!outputFile.empty()) return;
    // The result comes back into the viewer, drawn over the background colour.
    LocateScreensRow(*DC->TblScreens, *DC->TblExtra, host_.CurrentCapture());
    QImage shown;
    // The viewer's picture comes back either in shown or as the path of a file. The image is taken
    // first, and the path is used when the image is null.
    const std::string work = host_.PrepareViewerImage(out, &shown);
    if (!shown.isNull())
      ViewerBitmap->CopyFromImage(shown);
    else if (!work.empty())
      ViewerBitmap->LoadFromFile(work);
    // The temporary file may go only now, since the preparation and the loading above may read
    // from it.
    std::remove(out.c_str());
    host_.Viewer()->update();
    viewer_.ApplyZoom();
    PaintEngine->DiscardRedo();
    PaintEngine->PushUndo();
    state_.ImageModified = true;
  } catch (const std::exception& e) {
    ShowAppError(e.what());
  }
}

// One handler for single and batch items. For a batch item inThisImage means overwriting the
// selected captures; for a single one it means putting the result into the viewer. False means
// files in both cases.
void TImageEditController::RunAlphaCommand(QAction* item, int kind, bool inThisImage) {
  if (IsBatchItemName(item->objectName().toStdString())) {
    if (kind == kMask) {
      TFormMaschere* dialog = CreateFormMaschere();
      // A dialog that could not be made gives the same empty text as a cancelled one, so both end
      // the command.
      const std::string mask = dialog ? dialog->Execute() : std::string();
      if (!mask.empty() && ApplyEffectToSelected("TransparencyMask", 0, nullptr, mask, inThisImage))
        ShowStoredCapture();
      return;
    }
    TFormFracture* dialog = CreateFormFracture();
    const std::unique_ptr<TFracture> fracture = dialog ? dialog->Execute() : nullptr;
    // The batch copies these settings into its job, so the owner here may go when the function
    // ends.
    if (fracture &&
        ApplyEffectToSelected(kind == kFracture ? "Fracture" : "DropShadow", 0, fracture.get(), "", inThisImage))
      ShowStoredCapture();
    return;
  }
  if (inThisImage) {
    ApplyAlphaToCurrent("", kind);
    return;
  }
  // The file is chosen before the effect's own dialog opens in ApplyAlphaToCurrent, so a cancel
  // here spares the user that second dialog.
  QFileDialog dialog(host_.HostWidget());
  dialog.setObjectName("DialogSalvaFile");
  StartInDialogFolder(dialog, TDialogPurpose::SavePicture);
  dialog.setAcceptMode(QFileDialog::AcceptSave);
  dialog.setNameFilter(QtFileFilter(QString::fromStdString(Translate("Messages.FilePNG", "File PNG") + " (*.png)|*.PNG")));
  // A name typed without an extension gets this one: "ritaglio" is returned as "ritaglio.PNG".
  dialog.setDefaultSuffix(QStringLiteral("PNG"));
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return;
  ApplyAlphaToCurrent(dialog.selectedFiles().front().toStdString(), kind);
}

void TImageEditController::PopFratturaQuestaImmagineClick(QAction* item) { RunAlphaCommand(item, kFracture, true); }

void TImageEditController::PopFratturaSuFileClick(QAction* item) { RunAlphaCommand(item, kFracture, false); }

void TImageEditController::PopOmbraQuestaImmagineClick(QAction* item) { RunAlphaCommand(item, kShadow, true); }

void TImageEditController::PopOmbraSuFileClick(QAction* item) { RunAlphaCommand(item, kShadow, false); }

void TImageEditController::PopMaskTraspQuestaImmagineClick(QAction* item) { RunAlphaCommand(item, kMask, true); }

void TImageEditController::PopMaskTrasparenzaSuFileClick(QAction* item) { RunAlphaCommand(item, kMask, false); }

// ---------------------------------------------------------------------------------------------
// Batches

void TImageEditController::PopOverwriteBatchScreenshots(QAction* item) { OverwriteBatch = item->isChecked(); }

// Returns true only when the capture on display was among those to be overwritten, which tells the
// caller to reload the viewer. False covers a refused question, a cancelled dialog and a batch
// that writes elsewhere.
bool TImageEditController::ApplyEffectToSelected(const std::string& name, int amount, const TFracture* fracture,
                                                const std::string& maskFile, bool overwrite) {
  if (CountSelectedImages() <= 0) return false;
  std::string folder, scheme;
  bool rewritesShown = false;
  if (overwrite) {
    if (AskYesNo(Translate("Messages.ConfermaImgOverwrite",
                           "Questa operazione sovrascriverà tutti gli screenshot correntemente selezionati. "
                           "L'operazione non potrà essere annullata. Si desidera continuare?"),
                 Translate("Messages.TtlOperazioneNonAnnullabile", "Operazione non annullabile")) != kIdYes)
      return false;
    // With captures 3, 5 and 8 selected and 5 on display the flag becomes true. With 4 on display
    // it stays false and unsaved edits need no question.
    const std::vector<int> selected = SelectedImages(*DC->TblScreens);
    rewritesShown = std::find(selected.begin(), selected.end(), host_.CurrentCapture()) != selected.end();
    // The viewer will show the capture's new file, which drops its edits.
    if (rewritesShown && !host_.ConfirmDiscardEdits()) return false;
  } else {
    folder = ExistingFolder(TDialogPurpose::BatchEffects, host_.HostWidget(),
                            QString::fromStdString(Translate("Messages.TtlCartellaEsportazione", "Cartella di destinazione")))
                 .toStdString();
    if (folder.empty()) return false;
    scheme = AskNameScheme();
    // A scheme of nothing but spaces counts as a cancel, just as an empty one does.
    if (Trim(scheme).empty()) return false;
  }
  // The job is given the paths of the catalog's files, not the tables in memory, so the current
  // state has to be on disk before it starts.
  if (!host_.SaveCatalog()) return false;
  auto job = std::make_unique<TEffettiBatchThread>(ScreensDatPath(), true, nullptr, ExtraDatPath());
  job->DestinationFolder = folder;
  job->NameScheme = scheme;
  job->WithLayer = host_.LayersShown();
  // The callback captures nothing, so the job holds no pointer to this controller through it.
  job->PrepareImage = [](const std::string& path, TzorMemTable& screens, bool withLayer,
                         std::vector<std::string>& failures) {
    return PrepareImageForExport(path, screens, withLayer, false, &failures);
  };
  job->ExportName = ExportFileName;
  job->InPlace = overwrite;
  job->EffectName = name;
  job->Amount = amount;
  if (fracture) job->Fracture = *fracture;
  job->MaskPath = maskFile;
  // Ownership of the job passes on here and it may not be used afterwards. The refresh below
  // counts on the job having ended by the time this call returns.
  RunJob(std::move(job), ProgramSettings.CloseOnDone);
  host_.RefreshCatalogView();  // the strip shows the new thumbnails
  // Says which captures the batch was given, not how the job went.
  return rewritesShown;
}

// Loads the capture's stored file again and renews the backup, which would otherwise still belong
// to the picture shown before the batch.
void TImageEditController::ShowStoredCapture() {
  viewer_.LoadViewerImage(host_.CurrentCapture());
  if (TDrawer* PaintEngine = state_.PaintEngine.get()) PaintEngine->SaveBackup();
}

// ---------------------------------------------------------------------------------------------
// Templates

void TImageEditController::DeleteLayerFile(int n) { DeleteCatalogFile(DescriptorFile(n)); }

void TImageEditController::ApplyTemplateToCurrent(QAction* item) {
  const std::string templateFile = TemplateFile(item);
  if (templateFile.empty()) return;
  // Only the capture on display gets the layer, and only when it exists.
  if (!LocateScreensRow(*DC->TblScreens, *DC->TblExtra, host_.CurrentCapture())) return;
  // The template replaces the capture's own annotations, which nothing brings back.
  if (SchemaFileHoldsObjects(DescriptorFile(host_.CurrentCapture())) &&
      AskYesNo(Translate("Messages.ConfermaSostituisciAnnotazioni",
                         "L'immagine ha già delle annotazioni: il modello le sostituirà e non potranno essere "
                         "recuperate. Applicare il modello?"),
               Translate("Messages.TtlConfermaApplicaModello", "Applica modello")) != kIdYes)
    return;
  // Asked before the copy, so that a refusal leaves both the edits and the capture's layer as they
  // are.
  if (!host_.ConfirmDiscardEdits()) return;
  if (const std::string failure = CopyTemplate(templateFile, host_.CurrentCapture()); !failure.empty())
    ShowAppError(failure);
  // Runs after a failed copy too, so the viewer shows what is stored in either case.
  viewer_.LoadViewerImage(host_.CurrentCapture());
}

// Asks one question for the whole selection and does not look for existing annotations in each
// capture, as the command for a single capture does.
void TImageEditController::ApplyTemplateToSelected(QAction* item) {
  const std::string templateFile = TemplateFile(item);
  if (templateFile.empty() || CountSelectedImages() < 1) return;
  if (AskYesNo(Translate("Messages.ConfermaApplicaModelloSelezionati",
                         "Applicare il modello corrente a tutte le immagini selezionate?"),
               Translate("Messages.TtlConfermaApplicaModello", "Applica modello")) != kIdYes ||
      !host_.ConfirmDiscardEdits())
    return;
  // Stops at the first failure, so one message is shown instead of one for each capture. With 2, 4
  // and 6 selected and a failure at 4, capture 2 keeps the new layer and 6 is not touched.
  for (int n : SelectedImages(*DC->TblScreens))
    if (const std::string failure = CopyTemplate(templateFile, n); !failure.empty()) {
      ShowAppError(failure);
      break;
    }
  viewer_.LoadViewerImage(host_.CurrentCapture());
}

// Deletes the capture's whole descriptor file, so annotations drawn on top of the template go with
// it.
void TImageEditController::CancelTemplateOfCurrent() {
  if (AskYesNo(Translate("Messages.ConfermaAnnullaModello", "Annullare il modello associato a questa immagine?"),
               Translate("Messages.TtlConfermaAnnullaModello", "Annulla modello")) != kIdYes ||
      !host_.ConfirmDiscardEdits())
    return;
  // The file is deleted only when the capture has a row in the catalog. The viewer is reloaded in
  // either case.
  if (LocateScreensRow(*DC->TblScreens, *DC->TblExtra, host_.CurrentCapture())) DeleteLayerFile(host_.CurrentCapture());
  viewer_.LoadViewerImage(host_.CurrentCapture());
}

void TImageEditController::CancelTemplateOfSelected() {
  if (CountSelectedImages() < 1) return;
  if (AskYesNo(Translate("Messages.ConfermaAnnullaModelloSelezionati",
                         "Annullare i modelli associati alle immagini selezionate?"),
               Translate("Messages.TtlConfermaAnnullaModello", "Annulla modello")) != kIdYes ||
      !host_.ConfirmDiscardEdits())
    return;
  // The selection needs no change in the catalog here: the layers are files of their own, found by
  // capture number.
  for (int n : SelectedImages(*DC->TblScreens)) DeleteLayerFile(n);
  viewer_.LoadViewerImage(host_.CurrentCapture());
}

void TImageEditController::PopManageModelliClick() {
  // The names come without their folder but with their extension, as the removal below puts just
  // the folder in front.
  TStringList names = ListFilesOnly(TemplatesFolder() + "*.scl", false);
  TFormConfermaLista* dialog = CreateConfirmList();
  if (!dialog) return;
  dialog->Language = ProgramSettings.Lingua;
  const std::unique_ptr<TStringList> chosen = dialog->ShowList(
      Translate("Messages.GestioneModelli", "Gestione modelli"),
      Translate("Messages.GestioneModelliHint",
                "Di seguito sono elencati i modelli disponibili. Selezionare i modelli che si desidera eliminare e "
                "premere <b>Conferma</b> per applicare le modifiche."),
      names, false, false, 320, 380, 90);
  // No list and an empty list are treated alike: nothing was chosen, so there is no question to
  // ask.
  if (!chosen || chosen->Count() == 0) return;
  if (AskYesNo(Translate("Messages.ConfermaEliminaModelli", "Eliminare i modelli selezionati?"),
               Translate("Messages.TtlConfermaEliminaModelli", "Elimina modelli")) != kIdYes)
    return;
  for (int i = 0; i < chosen->Count(); ++i) {
    const std::string& name = (*chosen)[i];
    // A name with a slash is passed over, as it would point outside the templates folder. A
    // removal that fails is not reported, but the template then shows up again in the rebuilt
    // menus.
    if (name.find('/') == std::string::npos) std::remove((TemplatesFolder() + name).c_str());
  }
  BuildTemplateMenus();
}

}  // namespace ravelo
