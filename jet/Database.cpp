#include "jet/Database.h"

#include "jet/JetError.h"

namespace jet {

std::unique_ptr<Database> Database::open(const std::string& path, const OpenOptions& options) {
    std::unique_ptr<Database> db(new Database());
    db->file_ = std::make_unique<PageFile>(path, options.mode);
    std::vector<uint8_t> page0 = db->file_->readAt(0, layoutFor(JetVersion::Jet4).pageSize);
    db->header_ = Header::parse(page0, path);
    db->layout_ = &layoutFor(db->header_.version);
    db->file_->setPageSize(db->layout_->pageSize);
    db->codec_ = std::make_unique<TextCodec>(db->layout_->jet3, db->header_.codePage);

    if (db->header_.pageEncrypted())
        throw JetError(JetErrc::Encrypted, path,
                       "the database is encrypted (RC4 page encryption); decrypt it with Access before opening it");
    if (db->header_.hasPassword() && db->header_.passwordText(*db->codec_) != options.password.value_or(""))
        throw JetError(JetErrc::BadPassword, path, "Not a valid password.");
    if (db->file_->pageCount() < 3)
        throw JetError(JetErrc::Truncated, path,
                       "the file is truncated: it has " + std::to_string(db->file_->pageCount()) +
                           " pages, a database needs at least 3");

    db->catalog_ = Catalog::read(*db->file_, *db->layout_, *db->codec_);
    return db;
}

std::vector<std::string> Database::namesOf(ObjectKind kind) const {
    std::vector<std::string> names;
    for (const CatalogEntry* e : catalog_.entriesOf(kind)) names.push_back(e->name);
    return names;
}

std::vector<std::string> Database::userTables() const { return namesOf(ObjectKind::UserTable); }
std::vector<std::string> Database::systemTables() const { return namesOf(ObjectKind::SystemTable); }
std::vector<std::string> Database::queries() const { return namesOf(ObjectKind::Query); }

std::shared_ptr<const TableDef> Database::table(std::string_view name) {
    const CatalogEntry* entry = catalog_.findTable(name);
    if (!entry) throw JetError(JetErrc::NotFound, path(), "no table named '" + std::string(name) + "'");
    auto it = tables_.find(entry->tdefPage());
    if (it != tables_.end()) return it->second;
    auto def = std::make_shared<const TableDef>(
        TableDef::read(*file_, *layout_, *codec_, entry->tdefPage(), entry->name));
    tables_.emplace(entry->tdefPage(), def);
    return def;
}

}  // namespace jet
