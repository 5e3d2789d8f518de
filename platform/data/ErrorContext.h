// Runs a data operation and puts the name of the object it ran for in front
// of the error it raises, so a provider's "no such table" reads
// "ADOSirket: no such table", keeping the error's failure kind. Errors that
// already start with that name, and closed-dataset errors, pass unchanged;
// other exceptions become EDatabaseError.
#pragma once

#include <QString>
#include <exception>

#include "platform/data/DataError.h"

namespace kavro::data {

template <typename Fn>
auto withErrorContext(const QString& context, Fn&& fn) -> decltype(fn()) {
    try {
        return fn();
    } catch (const EDatasetClosed&) {
        throw;
    } catch (const EDatabaseError& e) {
        if (context.isEmpty() || e.Message().startsWith(context)) throw;
        throw EDatabaseError(context + QStringLiteral(": ") + e.Message(), e.Failure());
    } catch (const std::exception& e) {
        const QString message = QString::fromUtf8(e.what());
        throw EDatabaseError(context.isEmpty() ? message : context + QStringLiteral(": ") + message);
    }
}

}  // namespace kavro::data
