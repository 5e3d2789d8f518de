// A two-column property grid: a header column of captions and a value
// column, grouped under category rows. Every row is a named child object
// (PropertyRow), so tests and people find it by the row's name; its value is
// shown in the value column. Nothing reads values back from the grid.
#pragma once

#include <QObject>
#include <QTreeWidget>

class QTreeWidgetItem;

namespace kavro::widgets {

// One row of a PropertyGrid: a caption and one text value.
class PropertyRow : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString caption READ caption)
    Q_PROPERTY(QString value READ value WRITE setValue)
public:
    PropertyRow(const QString& name, QTreeWidgetItem* item, QObject* parent);
    QString caption() const;
    QString value() const;
    void setValue(const QString& value);

private:
    QTreeWidgetItem* item_;
};

class PropertyGrid : public QTreeWidget {
    Q_OBJECT
public:
    explicit PropertyGrid(QWidget* parent = nullptr);

    // Adds a category row; later rows go under it.
    void addCategory(const QString& caption);
    // Adds a row under the last category, named `name`, with a first value.
    PropertyRow* addRow(const QString& name, const QString& caption, const QString& value);

    void setHeaderWidth(int pixels) { setColumnWidth(0, pixels); }

private:
    QTreeWidgetItem* category_ = nullptr;
};

}  // namespace kavro::widgets
