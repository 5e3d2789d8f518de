// The rows of the settings query as the administration window's grid shows
// them: the twelve columns of the table in their order, read-only, a copy
// taken by refresh(). The stored password never reaches the screen: the
// column sqlsifre shows a fixed mask for a non-empty value.
//
// refresh() reads the query only in browse mode (a row being edited is not
// disturbed) and leaves its cursor on the row it was on.
#pragma once

#include <QAbstractTableModel>
#include <QList>
#include <QStringList>
#include <QVariant>

class TADOQuery;

namespace kavro::dbadmin {

class SettingsGridModel : public QAbstractTableModel {
public:
    explicit SettingsGridModel(QObject* parent = nullptr);

    static const QStringList& columnNames();

    void refresh(TADOQuery& query);
    void clear();

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

private:
    QList<QStringList> rows_;
};

}  // namespace kavro::dbadmin
