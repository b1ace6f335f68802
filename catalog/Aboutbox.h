#pragma once

#include <QStringList>
#include <QWidget>
#include <string>
#include <string_view>

#include "ui/Parentedmodalform.h"

class QLabel;
class QPushButton;
class QTimer;
class QToolButton;

namespace ravelo {

// The maker's addresses the about box links to.
inline constexpr std::string_view kProductWebPage = "https://www.morvanta.example/ravelo/";
inline constexpr std::string_view kMakerWebSite = "https://www.morvanta.example/";
inline constexpr std::string_view kMakerForum = "https://forum.morvanta.example/";
inline constexpr std::string_view kProductFacebookPage = "https://www.facebook.com/ravelo.morvanta.example";
inline constexpr std::string_view kContactAddress = "ravelo@morvanta.example";

// A panel whose lines scroll upward in a loop, centred.
class TSecretPanel : public QWidget {
  Q_OBJECT

 public:
  explicit TSecretPanel(QWidget* parent = nullptr);

  const QStringList& Lines() const { return lines_; }
  void SetLines(const QStringList& lines);
  bool Active() const;
  void SetActive(bool active);

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  void Step();

  QStringList lines_;
  QTimer* timer_;
  int offset_ = 0;
};

// The about box: the product word, the version, the program file's date, the maker's links.
class TFormAboutBox : public TModalForm {
  Q_OBJECT

 public:
  explicit TFormAboutBox(QWidget* owner = nullptr);

  // Creates the box; a creation error is reported and gives null.
  static TFormAboutBox* Create();

  TSecretPanel* Crediti() const { return crediti_; }

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  void FormShow();
  void BtnWWWClick();
  void BtnForumClick();
  void BtnFacebookClick();

  TSecretPanel* crediti_;
  QToolButton* btnWWW_;
  QToolButton* btnForum_;
  QToolButton* btnFacebook_;
  QPushButton* okButton_;
};

// The lines of the credits panel, for the program file at path.
QStringList AboutCredits(const std::string& programFile);

}  // namespace ravelo
