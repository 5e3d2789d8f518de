// The administrator login dialog `frmLogin`.
//
// Shown modally by the control-panel window's show sequence. "GİRİŞ YAP"
// compares the user name exactly with the administrator's name and the
// password with the administrator's salted hash (both from the panel
// configuration); on success it sets my_userInfo.isLogin and closes. A wrong
// attempt does nothing at all: no message, the edits keep their text, the
// dialog stays open. "KAPAT" and the close box close without logging in.
// Enter and Esc have no special meaning. The dialog is created once; the
// typed texts stay between showings.
#pragma once

#include <QDialog>
#include <functional>
#include <string>

class QLineEdit;
class QPushButton;
namespace kavro::widgets {
class GradientHeader;
}  // namespace kavro::widgets
class TADOQuery;
class TDataSource;

class TfrmLogin : public QDialog {
    Q_OBJECT
public:
    explicit TfrmLogin(QWidget* parent = nullptr);

    // The administrator's user name and a check of a password against the
    // stored hash. Without them every attempt is rejected.
    void setAdministrator(const QString& userName, std::function<bool(const std::string&)> passwordMatches);

    // Attaches adoUser to the control panel's connection and takes the
    // administrator from the panel's configuration.
    void FormCreate();

    QLineEdit* EdtUserID;
    QLineEdit* EdtPassword;
    QPushButton* btnGiris;
    QPushButton* KAPAT;
    kavro::widgets::GradientHeader* JvGradientHeaderPanel2;  // "Yönetici Ayarları İçin Giriş Yapın"
    TADOQuery* adoUser;                                      // the user table; declared, never opened
    TDataSource* dsUser;

public slots:
    void btnGirisClick();
    void KAPATClick();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void showEvent(QShowEvent* event) override;  // centres the dialog on the screen

private:
    QString adminUser_;
    std::function<bool(const std::string&)> passwordMatches_;
};

extern TfrmLogin* frmLogin;
