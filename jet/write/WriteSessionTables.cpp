// WriteSession: creating and dropping tables, with their catalog rows, and
// the system tables of a new file.
#include "jet/write/WriteSession.h"

#include <optional>

#include "jet/Catalog.h"
#include "jet/Clock.h"
#include "jet/write/ColumnLayout.h"
#include "jet/Database.h"
#include "jet/JetError.h"
#include "jet/write/ObjectName.h"
#include "jet/write/TdefWriter.h"
#include "jet/write/UsageMapWriter.h"

namespace jet {

namespace {

// Id of the Tables container row that bootstrapSystemTables inserts, and the ParentId of every
// table row that createTable and bootstrapComplexTables add.
constexpr uint32_t kTablesContainer = 0x0F000001;

}  // namespace

// Validates the spec and turns it into a TableDef, throwing a Constraint error naming the table at
// the first problem, then writes it through placeDefinition. tdefPage 0 lets a new page be
// allocated; bootstrapSystemTables passes fixed pages.
uint32_t WriteSession::buildTable(const TableSpec& definition, uint8_t tableType, uint32_t tdefPage) {
    const std::string& file = db_.path();
    auto bad = [&](const std::string& why) {
        throw JetError(JetErrc::Constraint, file, "cannot create table '" + definition.name + "': " + why);
    };
    if (auto why = objectNameProblem(definition.name, "a table name"); !why.empty()) bad(why);
    if (definition.columns.empty() || definition.columns.size() > 255) bad("a table has 1 to 255 columns");
    TableDef d;
    d.name = definition.name;
    d.tableType = tableType;
    for (const ColumnSpec& cs : definition.columns) {
        if (auto why = objectNameProblem(cs.name, "column name '" + cs.name + "'"); !why.empty()) bad(why);
        // findColumn sees only the columns already pushed, so a repeated name is caught when its
        // second use is reached.
        if (d.findColumn(cs.name)) bad("the column name '" + cs.name + "' appears twice");
        Column c;
        if (auto why = columnFromSpec(cs, db_.header().sortOrder, db_.header().sortVersion, c); !why.empty()) bad(why);
        // accessSystemLayout_ is on while the bootstrap functions build their tables; each column
        // then keeps flag 0x02 even in a primary key, as the clearing below is skipped.
        if (accessSystemLayout_) {
            c.flags |= 0x02;
            // Access's template of decimal values (MSysComplexType_Decimal)
            // declares its column variable, 9 bytes long; it never holds rows.
            if (c.type() == ColumnType::Numeric) {
                c.flags &= uint8_t(~0x01);
                c.length = 9;
            }
        }
        d.columns.push_back(std::move(c));
    }
    d.maxColumns = uint16_t(d.columns.size());
    d.varColumnCount = layOutColumns(d.columns);
    bool hasPrimary = false;
    // Each index spec makes one real and one logical index with the same number i, so in a new
    // table logical index i uses real index i.
    for (size_t i = 0; i < definition.indexes.size(); ++i) {
        const IndexSpec& is = definition.indexes[i];
        if (auto why = objectNameProblem(is.name, "index name '" + is.name + "'"); !why.empty()) bad(why);
        if (d.findIndex(is.name)) bad("index names must be distinct");
        if (is.columns.empty() || is.columns.size() > 10) bad("index '" + is.name + "' must have 1 to 10 columns");
        if (is.primary && hasPrimary) bad("a table has at most one primary key");
        hasPrimary = hasPrimary || is.primary;
        RealIndex r;
        for (const IndexColumnSpec& ic : is.columns) {
            const Column* c = d.findColumn(ic.column);
            // bad throws, so c is never dereferenced when null.
            if (!c) bad("index '" + is.name + "' names the unknown column '" + ic.column + "'");
            if (c->longValue()) bad("memo and OLE columns cannot be indexed");
            r.columns.push_back({c->number, ic.ascending});
        }
        r.flags = realIndexFlags(is);
        if (is.primary && !accessSystemLayout_)
            for (const IndexColumn& ic : r.columns)
                for (Column& c : d.columns)
                    if (c.number == ic.columnNumber) c.flags &= uint8_t(~0x02);
        d.realIndexes.push_back(r);
        Index x;
        x.name = is.name;
        x.number = uint32_t(i);
        x.realIndex = uint32_t(i);
        x.kind = is.primary ? IndexKind::PrimaryKey : IndexKind::Normal;
        d.indexes.push_back(std::move(x));
    }
    return placeDefinition(std::move(d), tdefPage);
}

// Writes a finished definition to its page and registers the table's state. Cached state for the
// page is dropped first and the database's cached definitions are forgotten, so later reads see
// the new table.
uint32_t WriteSession::placeDefinition(TableDef d, uint32_t tdefPage) {
    if (tdefPage == 0) tdefPage = allocatePage();
    // The page may have been a table dropped earlier in this transaction.
    tables_.erase(tdefPage);
    db_.forgetDefinitions();
    d.tdefPage = tdefPage;
    // The table, each real index and each long-value column get fresh usage-map rows; a root page
    // of 0 marks every index empty, which rowsWithKey reads as nothing on disk.
    d.usedPages = createUsageMapRow();
    d.freePages = createUsageMapRow();
    for (RealIndex& r : d.realIndexes) {
        r.usedPages = createUsageMapRow();
        r.rootPage = 0;
    }
    std::vector<LongValueMaps> lv;
    for (const Column& c : d.columns)
        if (c.longValue()) lv.push_back({c.number, createUsageMapRow(), createUsageMapRow()});
    std::vector<uint8_t> def = encodeTableDef(d, lv);
    // The first definition page is tdefPage; more are allocated until the encoded definition fits,
    // and layoutTableDef splits it into one image per page.
    std::vector<uint32_t> pages{tdefPage};
    while (pages.size() < tdefPagesNeeded(def.size(), file_.pageSize())) pages.push_back(allocatePage());
    auto images = layoutTableDef(def, pages, file_.pageSize());
    for (size_t k = 0; k < images.size(); ++k) file_.mutablePage(pages[k]) = images[k];
    // load builds the table's state from the pages just written.
    TableState& t = load(tdefPage, d.name);
    t.changed = true;
    structureChanged_ = true;
    return tdefPage;
}

// Columns are matched by name ignoring case, and a name the catalog table lacks is skipped;
// columns not named keep a default-constructed Value. DateCreate and DateUpdate both get created.
void WriteSession::insertCatalogRow(int32_t id, int32_t parent, const std::string& name, int16_t type, uint32_t flags,
                                    const Bytes& owner, double created) {
    TableState& cat = load(Catalog::kCatalogPage, Catalog::kCatalogTable);
    std::vector<Value> v(cat.def.columns.size());
    auto set = [&](const char* column, Value value) {
        for (size_t i = 0; i < cat.def.columns.size(); ++i)
            if (equalsIgnoreCase(cat.def.columns[i].name, column)) v[i] = std::move(value);
    };
    set("Id", id);
    set("ParentId", parent);
    set("Name", name);
    set("Type", type);
    set("DateCreate", DateTime{created});
    set("DateUpdate", DateTime{created});
    set("Owner", owner);
    set("Flags", int32_t(flags));
    insertRow(Catalog::kCatalogTable, std::move(v));
}

// The catalog row's Id is the table's definition page, which dropTable later matches to find the
// row; reloadCatalog makes findTable see the new name.
void WriteSession::createTable(const TableSpec& definition) {
    if (db_.catalog().findTable(definition.name))
        throw JetError(JetErrc::Constraint, db_.path(), "a table named '" + definition.name + "' already exists");
    reservePages(16);
    TableState& cat = state(Catalog::kCatalogTable);
    requireKeyable(cat, "add a table to");
    uint32_t page = buildTable(definition, kUserTable, 0);
    // ParentId is the Tables container; type 1 is the same as in the system tables' rows.
    insertCatalogRow(int32_t(page), int32_t(kTablesContainer), definition.name, 1, 0, Bytes{0x06, 0xEA},
                     nowAsJetDate());
    db_.reloadCatalog();
}

// Only user tables can be dropped; the catalog row, then every page the table used, are freed, and
// the table is marked dropped rather than removed from the session.
void WriteSession::dropTable(std::string_view table) {
    TableState& t = state(table);
    if (t.def.tableType != kUserTable)
        throw JetError(JetErrc::Constraint, db_.path(), "'" + t.def.name + "' is a system table and cannot be dropped");
    // Its relationships would be left naming it, and the table on their
    // other side an index of it; Access refuses too.
    for (const Index& x : t.def.indexes)
        if (x.kind == IndexKind::ForeignKey)
            throw JetError(JetErrc::Constraint, db_.path(),
                           "cannot drop table '" + t.def.name + "': it is in a relationship ('" + x.name + "')");
    // The checks above run before anything is changed, so a refused drop writes nothing.
    TableState& cat = state(Catalog::kCatalogTable);
    requireKeyable(cat, "remove a table from");
    auto def = std::make_shared<const TableDef>(cat.def);
    std::optional<RowId> row;
    {
        // Finds the catalog row by its Id, which createTable set to the definition page number.
        TableCursor cursor = db_.scan(def);
        size_t idColumn = 0;
        for (size_t i = 0; i < cat.def.columns.size(); ++i)
            if (equalsIgnoreCase(cat.def.columns[i].name, "Id")) idColumn = i;
        while (cursor.next()) {
            const Value& v = cursor.value(idColumn);
            // Id is signed in the catalog, so it is cast to unsigned before being compared with
            // the page number.
            if (std::holds_alternative<int32_t>(v) && uint32_t(std::get<int32_t>(v)) == t.def.tdefPage)
                row = cursor.rowId();
        }
    }
    if (!row) throwCorrupt(db_.path(), "table '" + t.def.name + "' has no catalog row");
    deleteRow(Catalog::kCatalogTable, *row);
    // Its definition, data, index and long-value pages are free again; a
    // long-value page another table's maps also list keeps its values.
    std::set<uint32_t> longValuePages;
    for (const auto& [column, pages] : t.longValuePages) longValuePages.insert(pages.begin(), pages.end());
    if (!longValuePages.empty())
        for (uint32_t p : longValuePagesOfOtherTables(t.def.tdefPage)) longValuePages.erase(p);
    for (uint32_t p : longValuePages) releasePage(p);
    for (uint32_t p : t.tdefPages) releasePage(p);
    for (uint32_t p : t.pages) releasePage(p);
    for (const IndexState& ix : t.indexes)
        for (uint32_t p : ix.oldPages) releasePage(p);
    t.dropped = true;
    structureChanged_ = true;
    db_.forgetDefinitions();
    db_.reloadCatalog();
}

// Lays out a new file's four system tables on pages 2 to 5, inserts catalog rows for the
// containers, the database object and those tables, and fills MSysACEs; versions other than Jet4
// also get the complex-column tables.
void WriteSession::bootstrapSystemTables(double created) {
    using CT = ColumnType;
    auto col = [](const char* n, CT t, uint16_t size = 0) { return ColumnSpec{n, t, size, false, false, 18, 0}; };
    TableSpec objects{
        "MSysObjects",
        {col("Id", CT::Long), col("ParentId", CT::Long), col("Name", CT::Text, 255), col("Type", CT::Integer),
         col("DateCreate", CT::DateTime), col("DateUpdate", CT::DateTime), col("Owner", CT::Binary, 510),
         col("Flags", CT::Long), col("Database", CT::Memo), col("Connect", CT::Memo), col("ForeignName", CT::Text, 255),
         col("RmtInfoShort", CT::Binary, 510), col("RmtInfoLong", CT::Ole), col("Lv", CT::Ole), col("LvProp", CT::Ole),
         col("LvModule", CT::Ole), col("LvExtra", CT::Ole)},
        {{"ParentIdName", {{"ParentId", true}, {"Name", true}}, true, false}, {"Id", {{"Id", true}}, false, true}}};
    TableSpec aces{"MSysACEs",
                   {col("ObjectId", CT::Long), col("SID", CT::Binary, 510), col("ACM", CT::Long),
                    col("FInheritable", CT::Boolean)},
                   {{"ObjectId", {{"ObjectId", true}}, false, false}}};
    TableSpec queries{
        "MSysQueries",
        {col("ObjectId", CT::Long), col("Attribute", CT::Byte), col("Order", CT::Binary, 510),
         col("Name1", CT::Text, 255), col("Name2", CT::Text, 255), col("Expression", CT::Memo),
         col("Flag", CT::Integer), col("LvExtra", CT::Long)},
        {{"ObjectIdAttribute", {{"ObjectId", true}, {"Attribute", true}, {"Order", true}}, true, true}}};
    TableSpec relationships{"MSysRelationships",
                            {col("szRelationship", CT::Text, 255), col("grbit", CT::Long), col("ccolumn", CT::Long),
                             col("icolumn", CT::Long), col("szObject", CT::Text, 255), col("szColumn", CT::Text, 255),
                             col("szReferencedObject", CT::Text, 255), col("szReferencedColumn", CT::Text, 255)},
                            {{"szObject", {{"szObject", true}}, false, false},
                             {"szReferencedObject", {{"szReferencedObject", true}}, false, false},
                             {"szRelationship", {{"szRelationship", true}}, false, false}}};
    // Pages 2 to 5 are taken as writable pages before buildTable is handed them, since
    // placeDefinition allocates only when given page 0.
    for (uint32_t p = 2; p <= 5; ++p) file_.mutablePage(p);
    uint32_t page = 2;
    // The system layout is on just for these four builds; MSysObjects lands on page 2 and the rest
    // follow, matching the Ids of their catalog rows below.
    accessSystemLayout_ = true;
    for (const TableSpec* definition : {&objects, &aces, &queries, &relationships})
        buildTable(*definition, kSystemTable, page++);
    accessSystemLayout_ = false;
    db_.reloadCatalog();

    const Bytes engine{0x06, 0xEA}, admins{0x07, 0xE8}, users{0x06, 0xED}, creator{0x06, 0xE8};
    const int32_t tables = int32_t(kTablesContainer), databases = 0x0F000002, relationshipsContainer = 0x0F000003;
    const int32_t root = 0x0F000000, msysDb = 0x10000000;
    const uint32_t system = 0x80000000u;
    // The rows form a tree under root: Tables, Databases and Relationships hang from it, MSysDb
    // from Databases, and each system table from Tables with an Id equal to its page.
    insertCatalogRow(tables, root, "Tables", 3, system, engine, created);
    insertCatalogRow(databases, root, "Databases", 3, system, engine, created);
    insertCatalogRow(relationshipsContainer, root, "Relationships", 3, system, engine, created);
    insertCatalogRow(msysDb, databases, "MSysDb", 2, system, admins, created);
    insertCatalogRow(2, tables, "MSysObjects", 1, system, engine, created);
    insertCatalogRow(3, tables, "MSysACEs", 1, system, engine, created);
    insertCatalogRow(4, tables, "MSysQueries", 1, system, engine, created);
    insertCatalogRow(5, tables, "MSysRelationships", 1, system, engine, created);

    db_.reloadCatalog();
    struct Ace {
        int32_t object;
        Bytes sid;
        int32_t acm;
        bool inheritable;
    };
    // Each entry becomes one MSysACEs row, its fields in the table's column order ObjectId, SID,
    // ACM, FInheritable, which insertRow takes by position.
    const Ace acl[] = {
        {2, admins, 393216, false},
        {3, admins, 393216, false},
        {4, admins, 393216, false},
        {5, admins, 917504, false},
        {tables, users, 983294, true},
        {tables, admins, 393217, false},
        {relationshipsContainer, users, 983294, true},
        {relationshipsContainer, admins, 393217, false},
        {databases, admins, 393216, false},
        {msysDb, admins, 393230, false},
        {msysDb, creator, 14, false},
        {4, creator, 20, false},
        {5, creator, 20, false},
        {2, creator, 20, false},
        {tables, creator, 1048319, true},
        {relationshipsContainer, creator, 1048575, true},
    };
    for (const Ace& a : acl) insertRow("MSysACEs", {a.object, a.sid, a.acm, a.inheritable});
    if (db_.version() != JetVersion::Jet4) bootstrapComplexTables(created);
}

// Built as user tables but with the system layout on, so the Decimal template gets the 9-byte
// variable column described in buildTable; their catalog rows carry no owner.
void WriteSession::bootstrapComplexTables(double created) {
    // ACE keeps the attachment and multi-value columns of every table in
    // MSysComplexColumns, and one template table per kind of value they hold.
    using CT = ColumnType;
    auto col = [](const char* n, CT t, uint16_t size = 0) { return ColumnSpec{n, t, size, false, false, 18, 0}; };
    ColumnSpec complexId = col("ComplexID", CT::Long);
    // ComplexID is the autonumber key that IdxID indexes.
    complexId.autonumber = true;
    const TableSpec columns{
        "MSysComplexColumns",
        {col("ColumnName", CT::Text, 255), col("ComplexTypeObjectID", CT::Long), col("FlatTableID", CT::Long),
         col("ConceptualTableID", CT::Long), complexId},
        {{"IdxID", {{"ComplexID", true}}, true, true, true, false},
         {"IdxConceptualTableID", {{"ConceptualTableID", true}}, false, false, true, true},
         {"IdxFlatTableID", {{"FlatTableID", true}}, false, false, true, true}}};
    const Bytes none;
    const int32_t tables = int32_t(kTablesContainer);
    accessSystemLayout_ = true;
    // Given page 0, buildTable allocates each of these tables a fresh page, whose number becomes
    // the catalog Id as in createTable.
    const uint32_t columnsPage = buildTable(columns, kUserTable, 0);
    insertCatalogRow(int32_t(columnsPage), tables, columns.name, 1, 0x80000000u, none, created);
    const std::vector<TableSpec> kinds = {
        {"MSysComplexType_UnsignedByte", {col("Value", CT::Byte)}, {}},
        {"MSysComplexType_Short", {col("Value", CT::Integer)}, {}},
        {"MSysComplexType_Long", {col("Value", CT::Long)}, {}},
        {"MSysComplexType_IEEESingle", {col("Value", CT::Single)}, {}},
        {"MSysComplexType_IEEEDouble", {col("Value", CT::Double)}, {}},
        {"MSysComplexType_GUID", {col("Value", CT::Guid)}, {}},
        {"MSysComplexType_Decimal", {col("Value", CT::Numeric)}, {}},
        {"MSysComplexType_Text", {col("Value", CT::Text, 255)}, {}},
        {"MSysComplexType_Attachment",
         {col("FileURL", CT::Memo), col("FileName", CT::Text, 255), col("FileType", CT::Text, 255),
          col("FileData", CT::Ole), col("FileTimeStamp", CT::DateTime), col("FileFlags", CT::Long)},
         {}},
    };
    for (const TableSpec& kind : kinds)
        insertCatalogRow(int32_t(buildTable(kind, kUserTable, 0)), tables, kind.name, 1, 0x80030000u, none, created);
    accessSystemLayout_ = false;
    db_.reloadCatalog();
}

}  // namespace jet
