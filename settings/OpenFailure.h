// The message a user gets when a workspace file cannot be opened or read:
// which file, where, and why, in Turkish.
//
// The reason is the data layer's (EDatabaseError::Failure()): a missing file,
// a wrong password, a damaged file or one held by another program each have
// their own short Turkish reason; any other failure shows the engine's own
// text after the lead-in. The message never holds a password: the engine's
// texts carry none and the lead-in names only the file.
#pragma once

#include <QString>

#include "platform/data/DataError.h"

namespace kavro::settings {

// "<lead-in>: <path>\nNeden: <reason>". `leadIn` says what could not be done
// with which file ("Ayar dosyası okunamadı").
QString openFailureMessage(const QString& leadIn, const QString& path, const EDatabaseError& error);

// The same message as an error of the data layer, its failure kind kept.
[[noreturn]] void throwOpenFailure(const QString& leadIn, const QString& path, const EDatabaseError& error);

// The Turkish reason for a failure kind; empty for TDataFailure::Other.
QString failureReason(TDataFailure failure);

}  // namespace kavro::settings
