#!/usr/bin/env python3
"""Writes the documents the import's tests read into the directory given.

A week's list as a teacher writes it in a word processor: a title, a
sentence for the parents, numbered words, a heading and bulleted words,
a table, a line break inside a paragraph, a separator, curly apostrophes
and accents both precomposed and as a letter with a combining mark. The
same list is written as .docx and as .odt; a PDF, a PNG and a zip archive
that is neither stand for the files the import refuses.
"""
import struct
import sys
import zipfile
import zlib
from pathlib import Path

import docx
from odf.opendocument import OpenDocumentText
from odf.style import Style
from odf.table import Table, TableCell, TableColumn, TableRow
from odf.text import H, LineBreak, List, ListItem, P

TITLE = "Week 3 Spelling"
PARENTS = "Please practise these words with your child every evening."
NUMBERED = ["because", "don\u2019t", "caf\u00e9", "pin\u0303ata"]
HEADING = "Challenge words"
BULLETED = ["na\u00efve", "sch\u200bool\u200f"]
TABLE = [["cat", "dog"], ["fox", "owl"]]
SEPARATOR = "* * *"


def write_docx(path):
    document = docx.Document()
    document.add_heading(TITLE, level=0)
    document.add_paragraph(PARENTS)
    for word in NUMBERED:
        document.add_paragraph(word, style="List Number")
    document.add_heading(HEADING, level=1)
    for word in BULLETED:
        document.add_paragraph(word, style="List Bullet")
    table = document.add_table(rows=2, cols=2)
    for r, row in enumerate(TABLE):
        for c, word in enumerate(row):
            table.cell(r, c).text = word
    broken = document.add_paragraph("ant")
    broken.runs[0].add_break()
    broken.add_run("bee")
    document.add_paragraph(SEPARATOR)
    document.save(path)


def write_odt(path):
    document = OpenDocumentText()
    title = Style(name="Title", family="paragraph")
    document.styles.addElement(title)
    document.text.addElement(P(stylename=title, text=TITLE))
    document.text.addElement(P(text=PARENTS))
    numbered = List()
    for word in NUMBERED:
        item = ListItem()
        item.addElement(P(text=word))
        numbered.addElement(item)
    document.text.addElement(numbered)
    document.text.addElement(H(outlinelevel=1, text=HEADING))
    bulleted = List()
    for word in BULLETED:
        item = ListItem()
        item.addElement(P(text=word))
        bulleted.addElement(item)
    document.text.addElement(bulleted)
    table = Table(name="Words")
    table.addElement(TableColumn(numbercolumnsrepeated=2))
    for row in TABLE:
        table_row = TableRow()
        for word in row:
            cell = TableCell()
            cell.addElement(P(text=word))
            table_row.addElement(cell)
        table.addElement(table_row)
    document.text.addElement(table)
    broken = P(text="ant")
    broken.addElement(LineBreak())
    broken.addText("bee")
    document.text.addElement(broken)
    document.text.addElement(P(text=SEPARATOR))
    document.save(str(path))


def write_png(path):
    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body))

    header = struct.pack(">IIBBBBB", 1, 1, 8, 0, 0, 0, 0)
    pixels = zlib.compress(b"\x00\x00")
    path.write_bytes(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", pixels) +
                     chunk(b"IEND", b""))


def write_pdf(path):
    objects = [
        b"<< /Type /Catalog /Pages 2 0 R >>",
        b"<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        b"<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] >>",
    ]
    out = b"%PDF-1.4\n%\xe2\xe3\xcf\xd3\n"
    offsets = []
    for number, body in enumerate(objects, 1):
        offsets.append(len(out))
        out += b"%d 0 obj\n" % number + body + b"\nendobj\n"
    xref = len(out)
    out += b"xref\n0 %d\n0000000000 65535 f \n" % (len(objects) + 1)
    out += b"".join(b"%010d 00000 n \n" % offset for offset in offsets)
    out += b"trailer\n<< /Size %d /Root 1 0 R >>\nstartxref\n%d\n%%%%EOF\n" % (
        len(objects) + 1, xref)
    path.write_bytes(out)


def main():
    out = Path(sys.argv[1])
    out.mkdir(parents=True, exist_ok=True)
    write_docx(out / "week.docx")
    write_odt(out / "week.odt")
    write_png(out / "words.png")
    write_pdf(out / "words.pdf")
    with zipfile.ZipFile(out / "photos.zip", "w") as archive:
        archive.writestr("cat.txt", "cat\n")


if __name__ == "__main__":
    main()
