#include "dbadmin/SqlServerConnection.h"

#include "platform/data/DataError.h"
#include "platform/data/TADOConnection.h"

#include <exception>

namespace kavro::dbadmin {

bool openAndCloseConnection(const QString& connectionString, QString* reason) {
    TADOConnection connection;
    connection.SetLoginPrompt(false);
    connection.SetConnectionString(connectionString);
    try {
        connection.Open();
        connection.Close();
        return true;
    } catch (const EDatabaseError& e) {
        if (reason) *reason = e.Message();
    } catch (const std::exception& e) {
        if (reason) *reason = QString::fromUtf8(e.what());
    }
    if (connection.Connected()) connection.Close();
    return false;
}

}  // namespace kavro::dbadmin
