#include "jet/write/ChangePassword.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>

#include "jet/Database.h"
#include "jet/Header.h"
#include "jet/JetError.h"
#include "jet/OfficeCipher.h"
#include "jet/PageCipher.h"
#include "jet/journal/JournalError.h"
#include "jet/journal/Pager.h"

namespace jet {

namespace {

constexpr size_t kDatabaseKeyOffset = 0x3E;

[[noreturn]] void ioFailure(const std::string& file, const std::string& what) {
    throw JetError(JetErrc::Io, file, what + ": " + std::strerror(errno));
}

void changeJet4Password(const std::string& path, const std::string& next) {
    try {
        journal::PagerOptions po;
        po.pageSize = layoutFor(JetVersion::Jet4).pageSize;
        journal::Pager pager(path, po);
        journal::Transaction tx(pager);
        std::vector<uint8_t> page0 = pager.readPage(0);
        Header::writePassword(page0, next, path);
        pager.writePage(0, page0);
        tx.commit();
    } catch (const journal::JournalError& e) {
        rethrowAsJetError(e);
    }
}

// A fresh non-zero database key, stored in the masked header of page 0.
uint32_t storeNewDatabaseKey(std::span<uint8_t> page0, JetVersion version, bool encrypted) {
    uint32_t key = 0;
    while (encrypted && key == 0) {
        crypto::Bytes r = crypto::randomBytes(4);
        key = uint32_t(r[0]) | uint32_t(r[1]) << 8 | uint32_t(r[2]) << 16 | uint32_t(r[3]) << 24;
    }
    Header::toggleMask(page0, version);
    for (int i = 0; i < 4; ++i) page0[kDatabaseKeyOffset + i] = uint8_t(key >> (8 * i));
    Header::toggleMask(page0, version);
    return key;
}

class TemporaryFile {
public:
    TemporaryFile(const std::string& beside, mode_t mode) {
        std::filesystem::path p(beside);
        std::string stem = "." + p.filename().string() + ".rekeying-" + std::to_string(::getpid());
        for (unsigned n = 0;; ++n) {
            path_ = (p.parent_path() / (stem + "-" + std::to_string(n))).string();
            fd_ = ::open(path_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode & 0777);
            if (fd_ >= 0) break;
            if (errno != EEXIST) ioFailure(beside, "cannot create the new file beside it");
        }
    }
    ~TemporaryFile() {
        if (fd_ >= 0) ::close(fd_);
        if (!published_) ::unlink(path_.c_str());
    }
    void write(uint64_t offset, std::span<const uint8_t> bytes, const std::string& file) {
        size_t done = 0;
        while (done < bytes.size()) {
            ssize_t n = ::pwrite(fd_, bytes.data() + done, bytes.size() - done, off_t(offset + done));
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) ioFailure(file, "cannot write the new file");
            done += size_t(n);
        }
    }
    void publishOver(const std::string& target) {
        if (::fsync(fd_) != 0) ioFailure(target, "cannot flush the new file");
        ::close(fd_);
        fd_ = -1;
        if (::rename(path_.c_str(), target.c_str()) != 0) ioFailure(target, "cannot move the new file into place");
        published_ = true;
        std::filesystem::path dir = std::filesystem::path(target).parent_path();
        int d = ::open(dir.empty() ? "." : dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (d >= 0) {
            ::fsync(d);
            ::close(d);
        }
    }

private:
    std::string path_;
    int fd_ = -1;
    bool published_ = false;
};

void reencryptAce(const std::string& path, const PasswordChange& change) {
    auto db = Database::open(path, {OpenMode::ReadWrite, change.current});
    Database::ReadScope scope(*db);
    PageFile& file = db->file();
    const uint32_t pageSize = file.pageSize();
    const bool encrypt = change.next && !change.next->empty();

    std::vector<uint8_t> page0 = file.readAt(0, pageSize);
    const uint32_t key = storeNewDatabaseKey(page0, db->version(), encrypt);
    std::unique_ptr<PageCipher> cipher;
    if (encrypt) {
        OfficeEncryptionInfo info = newOfficeEncryption(change.scheme, *change.next, change.spinCount);
        info.write(page0, path);
        cipher = unlockOfficeEncryption(info, key, *change.next, path);
    } else {
        OfficeEncryptionInfo::clear(page0);
        // An encrypted file's header password bytes hold no password.
        Header::writePassword(page0, "", path);
    }

    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) ioFailure(path, "cannot read the file's mode");
    TemporaryFile out(path, st.st_mode);
    out.write(0, page0, path);
    std::vector<uint8_t> image(pageSize);
    for (uint32_t n = 1; n < file.pageCount(); ++n) {
        Page p = file.page(n);
        std::memcpy(image.data(), p.data(), pageSize);
        if (cipher) cipher->encode(n, image);
        out.write(uint64_t(n) * pageSize, image, path);
    }
    std::fill(image.begin(), image.end(), uint8_t(0));
    out.publishOver(path);
}

}  // namespace

void encodeJetFile(const std::string& path) {
    {
        auto db = Database::open(path);
        if (db->version() != JetVersion::Jet4 || db->header().pageEncrypted())
            throw JetError(JetErrc::Unsupported, path, "only a plain Jet 4 file can be given page encoding");
    }
    const uint32_t pageSize = layoutFor(JetVersion::Jet4).pageSize;
    PageFile file(path, OpenMode::ReadWrite);
    file.setPageSize(pageSize);
    std::vector<uint8_t> page0 = file.readAt(0, pageSize);
    const uint32_t key = storeNewDatabaseKey(page0, JetVersion::Jet4, true);
    auto cipher = makeJetRc4Cipher(key);
    int fd = ::open(path.c_str(), O_WRONLY | O_CLOEXEC);
    if (fd < 0) ioFailure(path, "cannot open the file for writing");
    auto put = [&](uint32_t n, const std::vector<uint8_t>& bytes) {
        if (::pwrite(fd, bytes.data(), bytes.size(), off_t(uint64_t(n) * pageSize)) != ssize_t(bytes.size())) {
            int saved = errno;
            ::close(fd);
            errno = saved;
            ioFailure(path, "cannot write page " + std::to_string(n));
        }
    };
    for (uint32_t n = 1; n < file.pageCount(); ++n) {
        std::vector<uint8_t> page = file.readAt(uint64_t(n) * pageSize, pageSize);
        cipher->encode(n, page);
        put(n, page);
    }
    put(0, page0);
    const bool flushed = ::fsync(fd) == 0;
    ::close(fd);
    if (!flushed) ioFailure(path, "cannot flush the file");
}

void changeDatabasePassword(const std::string& path, const PasswordChange& change) {
    std::string next = change.next.value_or("");
    JetVersion version;
    {
        auto db = Database::open(path, {OpenMode::ReadOnly, change.current});
        version = db->version();
    }
    switch (version) {
        case JetVersion::Jet3:
            throw JetError(JetErrc::Unsupported, path, "the password of a Jet 3 file cannot be changed here");
        case JetVersion::Jet4:
            changeJet4Password(path, next);
            return;
        default:
            reencryptAce(path, change);
    }
}

}  // namespace jet
