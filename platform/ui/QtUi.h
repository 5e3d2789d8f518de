// The UiServices of the running program, on Qt Widgets: QMessageBox for
// messages and confirmations, QFileDialog for file choices, QInputDialog in password mode for passwords, the
// application's override cursor for the wait cursor (Qt::WaitCursor stands for the SQL-wait cursor). Needs a
// QApplication.
#pragma once

#include "platform/ui/Ui.h"

namespace kavro::ui {

class QtUi final : public UiServices {
public:
    void showMessage(const QString& text) override;
    Answer confirm(const QString& text, Icon icon) override;
    QString chooseFileToOpen(const QString& title, const QString& folder, const QString& filter) override;
    QString chooseFileToSave(const QString& title, const QString& folder, const QString& filter) override;
    std::optional<QString> askPassword(const QString& prompt) override;
    void setCursor(Cursor cursor) override;

private:
    bool waiting_ = false;
};

}  // namespace kavro::ui
