// PasswordEdit: a line edit that hides what is typed behind one "*" per
// character, whatever the widget style would draw otherwise.
#pragma once

class QLineEdit;

namespace kavro::widgets {

// Sets password echo on `edit` with "*" as the mask character; the style
// that does it belongs to the edit and goes with it.
void showPasswordAsStars(QLineEdit* edit);

}  // namespace kavro::widgets
