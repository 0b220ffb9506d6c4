"""Writes the .xls workbook of the Excel driver's tests (BIFF8, by xlwt)."""
import datetime
import sys

import xlwt

book = xlwt.Workbook(encoding="utf-8")
day = xlwt.easyxf(num_format_str="yyyy-mm-dd")
orders = book.add_sheet("Orders")
for column, name in enumerate(["Customer", "Amount", "Day", "Note"]):
    orders.write(0, column, name)
rows = [
    ("Ann", 12, datetime.date(2024, 1, 2), "Größe"),
    ("Bob", 7.25, datetime.date(2024, 2, 29), 42),
    ("Cy", 1.5, datetime.date(2024, 3, 1), None),
]
for r, (customer, amount, when, note) in enumerate(rows, start=1):
    orders.write(r, 0, customer)
    orders.write(r, 1, amount)
    orders.write(r, 2, when, day)
    if note is not None:
        orders.write(r, 3, note)
second = book.add_sheet("Second Sheet")
second.write(0, 0, "Only")
second.write(1, 0, "x")
book.save(sys.argv[1])
