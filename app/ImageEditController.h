#pragma once

#include <memory>
#include <string>
#include <string_view>

#include <Qt>

#include "app/ViewerHost.h"

class QAction;
class QFrame;
class QLabel;
class QMenu;
class QSlider;
class QToolButton;

namespace ravelo {

struct TAttributi;
class TDrawer;
class TFlatPanel;
class TRawBMP;
class TStringList;
struct TFracture;

// The window's components that the image edit and effect commands work with.
struct TImageEditParts {
  QSlider *ScrollRed, *ScrollGreen, *ScrollBlue, *ScrollBrightness, *ScrollContrast, *ScrollSaturation;
  QFrame *PnlAttributi, *PnlCampiAttributi, *Sep1, *Sep2;
  TFlatPanel* TtlAttributi;
  QToolButton *BtnUndoAttributi, *BtnMinPen, *BtnPen, *BtnDraw, *BtnPenColor, *BtnMostraDesign;
  QLabel* LblCoords;
  QMenu *PenMenu, *DrawMenu, *PopCustomBrushes, *PopImgSelezione;
  QMenu *PopLens, *PopChains, *PopEffetti, *PopupEffetti, *PopEffettiBatch, *PopModelli, *PopModelliBatch,
      *PopupModelli;
  // The effect items that have no batch form.
  QAction *PopEff_Rotate, *PopOmbraSuFile, *PopFratturaSuFile, *PopMaskTrasparenzaSuFile;
};

// The main window's image edit and effect commands: colour sliders, pens and drawing tools,
// selection with copy, crop and paste, resize, undo, redo and reset, the annotation layer
// toggle; named effects, lenses, chains and rotation on the picture on display, torn edges,
// drop shadow and transparency masks, batches over the checked captures, and the annotation
// templates. The picture is the catalog view's; the paint engine and the unsaved-edits flag are
// the window's shared state.
class TImageEditController : public TWindowController, private TImageEditParts {
 public:
  TImageEditController(TViewerHost& host, const TImageEditParts& parts);

  bool SlidersPending = false;  // slider result shown but not yet an undo snapshot
  bool OverwriteBatch = false;
  QAction* PopEffettiBatchOverwrite = nullptr;  // the batch menu's toggle of OverwriteBatch

  // ---- Image edit ----
  void ApplyColorSliders();
  void CommitColorSliders();
  void ResetColorSliders();
  void SetSliderQuietly(QSlider* slider, int value);
  void ShowAttributeSliders(bool visible);
  void ShowSliderValues(const TAttributi& attributes);
  void SyncPenWithMenus();
  int CheckedDrawTool() const;
  void SelectDrawTool(int tool);
  void BuildPenMenus(bool customOnly);
  void SetViewerCursor(bool cross);
  void ImmagineMouseDown(Qt::MouseButton button, int x, int y);
  void ImmagineMouseMove(Qt::MouseButtons buttons, int x, int y);
  void ImmagineMouseUp(Qt::MouseButton button);
  void ImmagineDblClick();
  void PopPenClick(QAction* item);
  void PopSceltaBrushClick();
  void PopDrawClick(QAction* item);
  void BtnUndoClick();
  void BtnRedoClick();
  void BtnResetClick();
  void BtnPenColorClick();
  void PopDimensioniClick();
  void PopupImmaginePopup();
  void PopImgSelCopiaClick();
  void PopImgSelRitagliaClick();
  void PopSelIncollaClick(QAction* item);
  void ScrollRedChange(QSlider* slider);
  void BtnUndoAttributiClick();
  void BtnMinimizzaAttributiClick();
  void BtnMostraDesignClick();

  // ---- Effects, templates and batches ----
  void BuildLensMenu();
  void BuildChainMenu();
  void BuildTemplateMenus();
  void RunNamedEffect(const std::string& name, bool batch);
  // True when the batch rewrote the capture on display: the caller shows it again from its
  // file (ShowStoredCapture) once no dialog holds the viewer any more.
  bool ApplyEffectToSelected(const std::string& name, int amount, const TFracture* fracture,
                             const std::string& maskFile, bool overwrite);
  void ApplyFractureToCurrent(const std::string& outputFile);
  void ApplyShadowToCurrent(const std::string& outputFile);
  void ApplyMaskToCurrent(const std::string& outputFile);
  void DeleteLayerFile(int n);
  void PopApplicaEffettoClick(QAction* item);
  void PopEff_RotateClick();
  void PopFratturaQuestaImmagineClick(QAction* item);
  void PopFratturaSuFileClick(QAction* item);
  void PopOmbraQuestaImmagineClick(QAction* item);
  void PopOmbraSuFileClick(QAction* item);
  void PopMaskTraspQuestaImmagineClick(QAction* item);
  void PopMaskTrasparenzaSuFileClick(QAction* item);
  void PopOverwriteBatchScreenshots(QAction* item);
  void PopManageModelliClick();
  void ApplyTemplateToCurrent(QAction* item);
  void ApplyTemplateToSelected(QAction* item);
  void CancelTemplateOfCurrent();
  void CancelTemplateOfSelected();

 private:
  void ApplyAlphaToCurrent(const std::string& outputFile, int kind);
  void RunAlphaCommand(QAction* item, int kind, bool inThisImage);
  // One item per lens or chain of recipes, named by itemName, captioned from keyPrefix + name.
  void AddRecipeItems(QMenu* menu, const TStringList* recipes, const std::string& keyPrefix,
                      std::string (*itemName)(std::string_view));
  // A new picture in the viewer (crop, resize), recorded as one snapshot.
  void ReplaceViewerBitmap(std::unique_ptr<TRawBMP> bitmap);
  // Undo or redo; the sliders show the values stored with the snapshot reached.
  void StepHistory(bool (TDrawer::*step)());
  // The capture on display shown again from its file, as the catalog now stores it.
  void ShowStoredCapture();

  TViewerHost& viewer_;
};

}  // namespace ravelo
