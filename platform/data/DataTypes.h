// Enumerations shared by the data-access layer: field data types, field
// kinds, dataset states, locate options and connection modes.
//
// The names follow the component library the application's code was written
// against, so code that uses datasets reads the same here.
#pragma once

#include <QFlags>

// The data type of a field or of a result column. ftAutoInc is an integer
// the database assigns (an autonumber or identity column); ftString is 8-bit
// text, ftWideString Unicode text, ftMemo/ftWideMemo long text.
enum TFieldType {
    ftUnknown,
    ftString,
    ftWideString,
    ftMemo,
    ftWideMemo,
    ftSmallint,
    ftInteger,
    ftWord,
    ftByte,
    ftLargeint,
    ftAutoInc,
    ftBoolean,
    ftFloat,
    ftSingle,
    ftCurrency,
    ftBCD,
    ftFMTBcd,
    ftDate,
    ftTime,
    ftDateTime,
    ftBytes,
    ftVarBytes,
    ftBlob,
    ftGuid,
};

// Where a field's value comes from. Only fkData fields read a column of the
// query's result; calculated fields are filled by the dataset's OnCalcFields
// handler, lookup fields from another dataset.
enum TFieldKind { fkData, fkCalculated, fkLookup, fkInternalCalc, fkAggregate };

// What a dataset is doing: closed, browsing, editing the current row,
// inserting a new row, or computing calculated fields.
enum TDataSetState { dsInactive, dsBrowse, dsEdit, dsInsert, dsCalcFields };

enum TLocateOption { loCaseInsensitive = 0x1, loPartialKey = 0x2 };
Q_DECLARE_FLAGS(TLocateOptions, TLocateOption)
Q_DECLARE_OPERATORS_FOR_FLAGS(TLocateOptions)

// How a connection shares its database with other openers.
enum TConnectMode {
    cmUnknown,
    cmRead,
    cmWrite,
    cmReadWrite,
    cmShareDenyRead,
    cmShareDenyWrite,
    cmShareExclusive,
    cmShareDenyNone,
};

namespace kavro::data {

// True for the integer types, autonumbers included.
bool isIntegerFieldType(TFieldType type);
// True for 8-bit and Unicode text, long text included.
bool isTextFieldType(TFieldType type);

}  // namespace kavro::data
