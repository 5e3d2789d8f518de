#include "jet/Database.h"

#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <cstring>

#include "jet/Bytes.h"
#include "jet/JetError.h"
#include "jet/OfficeCipher.h"
#include "jet/PageCipher.h"
#include "jet/RowDecoder.h"
#include "jet/UsageMap.h"
#include "jet/keys/TextKey.h"
#include "jet/journal/JournalError.h"
#include "jet/journal/Pager.h"

namespace jet {

namespace {

// Readers wait for a writer's whole commit; a generous time-out keeps a
// busy file from failing reads.
constexpr std::chrono::milliseconds kLockTimeout{30000};

}  // namespace

Database::~Database() {
    if (session_) session_->rollback();
}

std::unique_ptr<Database> Database::open(const std::string& path, const OpenOptions& options) {
    return openFile(path, options, true);
}

std::unique_ptr<Database> Database::openFile(const std::string& path, const OpenOptions& options, bool readCatalog) {
    std::unique_ptr<Database> db(new Database());
    db->file_ = std::make_unique<PageFile>(path, options.mode);
    std::vector<uint8_t> page0 = db->file_->readAt(0, layoutFor(JetVersion::Jet4).pageSize);
    db->header_ = Header::parse(page0, path);
    db->layout_ = &layoutFor(db->header_.version);
    db->file_->setPageSize(db->layout_->pageSize);
    db->codec_ = std::make_unique<TextCodec>(db->layout_->jet3, db->header_.codePage);

    // An ACE file's Office encryption takes the place of the header's
    // password, whose bytes then hold no password.
    const bool officeEncrypted = db->header_.pageEncrypted() && db->header_.version != JetVersion::Jet3 &&
                                 db->header_.version != JetVersion::Jet4;
    if (officeEncrypted) {
        OfficeEncryptionInfo info = OfficeEncryptionInfo::read(page0, path);
        db->file_->setCipher(
            unlockOfficeEncryption(info, db->header_.databaseKey, options.password.value_or(""), path));
    } else if (db->header_.pageEncrypted()) {
        db->file_->setCipher(makeJetRc4Cipher(db->header_.databaseKey));
    }
    if (!officeEncrypted && db->header_.hasPassword() &&
        db->header_.passwordText(*db->codec_) != options.password.value_or(""))
        throw JetError(JetErrc::BadPassword, path, "Not a valid password.");
    if (readCatalog && db->file_->pageCount() < 3)
        throw JetError(JetErrc::Truncated, path,
                       "the file is truncated: it has " + std::to_string(db->file_->pageCount()) +
                           " pages, a database needs at least 3");

    journal::PagerOptions po;
    po.pageSize = db->layout_->pageSize;
    po.lockTimeout = kLockTimeout;
    po.maxFileSize = std::min(options.maxFileSize, journal::kJetMaxFileSize);
    po.mode = options.mode == OpenMode::ReadWrite ? journal::OpenMode::ReadWrite : journal::OpenMode::ReadOnly;
    try {
        db->pager_ = std::make_unique<journal::Pager>(path, po);
    } catch (const journal::JournalError& e) {
        rethrowAsJetError(e);
    }
    ReadScope scope(*db);
    if (readCatalog) db->reloadCatalog();
    return db;
}

void Database::reloadCatalog() {
    ++catalogGeneration_;
    std::set<uint32_t> pages;
    file_->recordReads(&pages);
    try {
        catalog_ = Catalog::read(*file_, *layout_, *codec_);
    } catch (...) {
        file_->recordReads(nullptr);
        catalogPages_.clear();
        throw;
    }
    file_->recordReads(nullptr);
    catalogPages_ = std::move(pages);
}

Database::FileStamp Database::stamp() const {
    struct stat st {};
    if (::stat(path().c_str(), &st) != 0) return {};
    return {uint64_t(st.st_size), int64_t(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec,
            int64_t(st.st_ctim.tv_sec) * 1000000000 + st.st_ctim.tv_nsec, uint64_t(st.st_ino)};
}

void Database::refreshIfChanged() {
    FileStamp now = stamp();
    if (now == seen_) return;
    bool first = seen_ == FileStamp{};
    seen_ = now;
    // The first scope follows opening the pager, which may have rolled a
    // hot journal back and shortened the file: the size read before is stale.
    file_->refresh();
    written_.reset();
    if (first) return;
    tables_.clear();
    if (file_->pageCount() > 2) reloadCatalog();
}

void Database::noteOwnCommit() {
    seen_ = stamp();
}

Database::ReadScope::ReadScope(Database& db) : db_(db) {
    if (db_.readDepth_++ > 0 || db_.session_ || !db_.pager_) return;
    try {
        db_.pager_->beginRead();
    } catch (const journal::JournalError& e) {
        --db_.readDepth_;
        rethrowAsJetError(e);
    }
    try {
        db_.refreshIfChanged();
    } catch (...) {
        db_.pager_->endRead();
        --db_.readDepth_;
        throw;
    }
}

Database::ReadScope::~ReadScope() {
    if (--db_.readDepth_ == 0 && !db_.session_ && db_.pager_) db_.pager_->endRead();
}

std::optional<std::vector<Value>> Database::readRow(std::string_view tableName, RowId row) {
    ReadScope scope(*this);
    auto def = table(tableName);
    std::vector<uint32_t> pages =
        readUsageMap(*file_, *layout_, RowId::fromPointer(def->usedPages), "table '" + def->name + "'");
    if (!std::binary_search(pages.begin(), pages.end(), row.page)) return std::nullopt;
    Page p = file_->page(row.page);
    if (!p.is(PageType::Data) || p.u32(4) != def->tdefPage) return std::nullopt;
    DataPage dp(p, *layout_);
    if (row.row >= dp.rowCount()) return std::nullopt;
    RowSlot s = dp.slot(row.row);
    if (s.deleted) return std::nullopt;
    RowRef ref{p, s, dp.rowBytes(s)};
    if (s.moved)
        ref = locateRow(*file_, *layout_, RowId::fromPointer(ref.bytes.u32(0)),
                        "a moved row of table '" + def->name + "'");
    std::vector<Value> values;
    RowDecoder decoder(*file_, *layout_, *codec_, *def);
    decoder.decode(ref.bytes, values);
    return values;
}

std::vector<std::string> Database::namesOf(ObjectKind kind) const {
    std::vector<std::string> names;
    for (const CatalogEntry* e : catalog_.entriesOf(kind)) names.push_back(e->name);
    return names;
}

std::vector<std::string> Database::userTables() const {
    return namesOf(ObjectKind::UserTable);
}
std::vector<std::string> Database::systemTables() const {
    return namesOf(ObjectKind::SystemTable);
}
std::vector<std::string> Database::queries() const {
    return namesOf(ObjectKind::Query);
}

std::shared_ptr<const TableDef> Database::table(std::string_view name) {
    const CatalogEntry* entry = catalog_.findTable(name);
    if (!entry) throw JetError(JetErrc::NotFound, path(), "no table named '" + std::string(name) + "'");
    auto it = tables_.find(entry->tdefPage());
    if (it != tables_.end()) return it->second;
    auto def = std::make_shared<TableDef>(TableDef::read(*file_, *layout_, *codec_, entry->tdefPage(), entry->name));
    if (std::any_of(def->columns.begin(), def->columns.end(), [](const Column& c) { return c.calculated(); }))
        def->applyProperties(decodeProperties(entry->properties, *codec_, path(), "table '" + entry->name + "'"));
    tables_.emplace(entry->tdefPage(), def);
    return def;
}

}  // namespace jet
