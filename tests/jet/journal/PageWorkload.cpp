#include "tests/jet/journal/PageWorkload.h"

#include <cstring>
#include <vector>

namespace jet::journal::test {

namespace {

uint64_t mix(uint64_t x) {
    x ^= x >> 33;
    x *= 0xff51afd7ed558ccdULL;
    x ^= x >> 33;
    x *= 0xc4ceb9fe1a85ec53ULL;
    x ^= x >> 33;
    return x;
}

uint32_t pagesAfter(uint64_t seq) {
    return kWorkloadBasePages + static_cast<uint32_t>(seq / 4);
}

// Pages other than 0 rewritten by transaction seq (seq >= 1), in a file of
// `pages` pages before it; may repeat a page.
std::vector<uint32_t> touchedBy(uint64_t seq, uint32_t pages) {
    std::vector<uint32_t> out;
    const uint64_t h = mix(seq);
    const int count = 2 + static_cast<int>(h % 5);
    for (int i = 0; i < count; ++i) out.push_back(1 + static_cast<uint32_t>(mix(h + i) % (pages - 1)));
    return out;
}

void fillPage(std::vector<uint8_t>& page, uint32_t n, uint64_t seq) {
    uint64_t state = mix((uint64_t(n) << 40) ^ seq ^ 0x9e3779b97f4a7c15ULL);
    for (size_t i = 0; i < page.size(); i += 8) {
        state = mix(state + i);
        std::memcpy(page.data() + i, &state, 8);
    }
    std::memcpy(page.data(), &n, 4);
    std::memcpy(page.data() + 4, &seq, 8);
    if (n == 0) {
        const uint32_t pages = pagesAfter(seq);
        std::memcpy(page.data() + 12, &pages, 4);
    }
}

}  // namespace

void createWorkloadFile(const std::string& path) {
    Pager pager(path, PagerOptions{.pageSize = kWorkloadPageSize, .mode = OpenMode::CreateNew});
    Transaction txn(pager);
    std::vector<uint8_t> page(kWorkloadPageSize);
    for (uint32_t n = 0; n < kWorkloadBasePages; ++n) {
        fillPage(page, n, 0);
        pager.writePage(n, page);
    }
    txn.commit();
}

uint64_t lastCommitted(const Pager& pager) {
    const auto page = pager.readPage(0);
    uint64_t seq;
    std::memcpy(&seq, page.data() + 4, 8);
    return seq;
}

void runWorkloadTransaction(Pager& pager, uint64_t seq) {
    Transaction txn(pager);
    std::vector<uint8_t> page(kWorkloadPageSize);
    const uint32_t before = pager.pageCount();
    for (uint32_t n : touchedBy(seq, before)) {
        fillPage(page, n, seq);
        pager.writePage(n, page);
    }
    if (seq % 4 == 0) {
        fillPage(page, before, seq);
        pager.appendPage(page);
    }
    fillPage(page, 0, seq);
    pager.writePage(0, page);
    txn.commit();
}

std::string checkWorkloadFile(const Pager& pager) {
    const uint64_t last = lastCommitted(pager);
    const uint32_t pages = pager.pageCount();
    if (pages != pagesAfter(last))
        return "after transaction " + std::to_string(last) + " the file has " + std::to_string(pages) +
               " pages, expected " + std::to_string(pagesAfter(last));

    std::vector<uint64_t> writer(pages, 0);  // which transaction last wrote each page
    for (uint64_t seq = 1; seq <= last; ++seq) {
        for (uint32_t n : touchedBy(seq, pagesAfter(seq - 1))) writer[n] = seq;
        if (seq % 4 == 0) writer[pagesAfter(seq - 1)] = seq;
        writer[0] = seq;
    }
    std::vector<uint8_t> expected(kWorkloadPageSize);
    std::vector<uint8_t> actual(kWorkloadPageSize);
    for (uint32_t n = 0; n < pages; ++n) {
        fillPage(expected, n, writer[n]);
        pager.readPage(n, actual);
        if (actual != expected) {
            uint64_t found;
            std::memcpy(&found, actual.data() + 4, 8);
            return "page " + std::to_string(n) + " holds transaction " + std::to_string(found) +
                   " (or is torn), expected transaction " + std::to_string(writer[n]) + " of " + std::to_string(last);
        }
    }
    return {};
}

}  // namespace jet::journal::test
