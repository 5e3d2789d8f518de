#include "dbadmin/SettingsGridModel.h"

#include "dbadmin/SqlServerConnection.h"
#include "platform/data/TADOQuery.h"

namespace kavro::dbadmin {

namespace {

const QString kPasswordColumn = QStringLiteral("sqlsifre");

QString cellText(const TField& field) {
    if (field.IsNull()) return QString();
    if (field.FieldName().compare(kPasswordColumn, Qt::CaseInsensitive) == 0) {
        return field.AsString().isEmpty() ? QString() : kavro::dbadmin::kPasswordMask;
    }
    if (field.DataType() == ftBoolean) return field.AsBoolean() ? QStringLiteral("True") : QStringLiteral("False");
    return field.AsString();
}

}  // namespace

SettingsGridModel::SettingsGridModel(QObject* parent) : QAbstractTableModel(parent) {}

const QStringList& SettingsGridModel::columnNames() {
    static const QStringList names{
        "AyarID",      "ayarKodu", "tabloOnEki",           "accDBYolu",    "sqlserverName",      "sqldbName",
        "sqluserName", "sqlsifre", "sqlTrustedConnection", "sqlLoginInfo", "sqlInternetSQLAcik", "dbType"};
    return names;
}

void SettingsGridModel::refresh(TADOQuery& query) {
    if (!query.Active() || query.State() != dsBrowse) return;
    QList<QStringList> rows;
    const TBookmark here = query.GetBookmark();
    for (query.First(); !query.Eof(); query.Next()) {
        QStringList row;
        for (const QString& name : columnNames()) {
            const TField* field = query.FindField(name);
            row << (field ? cellText(*field) : QString());
        }
        rows << row;
    }
    if (here.IsValid())
        query.GotoBookmark(here);
    else
        query.First();
    beginResetModel();
    rows_ = std::move(rows);
    endResetModel();
}

void SettingsGridModel::clear() {
    beginResetModel();
    rows_.clear();
    endResetModel();
}

int SettingsGridModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(rows_.size());
}

int SettingsGridModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(columnNames().size());
}

QVariant SettingsGridModel::data(const QModelIndex& index, int role) const {
    if (role != Qt::DisplayRole || !index.isValid()) return {};
    return rows_.value(index.row()).value(index.column());
}

QVariant SettingsGridModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (role != Qt::DisplayRole) return {};
    if (orientation == Qt::Horizontal) return columnNames().value(section);
    return section + 1;
}

}  // namespace kavro::dbadmin
