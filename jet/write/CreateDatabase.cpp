// A new, empty Jet 4 or ACE file: the header, the global usage map and the
// system tables Access lays out, written through the journal and committed
// before the file is handed out. An ACE file with a password is encrypted
// before anyone sees it.
#include <cstring>

#include "jet/Bytes.h"
#include "jet/Clock.h"
#include "jet/Database.h"
#include "jet/JetError.h"
#include "jet/journal/JournalError.h"
#include "jet/journal/Pager.h"
#include "jet/keys/TextKey.h"
#include "jet/write/ChangePassword.h"
#include "jet/write/NewFilePlacement.h"
#include "jet/write/WriteSession.h"
#include "jet/write/Writer.h"

namespace jet {

namespace {

// Byte 0x14 of page 0 for each version this engine creates.
uint8_t versionByte(JetVersion version, const std::string& path) {
    switch (version) {
        case JetVersion::Jet4:
            return 0x01;
        case JetVersion::Ace12:
            return 0x02;
        case JetVersion::Ace14:
            return 0x03;
        case JetVersion::Ace15:
            return 0x04;
        case JetVersion::Ace16:
            return 0x05;
        case JetVersion::Ace17:
            return 0x06;
        default:
            throw JetError(JetErrc::Unsupported, path,
                           "cannot create a " + versionName(version) +
                               " file: the engine creates Jet 4 files and those of Access 2007, 2010, 2016 and 2019");
    }
}

// An encrypted ACE file: made plain under a temporary name (the empty
// system tables only), encrypted as a password change does, and moved into
// place only then.
std::unique_ptr<Database> createEncrypted(const std::string& path, const CreateOptions& options) {
    const std::string why = "a new database never replaces a file";
    refuseExisting(path, why);
    const std::string temporary = temporaryNameBeside(path, "creating");
    CreateOptions plain = options;
    plain.password.reset();
    try {
        createDatabase(temporary, plain).reset();
        changeDatabasePassword(temporary, {std::nullopt, options.password});
        publishNew(temporary, path, why);
    } catch (const JetError& e) {
        discardNewFile(temporary);
        if (e.file() != temporary) throw;
        throw JetError(e.code(), path, "cannot create this file: " + e.detail());
    } catch (...) {
        discardNewFile(temporary);
        throw;
    }
    return Database::open(path, {OpenMode::ReadWrite, options.password});
}

}  // namespace

std::unique_ptr<Database> createDatabase(const std::string& path, const CreateOptions& options) {
    if (options.sortOrder != keys::kGeneralSortOrder)
        throw JetError(JetErrc::Unsupported, path,
                       "only the General sort order (0x0409) can be created: the catalog's name index needs the "
                       "sort order's text keys, and those of locale " +
                           std::to_string(options.sortOrder) + " are not known to this engine");
    const uint32_t pageSize = 4096;
    const double created = nowAsJetDate();
    std::vector<uint8_t> header(pageSize, 0);
    const bool ace = options.version != JetVersion::Jet4;
    // Access keeps no password in an ACE header: a password encrypts the file.
    if (ace && options.password && !options.password->empty()) return createEncrypted(path, options);
    header[1] = 0x01;
    std::memcpy(&header[4], ace ? "Standard ACE DB" : "Standard Jet DB", 16);
    header[0x14] = versionByte(options.version, path);
    // Access 2010 sets the byte after the version; later versions do not.
    if (options.version == JetVersion::Ace14) header[0x15] = 0x01;
    for (uint32_t i = 0; i < 6; ++i) header[0x18 + 4 * i] = uint8_t(i);
    header[0x19] = 0x01;
    header[0x1C] = 0x01;
    header[0x1D] = 0x01;
    put16(&header[0x3C], 1252);
    put16(&header[0x6E], options.sortOrder);
    // Access 2010 and 2016 make new files in the General order of 2010
    // (version 1); 2007 and 2019 in General Legacy (version 0).
    const bool general2010 = options.version == JetVersion::Ace14 || options.version == JetVersion::Ace16;
    header[0x71] = options.sortVersion.value_or(general2010 ? 0x01 : 0x00);
    std::memcpy(&header[0x72], &created, sizeof created);
    put32(&header[0x98], 0x0654);
    Header::toggleMask(header, options.version);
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
