// kavro-jet export: every row of a table as CSV or JSON lines.
#include "jet/Database.h"
#include "tools/kavro-jet/CommandRegistry.h"
#include "tools/kavro-jet/DatabasePassword.h"
#include "tools/kavro-jet/OutputBuffer.h"
#include "tools/kavro-jet/ValueText.h"

namespace kavro::jettool {

namespace {

void exportCsv(jet::TableCursor& cursor, OutputBuffer& out) {
    std::string& text = out.text();
    const auto& columns = cursor.table().columns;
    for (size_t i = 0; i < columns.size(); ++i) {
        if (i) text += ',';
        appendCsvField(columns[i].name, text);
    }
    text += "\r\n";
    while (cursor.next()) {
        const auto& values = cursor.values();
        for (size_t i = 0; i < values.size(); ++i) {
            if (i) text += ',';
            appendCsv(values[i], text);
        }
        text += "\r\n";
        out.maybeFlush();
    }
}

void exportJsonLines(jet::TableCursor& cursor, OutputBuffer& out) {
    std::string& text = out.text();
    const auto& columns = cursor.table().columns;
    std::vector<std::string> keys;
    for (const auto& c : columns) {
        std::string k;
        appendJsonString(c.name, k);
        keys.push_back(k + ":");
    }
    while (cursor.next()) {
        const auto& values = cursor.values();
        text += '{';
        for (size_t i = 0; i < values.size(); ++i) {
            if (i) text += ',';
            text += keys[i];
            appendJson(values[i], text);
        }
        text += "}\n";
        out.maybeFlush();
    }
}

int run(const Arguments& args, OutputBuffer& out) {
    const std::string& file = args.require(0, "FILE");
    const std::string& table = args.require(1, "TABLE");
    if (args.positional().size() > 2) throw UsageError("unexpected argument '" + args.positional()[2] + "'");
    std::string format = args.value("format").value_or("csv");
    if (format != "csv" && format != "jsonl") throw UsageError("unknown format '" + format + "' (use csv or jsonl)");
    auto db = openForReading(args, file);
    // A scan reads each page once: a small cache keeps memory flat.
    db->file().setCacheCapacity(8);
    // One committed state from the first row to the last: writers of other
    // processes wait until the export is done.
    jet::Database::ReadScope scope(*db);
    jet::TableCursor cursor = db->scan(table);
    if (format == "csv")
        exportCsv(cursor, out);
    else
        exportJsonLines(cursor, out);
    return 0;
}

const RegisterCommand registration({
    "export",
    "write every row of a table as CSV or JSON lines",
    "export FILE TABLE [--format csv|jsonl] [--password P]",
    "csv (the default): RFC 4180, a header row of column names, CRLF line ends; null\n"
    "is an empty field, the empty text \"\".\n"
    "jsonl: one object a row, keys the column names in table order.\n"
    "Both: Boolean true/false; Currency and Numeric exact decimals; dates\n"
    "YYYY-MM-DDTHH:MM:SS; Binary and OLE base64; GUIDs {...}; complex columns their key.",
    {{"format", true, "FORMAT", "csv or jsonl"}, passwordOption()},
    run,
});

}  // namespace
}  // namespace kavro::jettool
