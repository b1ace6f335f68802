#include "foundation/Support/Supportmsg.h"

#include <QMessageBox>

#include "foundation/ProductInfo.h"

namespace ravelo {
namespace {

std::string gApplicationTitle{kProductWord};

}  // namespace

void SetApplicationTitle(const std::string& title) { gApplicationTitle = title; }

const std::string& ApplicationTitle() { return gApplicationTitle; }

int OwnerMessageBox(QWidget* owner, const std::string& text, const std::string& caption, int flags) {
  QMessageBox box(owner);
  box.setWindowTitle(QString::fromStdString(caption));
  box.setText(QString::fromStdString(text));
  switch (flags) {
    case kMbQuestion:
      box.setIcon(QMessageBox::Question);
      box.setStandardButtons(QMessageBox::Yes | QMessageBox::No);
      break;
    case kMbInformation:
      box.setIcon(QMessageBox::Information);
      box.setStandardButtons(QMessageBox::Ok);
      break;
    default:
      box.setIcon(QMessageBox::Critical);
      box.setStandardButtons(QMessageBox::Ok);
      break;
  }
  switch (box.exec()) {
    case QMessageBox::Yes: return kIdYes;
    case QMessageBox::No: return kIdNo;
    default: return kIdOk;
  }
}

int AppMessageBox(const std::string& text, const std::string& caption, int flags) {
  return OwnerMessageBox(nullptr, text, caption, flags);
}

int ShowInfoMessage(const std::string& text, const std::string& caption) {
  return AppMessageBox(text, caption, kMbInformation);
}

int ShowErrorMessage(const std::string& text, const std::string& caption) {
  return AppMessageBox(text, caption, kMbError);
}

int AskYesNo(const std::string& text, const std::string& caption) { return AppMessageBox(text, caption, kMbQuestion); }

int ShowAppError(const std::string& text) { return AppMessageBox(text, gApplicationTitle + " - Errore", kMbError); }

int ShowAppErrorTitled(const std::string& text, const std::string& title) {
  return AppMessageBox(text, gApplicationTitle + " - " + title, kMbError);
}

}  // namespace ravelo
