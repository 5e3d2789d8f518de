#include "jetsql/JetRowReader.h"

#include "jet/DataPage.h"

namespace jetsql {

namespace {
constexpr int kMaxMoveHops = 8;
constexpr uint32_t kOwnerOffset = 4;  // a data page names its table's definition page here
}  // namespace

JetRowReader::JetRowReader(jet::Database& db, std::shared_ptr<const jet::TableDef> table)
    : db_(db), table_(std::move(table)), decoder_(db.file(), db.layout(), db.codec(), *table_) {}

bool JetRowReader::read(jet::RowId id, std::vector<jet::Value>& out) {
    jet::PageFile& file = db_.file();
    if (id.page == 0 || id.page >= file.pageCount()) return false;
    jet::Page page = file.page(id.page);
    if (!page.is(jet::PageType::Data) || page.u32(kOwnerOffset) != table_->tdefPage) return false;
    jet::DataPage data(page, db_.layout());
    if (id.row >= data.rowCount()) return false;
    jet::RowSlot slot = data.slot(id.row);
    if (slot.deleted) return false;
    jet::RowRef row{page, slot, data.rowBytes(slot)};
    for (int hop = 0; row.slot.moved && !row.slot.deleted; ++hop) {
        if (hop == kMaxMoveHops)
            row.page.corrupt("a row of table '" + table_->name + "' is moved more than " +
                             std::to_string(kMaxMoveHops) + " times");
        row = jet::locateRow(file, db_.layout(), jet::RowId::fromPointer(row.bytes.u32(0)),
                             "a moved row of table '" + table_->name + "'");
    }
    decoder_.decode(row.bytes, out);
    return true;
}

}  // namespace jetsql
