#include "widgets/RadioGroup.h"

#include <QButtonGroup>
#include <QRadioButton>
#include <QVBoxLayout>

namespace kavro::widgets {

RadioGroup::RadioGroup(const QString& name, const QString& title, QWidget* parent)
    : QGroupBox(title, parent), group_(new QButtonGroup(this)) {
    setObjectName(name);
    new QVBoxLayout(this);
    connect(group_, &QButtonGroup::idToggled, this, [this](int, bool checked) {
        if (!checked) return;
        const int now = itemIndex();
        if (now == last_) return;
        last_ = now;
        emit itemIndexChanged(now);
    });
}

void RadioGroup::addItem(const QString& caption, const QString& value) {
    auto* button = new QRadioButton(caption, this);
    button->setObjectName(objectName() + "_item" + QString::number(buttons_.size()));
    group_->addButton(button, static_cast<int>(buttons_.size()));
    layout()->addWidget(button);
    buttons_ << button;
    values_ << value;
}

int RadioGroup::itemIndex() const {
    return group_->checkedId();
}

void RadioGroup::setItemIndex(int index) {
    if (index == itemIndex()) return;
    if (index < 0 || index >= count()) {
        group_->setExclusive(false);
        for (QRadioButton* b : buttons_) b->setChecked(false);
        group_->setExclusive(true);
        if (last_ != -1) {
            last_ = -1;
            emit itemIndexChanged(-1);
        }
        return;
    }
    buttons_[index]->setChecked(true);
}

QString RadioGroup::value() const {
    const int index = itemIndex();
    return index < 0 ? QString() : values_.at(index);
}

}  // namespace kavro::widgets
