#include "app/LoginCtrlPanelU.h"

#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QShowEvent>

#include "app/MainCtrlU.h"
#include "state/SharedState.h"
#include "widgets/DataSource.h"
#include "widgets/GradientHeader.h"
#include "platform/data/TADOQuery.h"
#include "widgets/PasswordEdit.h"
#include "widgets/ScreenCentre.h"

TfrmLogin* frmLogin = nullptr;

namespace {

QPushButton* plainButton(const QString& caption, QWidget* parent) {
    auto* button = new QPushButton(caption, parent);
    button->setAutoDefault(false);
    button->setDefault(false);
    return button;
}

}  // namespace

TfrmLogin::TfrmLogin(QWidget* parent) : QDialog(parent) {
    setObjectName("frmLogin");
    setWindowTitle(QString::fromUtf8("Giriş Yapın"));
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    setFixedSize(328, 161);
    setFont(QFont("Tahoma"));

    JvGradientHeaderPanel2 = new kavro::widgets::GradientHeader(QString::fromUtf8("Yönetici Ayarları İçin Giriş Yapın"),
                                                                QColor(0, 0, 128), QColor(125, 125, 255), this);
    JvGradientHeaderPanel2->setObjectName("JvGradientHeaderPanel2");
    JvGradientHeaderPanel2->setGeometry(0, 0, 328, 30);

    auto* userLabel = new QLabel(QString::fromUtf8("Kullanıcı adı"), this);
    userLabel->setGeometry(16, 38, 140, 16);
    EdtUserID = new QLineEdit("sa", this);
    EdtUserID->setObjectName("EdtUserID");
    EdtUserID->setGeometry(16, 56, 140, 22);
    userLabel->setBuddy(EdtUserID);

    auto* passwordLabel = new QLabel(QString::fromUtf8("Şifre"), this);
    passwordLabel->setGeometry(172, 38, 140, 16);
    EdtPassword = new QLineEdit(this);
    EdtPassword->setObjectName("EdtPassword");
    EdtPassword->setGeometry(172, 56, 140, 22);
    kavro::widgets::showPasswordAsStars(EdtPassword);
    passwordLabel->setBuddy(EdtPassword);

    btnGiris = plainButton(QString::fromUtf8("GİRİŞ YAP"), this);
    btnGiris->setObjectName("btnGiris");
    btnGiris->setGeometry(16, 100, 140, 40);
    KAPAT = plainButton("KAPAT", this);
    KAPAT->setObjectName("KAPAT");
    KAPAT->setGeometry(172, 100, 140, 40);

    setTabOrder(EdtUserID, EdtPassword);
    setTabOrder(EdtPassword, btnGiris);
    setTabOrder(btnGiris, KAPAT);

    adoUser = new TADOQuery(this);
    adoUser->setObjectName("adoUser");
    adoUser->SQL().SetText("Select * From fr_Kullanici");
    const struct {
        const char* name;
        TFieldType type;
        int size;
    } userFields[] = {{"KullaniciID", ftAutoInc, 0}, {"KullaniciAdi", ftWideString, 150},
                      {"Sifre", ftWideString, 20},   {"AdiSoyadi", ftWideString, 100},
                      {"admin", ftBoolean, 0},       {"aktif", ftBoolean, 0},
                      {"Silindi", ftBoolean, 0},     {"Silindi_TarihSaat", ftDateTime, 0},
                      {"Yetki_Json", ftWideMemo, 0}};
    for (const auto& f : userFields) {
        TFieldDef def;
        def.Name = f.name;
        def.DataType = f.type;
        def.Size = f.size;
        def.ReadOnly = f.type == ftAutoInc;
        adoUser->AddField(def);
    }
    dsUser = new TDataSource("dsUser", adoUser, this);

    connect(btnGiris, &QPushButton::clicked, this, &TfrmLogin::btnGirisClick);
    connect(KAPAT, &QPushButton::clicked, this, &TfrmLogin::KAPATClick);
}

void TfrmLogin::setAdministrator(const QString& userName, std::function<bool(const std::string&)> passwordMatches) {
    adminUser_ = userName;
    passwordMatches_ = std::move(passwordMatches);
}

void TfrmLogin::FormCreate() {
    if (!frmMainKontrol) return;
    adoUser->SetConnection(frmMainKontrol->Bagla_MyConnect);
    const kavro::config::PanelConfig& config = frmMainKontrol->panelConfig();
    setAdministrator(QString::fromStdString(config.adminUser),
                     [&config](const std::string& password) { return config.checkAdminPassword(password); });
}

void TfrmLogin::btnGirisClick() {
    if (!passwordMatches_ || adminUser_.isEmpty()) return;
    if (EdtUserID->text() != adminUser_) return;
    if (!passwordMatches_(EdtPassword->text().toStdString())) return;
    my_userInfo.isLogin = true;
    accept();
}

void TfrmLogin::KAPATClick() {
    reject();
}

void TfrmLogin::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    if (!event->spontaneous()) kavro::widgets::centreOnScreen(this);
}

void TfrmLogin::keyPressEvent(QKeyEvent* event) {
    // Neither Enter nor Esc does anything special here.
    switch (event->key()) {
        case Qt::Key_Escape:
        case Qt::Key_Return:
        case Qt::Key_Enter:
            event->ignore();
            return;
        default:
            QDialog::keyPressEvent(event);
    }
}
