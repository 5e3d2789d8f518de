// A UiServices for tests: records every message, confirmation and cursor
// change, and answers confirmations and file choices from queues the test
// fills. An empty answer queue answers Yes / cancels.
#pragma once

#include <QString>
#include <QStringList>
#include <deque>
#include <vector>

#include "platform/ui/Ui.h"

namespace kavro::ui {

class RecordingUi final : public UiServices {
public:
    RecordingUi() { install(this); }
    ~RecordingUi() override { install(nullptr); }

    void showMessage(const QString& text) override { messages << text; }
    Answer confirm(const QString& text, Icon icon) override {
        confirmations << text;
        confirmationIcons.push_back(icon);
        if (answers.empty()) return Answer::Yes;
        Answer a = answers.front();
        answers.pop_front();
        return a;
    }
    QString chooseFileToOpen(const QString& title, const QString&, const QString&) override { return nextFile(title); }
    QString chooseFileToSave(const QString& title, const QString&, const QString&) override { return nextFile(title); }
    std::optional<QString> askPassword(const QString& prompt) override {
        passwordPrompts << prompt;
        if (passwords.empty()) return std::nullopt;
        const bool cancelled = !passwords.front().has_value();
        const QString text = cancelled ? QString() : *passwords.front();
        passwords.pop_front();
        if (cancelled) return std::nullopt;
        return text;
    }
    void setCursor(Cursor cursor) override {
        cursors.push_back(cursor);
        current = cursor;
    }

    QStringList messages;
    QStringList confirmations;
    std::vector<Icon> confirmationIcons;  // one per confirmation, in order
    QStringList fileDialogs;  // titles of the file dialogs shown
    std::deque<Answer> answers;
    std::deque<QString> files;
    QStringList passwordPrompts;
    std::deque<std::optional<QString>> passwords;  // nullopt: cancelled
    std::vector<Cursor> cursors;
    Cursor current = Cursor::Default;

private:
    QString nextFile(const QString& title) {
        fileDialogs << title;
        if (files.empty()) return {};
        QString f = files.front();
        files.pop_front();
        return f;
    }
};

}  // namespace kavro::ui
