#include "widgets/PasswordEdit.h"

#include <QLineEdit>
#include <QProxyStyle>

namespace kavro::widgets {
namespace {

class StarPasswordStyle : public QProxyStyle {
public:
    int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                  QStyleHintReturn* returnData) const override {
        if (hint == SH_LineEdit_PasswordCharacter) return '*';
        return QProxyStyle::styleHint(hint, option, widget, returnData);
    }
};

}  // namespace

void showPasswordAsStars(QLineEdit* edit) {
    edit->setEchoMode(QLineEdit::Password);
    auto* style = new StarPasswordStyle;
    style->setParent(edit);
    edit->setStyle(style);
}

}  // namespace kavro::widgets
