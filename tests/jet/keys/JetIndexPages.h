// JetIndexPages: a small, test-only reader of Jet 4 table definitions and
// index pages, enough to list a table's columns and indexes and to walk an
// index's leaf pages in order. It trusts the file (fixtures made by Access)
// but checks every offset, throwing std::runtime_error on anything odd.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace jet::keys::test {

struct TableColumn {
    std::string name;
    uint8_t type = 0;
    uint16_t number = 0;  // what index column entries refer to
};

struct IndexColumnRef {
    uint16_t columnNumber = 0;
    bool ascending = true;
};

struct RealIndex {
    std::vector<IndexColumnRef> columns;
    uint32_t rootPage = 0;
    uint8_t flags = 0;
    std::vector<std::string> names;  // logical indexes backed by this one
};

struct TableDefinition {
    std::vector<TableColumn> columns;
    std::vector<RealIndex> indexes;
    const TableColumn& column(uint16_t number) const;
};

struct LeafEntry {
    std::vector<uint8_t> key;  // the entry without its row pointer
    uint32_t page = 0;
    uint8_t row = 0;
};

class JetFile {
public:
    explicit JetFile(const std::string& path);
    TableDefinition tableDefinition(uint32_t tdefPage) const;
    // Every leaf entry of the index whose root is `rootPage`, in index order.
    std::vector<LeafEntry> leafEntries(uint32_t rootPage) const;

private:
    const uint8_t* page(uint32_t n) const;

    std::string path_;
    std::vector<uint8_t> bytes_;
};

}  // namespace jet::keys::test
