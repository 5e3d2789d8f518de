/*
 * Turns exceptions into ODBC diagnostic records. stateOf picks a SQLSTATE first by the exception's
 * type and then, for other exceptions, by phrases in the message. Diagnostics::add stores that
 * state with the native code and the driver-prefixed message.
 */
#include "odbc/Diagnostics.h"

#include "jet/JetError.h"
#include "jetsql/JetSqlSession.h"
#include "jetsql/parse/AccessSqlError.h"

namespace odbc {

namespace {

constexpr const char* kPrefix = "[Kavro][Access Driver]";

bool says(const std::string& text, const char* what) {
    return text.find(what) != std::string::npos;
}

std::string stateOfJet(const jet::JetError& e) {
    switch (e.code()) {
        case jet::JetErrc::BadPassword:
            return "28000";
        case jet::JetErrc::Constraint:
            return "23000";
        case jet::JetErrc::TypeMismatch:
            return "22018";
        case jet::JetErrc::NotFound:
            return "42S02";
        case jet::JetErrc::Busy:
            return "HYT00";
        case jet::JetErrc::ReadOnly:
            return "25000";
        default:
            return "HY000";
    }
}

}  // namespace

void Diagnostics::add(const std::string& state, const std::string& message, SQLINTEGER native) {
    // Every stored message gets the driver's vendor prefix in front.
    records_.push_back(DiagRecord{state, native, kPrefix + message});
}

void Diagnostics::add(const std::exception& e) {
    add(stateOf(e), e.what());
}

std::string stateOf(const std::exception& e) {
    // Type checks come before the text checks, so an OdbcError always keeps its own state and Jet
    // errors map by their code.
    if (const auto* own = dynamic_cast<const OdbcError*>(&e)) return own->state();
    if (const auto* jetError = dynamic_cast<const jet::JetError*>(&e)) return stateOfJet(*jetError);
    if (dynamic_cast<const jetsql::JetSqlMissingParameter*>(&e)) return "07002";
    if (dynamic_cast<const jetsql::AccessSqlError*>(&e)) return "42000";
    if (dynamic_cast<const std::bad_alloc*>(&e)) return "HY001";
    // The phrase checks are case-sensitive and the first match wins, e.g. "duplicate name: no such
    // table" yields 42S02 because table checks come first.
    const std::string text = e.what();
    if (says(text, "Not a valid password") || says(text, "wrong password")) return "28000";
    if (says(text, "no such table") || says(text, "is not a table of the database")) return "42S02";
    if (says(text, "no such column")) return "42S22";
    if (says(text, "already exists")) return "42S01";
    if (says(text, "duplicate") || says(text, "Duplicate") || says(text, "required") || says(text, "relationship") ||
        says(text, "validation rule") || says(text, "refers to no row") || says(text, "zero-length"))
        return "23000";
    if (says(text, "syntax error") || says(text, "expected ") || says(text, "unexpected ") ||
        says(text, "starts no Access SQL statement") || says(text, "(at position "))
        return "42000";
    if (says(text, "read-only")) return "25000";
    // Any exception matching none of the checks is reported as HY000.
    return "HY000";
}

}  // namespace odbc
