// A new, empty Jet 4 file: the header, the global usage map and the system
// tables Access lays out, written through the journal and committed before
// the file is handed out.
#include <cstring>

#include "jet/Bytes.h"
#include "jet/Clock.h"
#include "jet/Database.h"
#include "jet/JetError.h"
#include "jet/journal/JournalError.h"
#include "jet/journal/Pager.h"
#include "jet/keys/TextKey.h"
#include "jet/write/WriteSession.h"
#include "jet/write/Writer.h"

namespace jet {

std::unique_ptr<Database> createDatabase(const std::string& path, const CreateOptions& options) {
    if (options.sortOrder != keys::kGeneralSortOrder)
        throw JetError(JetErrc::Unsupported, path,
                       "only the General sort order (0x0409) can be created: the catalog's name index needs the "
                       "sort order's text keys, and those of locale " +
                           std::to_string(options.sortOrder) + " are not known to this engine");
    const uint32_t pageSize = 4096;
    const double created = nowAsJetDate();
    std::vector<uint8_t> header(pageSize, 0);
    static const char kMagic[] = "Standard Jet DB";
    header[1] = 0x01;
    std::memcpy(&header[4], kMagic, sizeof kMagic);
    header[0x14] = 0x01;  // Jet 4
    for (uint32_t i = 0; i < 6; ++i) header[0x18 + 4 * i] = uint8_t(i);
    header[0x19] = 0x01;
    header[0x1C] = 0x01;
    header[0x1D] = 0x01;
    put16(&header[0x3C], 1252);
    put16(&header[0x6E], options.sortOrder);
    std::memcpy(&header[0x72], &created, sizeof created);
    put32(&header[0x98], 0x0654);
    Header::toggleMask(header, JetVersion::Jet4);
    Header::writePassword(header, options.password.value_or(""), path);

    // Page 1: the global usage map, an inline map row with no page marked
    // yet; the bootstrap commit below sets its bits (writeGlobalMap).
    std::vector<uint8_t> global(pageSize, 0);
    global[0] = 0x01;
    global[1] = 0x01;
    put32(&global[4], 1);
    const uint32_t mapRow = 69;
    uint32_t start = pageSize - mapRow;
    put16(&global[12], 1);
    put16(&global[14], uint16_t(start));
    put16(&global[2], uint16_t(pageSize - 14 - 2 - mapRow));
    try {
        journal::PagerOptions po;
        po.pageSize = pageSize;
        po.mode = journal::OpenMode::CreateNew;
        journal::Pager pager(path, po);
        pager.begin();
        pager.writePage(0, header);
        pager.writePage(1, global);
        pager.commit();
    } catch (const journal::JournalError& e) {
        rethrowAsJetError(e);
    }
    try {
        auto db = Database::openFile(path, {OpenMode::ReadWrite, options.password}, false);
        {
            WriteSession session(*db);
            session.bootstrapSystemTables(created);
            session.commit();
        }
        return db;
    } catch (...) {
        std::remove(path.c_str());
        throw;
    }
}

}  // namespace jet
