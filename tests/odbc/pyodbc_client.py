"""What a data analyst does with an Access file through pyodbc and the driver.

Usage: pyodbc_client.py DRIVER_LIBRARY KAVRO_JET WORK_DIR
Sets unixODBC up to load DRIVER_LIBRARY as "Kavro Access Driver", makes a new
file with KAVRO_JET, and exits non-zero on the first thing that is not as
expected.
"""
import datetime
import decimal
import os
import subprocess
import sys
import uuid


def main():
    driver, kavro_jet, work = sys.argv[1:4]
    os.makedirs(work, exist_ok=True)
    with open(os.path.join(work, "odbcinst.ini"), "w") as f:
        f.write("[Kavro Access Driver]\nDriver=%s\nThreading=0\n" % driver)
    open(os.path.join(work, "odbc.ini"), "w").close()
    os.environ["ODBCSYSINI"] = work
    os.environ["ODBCINSTINI"] = "odbcinst.ini"
    os.environ["ODBCINI"] = os.path.join(work, "odbc.ini")
    path = os.path.join(work, "analyst.mdb")
    if os.path.exists(path):
        os.remove(path)
    subprocess.run([kavro_jet, "create", path], check=True, stdout=subprocess.DEVNULL)

    import pyodbc  # after the environment names the driver

    cn = pyodbc.connect("DRIVER={Kavro Access Driver};DBQ=" + path)
    assert cn.autocommit is False, "pyodbc starts in manual commit"
    cur = cn.cursor()
    cur.execute("CREATE TABLE Sales (ID COUNTER PRIMARY KEY, Region TEXT(30) NOT NULL, Sold DATETIME, "
                "Amount CURRENCY, Note MEMO, Photo LONGBINARY, Tag GUID, Paid YESNO)")
    cn.commit()

    tables = [t.table_name for t in cur.tables(tableType="TABLE")]
    assert tables == ["Sales"], tables
    columns = [(c.column_name, c.type_name) for c in cur.columns(table="Sales")]
    assert columns[:4] == [("ID", "COUNTER"), ("Region", "VARCHAR"), ("Sold", "DATETIME"), ("Amount", "CURRENCY")], columns

    rows = [("Ege", datetime.datetime(2024, 1, 1) + datetime.timedelta(hours=i), decimal.Decimal("10.05") * i)
            for i in range(1000)]
    cur.executemany("INSERT INTO Sales (Region, Sold, Amount) VALUES (?, ?, ?)", rows)
    cn.commit()
    total = cur.execute("SELECT Count(*), Sum(Amount) FROM Sales WHERE Region = ?", "Ege").fetchone()
    assert total[0] == 1000, total
    assert decimal.Decimal(str(total[1])) == decimal.Decimal("10.05") * sum(range(1000)), total

    note = "ş" * 20000
    photo = bytes(range(256)) * 80
    tag = uuid.UUID("12345678-1234-5678-1234-567812345678")
    cur.execute("UPDATE Sales SET Note = ?, Photo = ?, Tag = ?, Paid = ? WHERE ID = ?",
                note, photo, str(tag), True, 1)
    cn.commit()
    row = cur.execute("SELECT Note, Photo, Tag, Paid, Sold, Amount FROM Sales WHERE ID = ?", 1).fetchone()
    assert row.Note == note, len(row.Note)
    assert bytes(row.Photo) == photo
    assert uuid.UUID(str(row.Tag).strip("{}")) == tag, row.Tag
    assert row.Paid is True or row.Paid == 1, row.Paid
    assert row.Sold == datetime.datetime(2024, 1, 1), row.Sold
    assert decimal.Decimal(str(row.Amount)) == decimal.Decimal("0"), row.Amount

    cur.execute("DELETE FROM Sales WHERE Amount > ?", decimal.Decimal("5000"))
    deleted = cur.rowcount
    assert deleted > 0
    cn.rollback()
    assert cur.execute("SELECT Count(*) FROM Sales").fetchone()[0] == 1000, "rolled back"

    try:
        cur.execute("INSERT INTO Sales (Region) VALUES (NULL)")
        raise AssertionError("a required column took a null")
    except pyodbc.IntegrityError:
        cn.rollback()
    try:
        cur.execute("SELECT * FROM Nowhere")
        raise AssertionError("an unknown table was read")
    except pyodbc.ProgrammingError as e:
        assert "42S02" in str(e), e

    cn.close()
    print("pyodbc: every check passed")


if __name__ == "__main__":
    main()
