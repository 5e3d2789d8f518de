#include "settings/OpenFailure.h"

namespace kavro::settings {

QString failureReason(TDataFailure failure) {
    switch (failure) {
        case TDataFailure::FileMissing:
            return QStringLiteral("dosya bulunamadı.");
        case TDataFailure::BadPassword:
            return QStringLiteral("veri tabanı şifresi yanlış.");
        case TDataFailure::Damaged:
            return QStringLiteral("dosya bozuk ya da bir Access veri tabanı değil.");
        case TDataFailure::Locked:
            return QStringLiteral("dosya başka bir program tarafından kilitlenmiş.");
        case TDataFailure::Other:
            break;
    }
    return {};
}

QString openFailureMessage(const QString& leadIn, const QString& path, const EDatabaseError& error) {
    QString reason = failureReason(error.Failure());
    if (reason.isEmpty()) reason = error.Message();
    return leadIn + QStringLiteral(": ") + path + QStringLiteral("\nNeden: ") + reason;
}

void throwOpenFailure(const QString& leadIn, const QString& path, const EDatabaseError& error) {
    throw EDatabaseError(openFailureMessage(leadIn, path, error), error.Failure());
}

}  // namespace kavro::settings
