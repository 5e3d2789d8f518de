// OdbcBatchInsert: one prepared INSERT of an OdbcSession whose parameters are
// bound as arrays, so that a batch of rows goes to the server in one
// execution (the MariaDB driver sends it as one bulk command; drivers without
// parameter arrays get the rows one execution at a time on the same prepared
// statement).
//
// Rows are staged value by value (set...), closed with endRow(), and sent when
// the batch is full, when the staged values (or the buffers laid out at the
// longest value's width) pass a memory bound of 16 MB, or at flush(). Each
// parameter has a kind fixed at construction: whole numbers and
// floating-point numbers travel as such, every other value (text, exact
// decimals, dates, GUIDs) as text the server converts to the column's type
// (UTF-16, or UTF-8 on a session that asked for it), binary values as bytes.
// A failed execution raises SqlServerError naming the server, the
// statement's table (as given) and the first row of the batch that failed,
// counted from 1 over the whole insert.
#pragma once

#include "mssql/OdbcSession.h"

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace kavro::mssql {

enum class ParameterKind { Integer, Double, Text, Binary };

class OdbcBatchInsert {
public:
    // `sql` has one `?` per parameter, in the order of `kinds`.
    OdbcBatchInsert(OdbcSession& session, std::string table, const std::string& sql, std::vector<ParameterKind> kinds,
                    std::size_t batchRows = 1000);
    ~OdbcBatchInsert();
    OdbcBatchInsert(const OdbcBatchInsert&) = delete;
    OdbcBatchInsert& operator=(const OdbcBatchInsert&) = delete;

    void setNull(std::size_t parameter);
    void setInteger(std::size_t parameter, std::int64_t value);
    void setDouble(std::size_t parameter, double value);
    void setText(std::size_t parameter, std::string_view utf8);
    void setBinary(std::size_t parameter, std::span<const std::uint8_t> bytes);
    // Closes the staged row; sends the batch when it is full.
    void endRow();
    // Sends the staged rows.
    void flush();
    // Rows sent so far.
    std::uint64_t rowsSent() const { return sent_; }

private:
    struct Staged;
    struct Statement;
    void execute();

    OdbcSession& session_;
    std::string table_;
    std::vector<ParameterKind> kinds_;
    std::size_t batchRows_;
    bool utf8_;  // text travels as UTF-8 bytes (ConnectOptions::utf8Text)
    std::unique_ptr<Staged> staged_;
    std::unique_ptr<Statement> statement_;
    std::uint64_t sent_ = 0;
};

}  // namespace kavro::mssql
