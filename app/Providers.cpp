#include "app/Providers.h"

#include "jetsql/provider/JetProvider.h"
#include "mssql/MySqlProvider.h"
#include "mssql/SqlServerProvider.h"

namespace kavro::app {

void registerProviders() {
    jetsql::registerJetProvider();
    kavro::mssql::registerSqlServerProvider();
    kavro::mssql::registerMySqlProvider();
}

}  // namespace kavro::app
