#!/usr/bin/env bash
# isql (unixODBC's own client) against the driver through a DSN.
# Usage: isql_client.sh DRIVER_LIBRARY KAVRO_JET WORK_DIR
set -euo pipefail
driver=$1 kavro_jet=$2 work=$3
rm -rf "$work" && mkdir -p "$work"
printf '[Kavro Access Driver]\nDriver=%s\nThreading=0\n' "$driver" > "$work/odbcinst.ini"
printf '[firm]\nDriver=Kavro Access Driver\nDBQ=%s\n' "$work/firm.mdb" > "$work/odbc.ini"
export ODBCSYSINI=$work ODBCINSTINI=odbcinst.ini ODBCINI=$work/odbc.ini
"$kavro_jet" create "$work/firm.mdb" > /dev/null
out=$(isql -b -d'|' firm <<'SQL'
CREATE TABLE Firms (ID COUNTER PRIMARY KEY, Name TEXT(40))
INSERT INTO Firms (Name) VALUES ('Kavro Yazılım')
INSERT INTO Firms (Name) VALUES ('Ege Mermer')
SELECT ID, Name FROM Firms ORDER BY ID
SQL
)
expected=$'1|Kavro Yazılım\n2|Ege Mermer'
if [[ "$out" != *"$expected"* ]]; then
  echo "isql gave:"; echo "$out"; exit 1
fi
# A bad statement fails with the driver's message (isql, an ODBC 2 program,
# gets 42S02 as the driver manager maps it: S0002; it exits 0 either way).
echo "SELECT * FROM Nowhere" | isql -v -b firm > "$work/error.txt" 2>&1 || true
grep -q "S0002.*no such table: Nowhere" "$work/error.txt" || { cat "$work/error.txt"; exit 1; }
echo "isql: every check passed"
