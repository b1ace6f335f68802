#pragma once

#include <memory>
#include <string>

#include "foundation/Configurazione.h"
#include "foundation/StringList.h"
#include "ui/Parentedmodalform.h"

class QLabel;
class QPushButton;
class QScrollArea;
class QTreeWidget;

namespace ravelo {

class THintBox;
class TFlatPanel;

// The settings dialog, generated from the settings template: a tree with one node per
// template section and, for the selected section, a page with one row per key, its editor
// chosen by the key's field type. Values are written when the user leaves a page and when
// the dialog is confirmed, and only for the editors the user changed; "Annulla" and the
// close box bring every declared key back to its state when the dialog opened.
class TFormImpostazioni : public TModalForm {
  Q_OBJECT

 public:
  static constexpr int kTitleColor = 12299908;  // 0xBBAE84
  static constexpr int kRowHeight = 28;

  explicit TFormImpostazioni(QWidget* owner = nullptr);

  // Shows the dialog modally on configuration, first on startSection (the first section when
  // empty); 1 when confirmed, 2 otherwise.
  int ShowSettings(TConfigurazione* configuration, const std::string& startSection);
  // Selects the node of the section of that name (without case; the first when there is
  // none) and shows its page.
  void SelectSection(TConfigurazione* configuration, const std::string& section);

  // The configuration the window placement is kept in.
  virtual TConfigurazione* GetConfiguration();
  // Items offered before those of the choice file of key; null for none.
  virtual std::unique_ptr<TStringList> GetExtraChoices(const std::string& key);

  void done(int result) override;
  void reject() override;

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  void FormShow();
  void ConfirmClick();
  void BuildPage();
  void AddFieldRow(int position, int rows, const std::string& section, const std::string& key, int labelWidth);
  QWidget* CreateEditor(QWidget* row, const std::string& section, const std::string& key, SettingFieldType type);
  void LoadPage();
  // The number an INT or COLOR editor shows: the one the program uses for the key, marking the
  // editor to be written when the stored number differs; the stored one for any other key.
  int NumberInUse(QWidget* editor, const std::string& section, const std::string& key);
  void ShowLanguageInUse(const std::string& section);
  // False when a value could not be written (the user has been told).
  bool SavePage();
  QWidget* Editor(const std::string& key) const;
  TStringList Choices(const std::string& key);

  QTreeWidget* albero_;
  TFlatPanel* pnlColAlbero_;
  TFlatPanel* pnlColSezione_;
  QLabel* lblSezione_;
  QWidget* pnlHint_;
  THintBox* hintBox_;
  QScrollArea* scroll_;
  QWidget* page_;
  QPushButton* btnConferma_;
  QPushButton* btnAnnulla_;

  TConfigurazione* config_ = nullptr;
  std::string startSection_;
  int pageIndex_ = -1;
  bool shown_ = false;
  bool loading_ = false;
};

// A new settings dialog, or null after a reported creation error.
TFormImpostazioni* CreateSettingsDialog();

}  // namespace ravelo
