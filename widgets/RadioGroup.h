// A radio group whose items carry a caption and a value, one selected at a
// time: a titled frame with one radio button per item.
//
// setItemIndex selects an item (or none with -1); itemIndexChanged is emitted
// whenever the selection changes, by code or by the user, and never when the
// item already selected is selected again.
#pragma once

#include <QGroupBox>
#include <QList>
#include <QString>

class QButtonGroup;
class QRadioButton;

namespace kavro::widgets {

class RadioGroup : public QGroupBox {
    Q_OBJECT
public:
    RadioGroup(const QString& name, const QString& title, QWidget* parent);

    void addItem(const QString& caption, const QString& value);
    int count() const { return static_cast<int>(values_.size()); }
    int itemIndex() const;
    void setItemIndex(int index);
    // The value of the selected item, or an empty text when none is.
    QString value() const;
    QRadioButton* button(int index) const { return buttons_.at(index); }

signals:
    void itemIndexChanged(int index);

private:
    QButtonGroup* group_;
    QList<QRadioButton*> buttons_;
    QList<QString> values_;
    int last_ = -1;
};

}  // namespace kavro::widgets
