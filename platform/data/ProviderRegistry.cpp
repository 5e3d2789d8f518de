#include <QHash>
#include <QRegularExpression>

#include "platform/data/DataProvider.h"

namespace {

QHash<QString, std::shared_ptr<DataProvider>>& table() {
    static QHash<QString, std::shared_ptr<DataProvider>> providers;  // keyed by lower-case name
    return providers;
}

}  // namespace

void ProviderRegistry::add(const QString& name, std::shared_ptr<DataProvider> provider) {
    table().insert(name.trimmed().toLower(), std::move(provider));
}

void ProviderRegistry::remove(const QString& name) {
    table().remove(name.trimmed().toLower());
}

std::shared_ptr<DataProvider> ProviderRegistry::find(const QString& name) {
    const QString wanted = name.trimmed().toLower();
    if (wanted.isEmpty()) return nullptr;
    const auto exact = table().constFind(wanted);
    if (exact != table().constEnd()) return exact.value();
    // A name without its version finds the single versioned registration.
    static const QRegularExpression versioned(QStringLiteral("^(.*)\\.\\d+$"));
    std::shared_ptr<DataProvider> found;
    for (auto it = table().constBegin(); it != table().constEnd(); ++it) {
        const auto match = versioned.match(it.key());
        if (match.hasMatch() && match.captured(1) == wanted) {
            if (found) return nullptr;  // ambiguous
            found = it.value();
        }
    }
    return found;
}
