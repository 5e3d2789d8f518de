#include "app/Providers.h"

#include "jetsql/provider/JetProvider.h"
#include "mssql/SqlServerProvider.h"

namespace kavro::app {

void registerProviders() {
    jetsql::registerJetProvider();
    kavro::mssql::registerSqlServerProvider();
}

}  // namespace kavro::app
