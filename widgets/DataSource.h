// A data source: the named link between a query and the controls that show
// it. It holds nothing but the query it points at.
#pragma once

#include <QObject>

class TADOQuery;

class TDataSource : public QObject {
public:
    TDataSource(const QString& name, TADOQuery* dataSet, QObject* parent) : QObject(parent), DataSet(dataSet) {
        setObjectName(name);
    }
    TADOQuery* DataSet;
};
