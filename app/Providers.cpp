#include "app/Providers.h"

#include "mssql/SqlServerProvider.h"

namespace kavro::app {

void registerProviders() { kavro::mssql::registerSqlServerProvider(); }

}  // namespace kavro::app
