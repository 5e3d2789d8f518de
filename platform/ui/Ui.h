// The user-interface services the program's logic calls: message boxes,
// confirmations, file choices and the process-wide mouse cursor.
//
// Logic reaches the screen only through kavro::ui::services(), so it can be
// tested without windows: tests install a RecordingUi (RecordingUi.h) and
// read back what would have been shown; the program installs QtUi (QtUi.h).
// Until something is installed, a silent implementation answers (messages
// dropped, confirmations answered Yes, file choices and password entries
// cancelled).
// Everything runs on the user-interface thread.
#pragma once

#include <QString>
#include <optional>

namespace kavro::ui {

// The mouse cursors the program sets. SqlWait is shown while an operation
// waits on a database.
enum class Cursor { Default, SqlWait };

// What a Yes/No confirmation was answered with. Closing the dialog counts as
// neither: callers that treat "anything but No" as Yes get Closed.
enum class Answer { Yes, No, Closed };

// The icon a confirmation shows: Error for the confirmations the application
// has always asked as error-kind dialogs (creating and dropping a database),
// Question for other questions, Warning for a warning that asks to go on.
enum class Icon { Error, Question, Warning };

class UiServices {
public:
    virtual ~UiServices() = default;

    // A plain message box: the text and an OK button.
    virtual void showMessage(const QString& text) = 0;

    // A message dialog with the buttons Yes and No and the given icon.
    virtual Answer confirm(const QString& text, Icon icon) = 0;

    // A file-open or file-save dialog; an empty result means cancelled.
    // `filter` uses Qt's form ("Data files (*.mdf);;All files (*)").
    virtual QString chooseFileToOpen(const QString& title, const QString& folder, const QString& filter) = 0;
    virtual QString chooseFileToSave(const QString& title, const QString& folder, const QString& filter) = 0;

    // A masked one-line entry (a password) with OK and Cancel; nullopt when
    // cancelled. The text entered is never echoed, logged or kept.
    virtual std::optional<QString> askPassword(const QString& prompt) = 0;

    // Sets the process-wide mouse cursor.
    virtual void setCursor(Cursor cursor) = 0;
};

// The services in force. Never null.
UiServices& services();

// Installs `ui` (not owned; must outlive its use) or, with nullptr, the silent one.
void install(UiServices* ui);

// Sets the cursor for a scope and puts the default cursor back at its end,
// also when the scope is left by an exception.
class WaitCursor {
public:
    WaitCursor() { services().setCursor(Cursor::SqlWait); }
    ~WaitCursor() { services().setCursor(Cursor::Default); }
    WaitCursor(const WaitCursor&) = delete;
    WaitCursor& operator=(const WaitCursor&) = delete;
};

}  // namespace kavro::ui
