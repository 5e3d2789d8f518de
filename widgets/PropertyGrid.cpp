#include "widgets/PropertyGrid.h"

#include <QHeaderView>
#include <QTreeWidgetItem>

namespace kavro::widgets {

PropertyRow::PropertyRow(const QString& name, QTreeWidgetItem* item, QObject* parent) : QObject(parent), item_(item) {
    setObjectName(name);
}

QString PropertyRow::caption() const {
    return item_->text(0);
}
QString PropertyRow::value() const {
    return item_->text(1);
}
void PropertyRow::setValue(const QString& value) {
    item_->setText(1, value);
}

PropertyGrid::PropertyGrid(QWidget* parent) : QTreeWidget(parent) {
    setColumnCount(2);
    setHeaderHidden(true);
    setRootIsDecorated(true);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setAlternatingRowColors(true);
    header()->setStretchLastSection(true);
}

void PropertyGrid::addCategory(const QString& caption) {
    category_ = new QTreeWidgetItem(this, QStringList{caption});
    category_->setFirstColumnSpanned(true);
    QFont bold = font();
    bold.setBold(true);
    category_->setFont(0, bold);
    category_->setExpanded(true);
}

PropertyRow* PropertyGrid::addRow(const QString& name, const QString& caption, const QString& value) {
    auto* item = category_ ? new QTreeWidgetItem(category_, QStringList{caption, value})
                           : new QTreeWidgetItem(this, QStringList{caption, value});
    if (category_) category_->setExpanded(true);
    return new PropertyRow(name, item, this);
}

}  // namespace kavro::widgets
