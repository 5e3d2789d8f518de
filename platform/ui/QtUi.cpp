#include "platform/ui/QtUi.h"

#include <QApplication>
#include <QFileDialog>
#include <QInputDialog>
#include <QLineEdit>
#include <QMessageBox>

namespace kavro::ui {

void QtUi::showMessage(const QString& text) {
    QMessageBox box(QMessageBox::NoIcon, QApplication::applicationDisplayName(), text, QMessageBox::Ok,
                    QApplication::activeWindow());
    box.exec();
}

namespace {

QMessageBox::Icon boxIcon(Icon icon) {
    switch (icon) {
        case Icon::Error:
            return QMessageBox::Critical;
        case Icon::Warning:
            return QMessageBox::Warning;
        case Icon::Question:
            break;
    }
    return QMessageBox::Question;
}

}  // namespace

Answer QtUi::confirm(const QString& text, Icon icon) {
    QMessageBox box(boxIcon(icon), QApplication::applicationDisplayName(), text,
                    QMessageBox::Yes | QMessageBox::No, QApplication::activeWindow());
    switch (box.exec()) {
        case QMessageBox::Yes:
            return Answer::Yes;
        case QMessageBox::No:
            return Answer::No;
        default:
            return Answer::Closed;
    }
}

QString QtUi::chooseFileToOpen(const QString& title, const QString& folder, const QString& filter) {
    return QFileDialog::getOpenFileName(QApplication::activeWindow(), title, folder, filter);
}

QString QtUi::chooseFileToSave(const QString& title, const QString& folder, const QString& filter) {
    return QFileDialog::getSaveFileName(QApplication::activeWindow(), title, folder, filter);
}

std::optional<QString> QtUi::askPassword(const QString& prompt) {
    bool accepted = false;
    QString text = QInputDialog::getText(QApplication::activeWindow(), QApplication::applicationDisplayName(), prompt,
                                         QLineEdit::Password, QString(), &accepted);
    if (!accepted) return std::nullopt;
    return text;
}

void QtUi::setCursor(Cursor cursor) {
    // One override at most, so a default cursor always ends the wait however
    // many waits were started before it.
    if (waiting_) {
        QApplication::restoreOverrideCursor();
        waiting_ = false;
    }
    if (cursor == Cursor::SqlWait) {
        QApplication::setOverrideCursor(Qt::WaitCursor);
        waiting_ = true;
    }
}

}  // namespace kavro::ui
