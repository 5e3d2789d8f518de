#include "platform/data/DataError.h"

EDatabaseError::EDatabaseError(const QString& message, TDataFailure failure)
    : std::runtime_error(message.toStdString()), message_(message), failure_(failure) {}

EDatasetClosed::EDatasetClosed(const QString& operation, const QString& dataset)
    : EDatabaseError(
          QStringLiteral("%1: cannot perform this operation on a closed dataset (%2)").arg(dataset, operation)) {}
