// JetProvider: the Jet provider of the data-access layer, registered as
// "Microsoft.Jet.OLEDB.4.0".
//
// Connection strings are read as the OLE DB parser reads them (keys without
// regard to case and surrounding blanks, so "Data Source =" and trailing
// blanks are fine):
//   Data Source                    the file (required)
//   Jet OLEDB:Database Password    the database password (absent: none)
//   Mode                           "Read" opens read-only
//   Jet OLEDB:Engine Type, Locale Identifier, Persist Security Info,
//   User ID, Password              accepted; the file's own format and sort
//                                  order decide, and Jet has no user login here
// Sessions share the file (as cmShareDenyNone): other sessions and
// processes may read and write it meanwhile; each statement sees the state
// committed at its start.
//
// Results: Jet types map to field types (autonumber ftAutoInc, read-only;
// Text ftWideString with its size; Memo ftWideMemo; Yes/No ftBoolean as
// bool; Long ftInteger; Integer ftSmallint; Byte ftByte; Currency
// ftCurrency; Double ftFloat; Single ftSingle; Date/Time ftDateTime as
// QDateTime; Binary ftVarBytes; OLE ftBlob; GUID ftGuid as text; Decimal
// ftFMTBcd); expressions take the type of their values and are read-only.
// A query whose rows are rows of one table gives each row its Jet RowId as
// key, so a dataset's Post writes back through applyRow.
//
// Errors are EDatabaseError naming the file; no message carries a password.
#pragma once

#include "platform/data/DataProvider.h"

namespace jetsql {

class JetProvider : public DataProvider {
public:
    std::unique_ptr<DataSession> open(const ConnectionString& connection, const SessionOptions& options) override;
};

// Registers a JetProvider under "Microsoft.Jet.OLEDB.4.0".
void registerJetProvider();

}  // namespace jetsql
