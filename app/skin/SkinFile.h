// Skin files: named Qt style sheets in one text file.
//
// A skin file (cxskin-default.skinres in the workspace's skin folder) is UTF-8
// text. Its first line is "KAVRO-SKIN 1". Each skin starts with a line
// "[skin NAME]" and runs to the next such line or the end; its body is a Qt
// style sheet. Lines before the first skin that start with '#' are comments.
// Loading a skin applies its style sheet to the whole application: every
// control of every window paints with it, while window frames stay the
// window system's (style sheets never reach the frame).
#pragma once

#include <QMap>
#include <QString>
#include <optional>
#include <stdexcept>

namespace kavro::skin {

// A skin file that cannot be read or is not in this format. The message
// names the file.
class SkinError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The skins of a file by name. Raises SkinError when the file is missing,
// unreadable or malformed.
QMap<QString, QString> readSkinFile(const QString& path);

// The style sheet of skin `name` in file `path`, or nothing when the file
// holds no such skin. Raises SkinError when the file cannot be read.
std::optional<QString> loadSkin(const QString& path, const QString& name);

}  // namespace kavro::skin
