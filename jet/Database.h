// Database: an open Jet file, the entry point of the engine.
//
// open() reads the header, sets up the page cipher of an encrypted file (Jet
// RC4 encoding; Office encryption of ACE files, unlocked with the password:
// a wrong one is BadPassword "wrong password for FILE"), checks the database
// password and reads the catalog; after it returns, the file's structure up
// to the catalog is known to be sound. A file with a password opens only
// with that password (compared exactly, as Jet does); a file without one
// opens with any password or none. Table definitions are read on first use
// and cached. Not thread-safe.
#pragma once

#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "jet/Catalog.h"
#include "jet/Format.h"
#include "jet/Header.h"
#include "jet/PageFile.h"
#include "jet/TableCursor.h"
#include "jet/TableDef.h"
#include "jet/TextCodec.h"

namespace jet {

namespace journal {
class Pager;
}

struct OpenOptions {
    OpenMode mode = OpenMode::ReadOnly;
    std::optional<std::string> password;  // UTF-8
    // Writes that would grow the file past this many bytes fail with
    // FileFull. The Jet format's own limit is 2 GB; a smaller one lets
    // tests reach "full" quickly.
    uint64_t maxFileSize = uint64_t(1) << 31;
};

class WriteSession;
class ExpressionEvaluator;
struct CreateOptions;

// What the write room (jet/write) leaves on a Database: the write
// transaction open on it, and what the last commit wrote for the next
// transaction to start from. The handle only holds them: it rolls an open
// transaction back when it closes and drops what was kept when another
// handle changed the file.
class OpenWrite {
public:
    virtual void rollback() noexcept = 0;

protected:
    ~OpenWrite() = default;
};
class KeptWrite {
public:
    virtual ~KeptWrite() = default;
};

class Database {
public:
    static std::unique_ptr<Database> open(const std::string& path, const OpenOptions& options = {});
    // A new file is made by the write room: createDatabase() in jet/write/Writer.h.
    ~Database();

    // One row by id, through the same view as scan(): nullopt when the slot
    // holds no live row (deleted, never used, or the moved half of a row).
    std::optional<std::vector<Value>> readRow(std::string_view table, RowId row);

    // Holds the file's shared lock so that reads see one committed state (a
    // writer of another process waits to put its pages in place). Taking the
    // first scope notices commits made by others since the last one and drops
    // every cached page, the catalog and table definitions. Scopes nest; an
    // open write transaction of this Database counts as one.
    class ReadScope {
    public:
        explicit ReadScope(Database& db);
        ~ReadScope();
        ReadScope(const ReadScope&) = delete;
        ReadScope& operator=(const ReadScope&) = delete;

    private:
        Database& db_;
    };

    const std::string& path() const { return file_->path(); }
    const Header& header() const { return header_; }
    JetVersion version() const { return header_.version; }
    const Layout& layout() const { return *layout_; }
    const TextCodec& codec() const { return *codec_; }
    PageFile& file() { return *file_; }
    const Catalog& catalog() const { return catalog_; }
    // Counts the times the catalog was read again: after its own DDL, a
    // rollback, or another handle's commit. While it stays the same, the
    // tables, their columns and the saved queries are those seen before.
    uint64_t catalogGeneration() const { return catalogGeneration_; }

    // Names of the local tables, in catalog order.
    std::vector<std::string> userTables() const;
    std::vector<std::string> systemTables() const;
    std::vector<std::string> queries() const;

    // The definition of a local table, by name without regard to case.
    // Throws NotFound naming the file and the table.
    std::shared_ptr<const TableDef> table(std::string_view name);

    // The evaluator of DefaultValue and ValidationRule expressions that
    // writes use (jet/RowRules.h); the caller keeps it alive while it is
    // installed. Null: only constant defaults are taken.
    void setExpressionEvaluator(ExpressionEvaluator* evaluator) { evaluator_ = evaluator; }
    ExpressionEvaluator* expressionEvaluator() const { return evaluator_; }

    TableCursor scan(std::string_view tableName) { return TableCursor(*file_, *layout_, *codec_, table(tableName)); }
    TableCursor scan(std::shared_ptr<const TableDef> def) {
        return TableCursor(*file_, *layout_, *codec_, std::move(def));
    }

private:
    friend class WriteSession;
    friend std::unique_ptr<Database> createDatabase(const std::string& path, const CreateOptions& options);
    Database() = default;
    std::vector<std::string> namesOf(ObjectKind kind) const;
    static std::unique_ptr<Database> openFile(const std::string& path, const OpenOptions& options, bool readCatalog);
    void forgetDefinitions() { tables_.clear(); }
    void forgetDefinition(uint32_t tdefPage) { tables_.erase(tdefPage); }
    // Reads the catalog again, noting the pages it reads (catalogPages_).
    void reloadCatalog();
    // Drops cached pages, catalog and definitions when another handle committed.
    void refreshIfChanged();
    void noteOwnCommit();
    struct FileStamp {
        uint64_t size = 0;
        int64_t mtimeNs = 0;
        int64_t ctimeNs = 0;
        uint64_t inode = 0;
        bool operator==(const FileStamp&) const = default;
    };
    FileStamp stamp() const;

    std::unique_ptr<PageFile> file_;
    Header header_;
    const Layout* layout_ = nullptr;
    std::unique_ptr<TextCodec> codec_;
    Catalog catalog_;
    uint64_t catalogGeneration_ = 0;
    std::map<uint32_t, std::shared_ptr<const TableDef>> tables_;  // by definition page
    std::unique_ptr<journal::Pager> pager_;
    OpenWrite* session_ = nullptr;        // the open write transaction, if any
    std::unique_ptr<KeptWrite> written_;  // what the last commit wrote, while the file is as it left it
    std::set<uint32_t> catalogPages_;         // the pages reading the catalog reads
    int readDepth_ = 0;
    ExpressionEvaluator* evaluator_ = nullptr;
    FileStamp seen_;
};

}  // namespace jet
