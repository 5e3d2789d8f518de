"""Times pyodbc through three ODBC drivers on the same rows (see run.sh).

Usage: fetch.py OUR_DRIVER JET_FILE WORK_DIR ROWS
"""
import os
import sqlite3
import subprocess
import sys
import time

TABLE = "fr_SirketDonem"


def setup(our_driver, work):
    with open(os.path.join(work, "odbcinst.ini"), "w") as f:
        f.write("[Kavro Access Driver]\nDriver=%s\nThreading=0\n" % our_driver)
        f.write("[MDBTools]\nDriver=libmdbodbc.so\n")
        f.write("[SQLite3]\nDriver=libsqlite3odbc.so\n")
    open(os.path.join(work, "odbc.ini"), "w").close()
    os.environ["ODBCSYSINI"] = work
    os.environ["ODBCINSTINI"] = "odbcinst.ini"
    os.environ["ODBCINI"] = os.path.join(work, "odbc.ini")


def fetch_all(pyodbc, connection, sql):
    cn = pyodbc.connect(connection, autocommit=True)
    start = time.perf_counter()
    cur = cn.cursor()
    cur.execute(sql)
    count = 0
    while True:
        rows = cur.fetchmany(10000)
        if not rows:
            break
        count += len(rows)
    seconds = time.perf_counter() - start
    cn.close()
    return seconds, count


def sqlite_copy(pyodbc, ours, path):
    """The same rows in SQLite, read through our driver."""
    if os.path.exists(path):
        return
    cn = pyodbc.connect(ours, autocommit=True)
    cur = cn.cursor()
    cur.execute("SELECT * FROM %s" % TABLE)
    names = [d[0] for d in cur.description]
    db = sqlite3.connect(path + ".part")
    db.execute("CREATE TABLE %s (%s)" % (TABLE, ", ".join('"%s"' % n for n in names)))
    while True:
        rows = cur.fetchmany(10000)
        if not rows:
            break
        db.executemany("INSERT INTO %s VALUES (%s)" % (TABLE, ", ".join("?" * len(names))),
                       [tuple(str(v) if hasattr(v, "quantize") else v for v in r) for r in rows])
    db.commit()
    db.close()
    cn.close()
    os.rename(path + ".part", path)


def executemany(pyodbc, connection, create, rows):
    cn = pyodbc.connect(connection, autocommit=False)
    cur = cn.cursor()
    cur.execute(create)
    cn.commit()
    data = [(i, "satır %d" % i, i * 0.5) for i in range(rows)]
    start = time.perf_counter()
    cur.executemany("INSERT INTO Bulk (ID, Name, Amount) VALUES (?, ?, ?)", data)
    cn.commit()
    seconds = time.perf_counter() - start
    cn.close()
    return seconds


def main():
    our_driver, jet_file, work, rows = sys.argv[1], sys.argv[2], sys.argv[3], int(sys.argv[4])
    setup(os.path.abspath(our_driver), work)
    import pyodbc

    ours = "DRIVER={Kavro Access Driver};DBQ=" + os.path.abspath(jet_file)
    sqlite_file = os.path.abspath(os.path.join(work, os.path.basename(jet_file) + ".sqlite"))
    sqlite_copy(pyodbc, ours, sqlite_file)
    sql = "SELECT * FROM %s" % TABLE

    ours_s, n = fetch_all(pyodbc, ours, sql)
    sqlite_s, n2 = fetch_all(pyodbc, "DRIVER={SQLite3};Database=" + sqlite_file, sql)
    print("fetch %d rows: ours %.2f s, SQLite ODBC %.2f s (%d rows): ratio %.2fx (goal <= 2x)"
          % (n, ours_s, sqlite_s, n2, ours_s / sqlite_s))
    try:
        mdb_s, n3 = fetch_all(pyodbc, "DRIVER={MDBTools};DBQ=" + os.path.abspath(jet_file), sql)
        print("fetch through mdbtools' driver: %.2f s (%d rows): ours is %.1fx faster (goal >= 10x)"
              % (mdb_s, n3, mdb_s / ours_s))
    except pyodbc.Error as e:
        print("mdbtools' driver failed: %s" % e)

    # The same fetch from C (odbc_fetch_blocks): what each driver costs without
    # pyodbc, which creates a Python object per value and calls SQLGetData per
    # column (it does not use rowsets).
    blocks = os.path.join(os.path.dirname(os.path.dirname(os.path.abspath(our_driver))), "bench", "odbc",
                          "odbc_fetch_blocks")
    seconds = {}
    for name, connection, rowset in (("ours", ours, 1000), ("ours, one row a fetch", ours, 1),
                                     ("SQLite ODBC", "DRIVER={SQLite3};Database=" + sqlite_file, 1000),
                                     ("mdbtools", "DRIVER={MDBTools};DBQ=" + os.path.abspath(jet_file), 1000)):
        out = subprocess.run([blocks, connection, sql, str(rowset)], capture_output=True, text=True)
        if out.returncode != 0:
            print("from C, %s failed: %s" % (name, out.stderr.strip()))
            continue
        count, secs, used = out.stdout.split()[:3]
        seconds[name] = float(secs)
        print("from C, %s: %s rows in %s s (rowsets of %s)" % (name, count, secs, used))
    if "ours" in seconds and "mdbtools" in seconds and "SQLite ODBC" in seconds:
        print("from C: ours is %.1fx faster than mdbtools' driver (%.1fx one row a fetch), %.2fx SQLite's time"
              % (seconds["mdbtools"] / seconds["ours"], seconds["mdbtools"] / seconds["ours, one row a fetch"],
                 seconds["ours"] / seconds["SQLite ODBC"]))

    bulk_mdb = os.path.join(work, "bulk.mdb")
    bulk_sqlite = os.path.join(work, "bulk.sqlite")
    for path in (bulk_mdb, bulk_sqlite):
        if os.path.exists(path):
            os.remove(path)
    subprocess.run([os.path.join(os.path.dirname(os.path.dirname(os.path.abspath(our_driver))), "tools", "kavro-jet",
                    "kavro-jet"), "create", bulk_mdb], check=True, stdout=subprocess.DEVNULL)
    create = "CREATE TABLE Bulk (ID LONG PRIMARY KEY, Name TEXT(50), Amount DOUBLE)"
    ours_bulk = executemany(pyodbc, "DRIVER={Kavro Access Driver};DBQ=" + os.path.abspath(bulk_mdb), create, rows)
    sqlite_bulk = executemany(pyodbc, "DRIVER={SQLite3};Database=" + os.path.abspath(bulk_sqlite),
                              "CREATE TABLE Bulk (ID INTEGER PRIMARY KEY, Name TEXT, Amount REAL)", rows)
    print("executemany %d rows in one transaction: ours %.2f s, SQLite ODBC %.2f s: ratio %.2fx (goal <= 2x)"
          % (rows, ours_bulk, sqlite_bulk, ours_bulk / sqlite_bulk))


if __name__ == "__main__":
    main()
