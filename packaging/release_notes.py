#!/usr/bin/env python3
"""The releases of CHANGELOG.md, for the package and its metainfo.

    release_notes.py metainfo CHANGELOG.md TEMPLATE OUT
        writes TEMPLATE with %RELEASES% replaced by AppStream <release>
        elements (version, date, the release's summary paragraph);
    release_notes.py debian CHANGELOG.md PACKAGE MAINTAINER OUT
        writes the release list as a Debian changelog (gzip-compressed, with
        no time stamp in the gzip header, so the same bytes every build).

A release is a heading `## VERSION - YYYY-MM-DD`; the paragraph after it is
its summary, and the `- ` items of its sections are its changes.
"""
import datetime
import gzip
import html
import re
import sys
import textwrap

HEADING = re.compile(r"^## (\S+) - (\d{4}-\d{2}-\d{2})\s*$")


class Release:
    def __init__(self, version, date):
        self.version = version
        self.date = date
        self.summary = ""
        self.items = []


def plain(text):
    # Markdown's code spans and links as plain text.
    text = re.sub(r"`([^`]*)`", r"\1", text)
    return re.sub(r"\[([^\]]*)\]\([^)]*\)", r"\1", text)


def read_releases(path):
    releases = []
    with open(path, encoding="utf-8") as f:
        text = re.sub(r"<!--.*?-->", "", f.read(), flags=re.S)
    paragraph = []
    item = None

    def finish():
        nonlocal paragraph, item
        if item is not None:
            releases[-1].items.append(plain(" ".join(item)))
        elif paragraph and releases and not releases[-1].summary:
            releases[-1].summary = plain(" ".join(paragraph))
        paragraph, item = [], None

    for line in text.splitlines():
        heading = HEADING.match(line)
        if heading:
            finish()
            releases.append(Release(*heading.groups()))
        elif not releases:
            continue
        elif line.startswith("#") or not line.strip():
            finish()
        elif line.startswith("- "):
            finish()
            item = [line[2:].strip()]
        elif item is not None:
            item.append(line.strip())
        else:
            paragraph.append(line.strip())
    finish()
    if not releases:
        sys.exit(f"{path}: no release heading (## VERSION - YYYY-MM-DD)")
    return releases


def metainfo(releases, template_path, out_path):
    elements = []
    for r in releases:
        elements.append(f'    <release version="{r.version}" date="{r.date}">\n'
                        f"      <description>\n"
                        f"        <p>{html.escape(r.summary, quote=False)}</p>\n"
                        f"      </description>\n"
                        f"    </release>")
    with open(template_path, encoding="utf-8") as f:
        text = f.read().replace("%RELEASES%", "\n".join(elements))
    with open(out_path, "w", encoding="utf-8") as f:
        f.write(text)


def debian(releases, package, maintainer, out_path):
    lines = []
    for r in releases:
        lines.append(f"{package} ({r.version}) stable; urgency=medium")
        lines.append("")
        for change in [r.summary] + r.items:
            wrapped = textwrap.wrap(change, 76, break_on_hyphens=False)
            lines.append("  * " + wrapped[0])
            lines += ["    " + more for more in wrapped[1:]]
        lines.append("")
        day = datetime.date.fromisoformat(r.date)
        # RFC 2822 in English whatever the locale.
        weekday = ["Mon", "Tue", "Wed", "Thu", "Fri", "Sat", "Sun"][day.weekday()]
        month = ["Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov",
                 "Dec"][day.month - 1]
        lines.append(f" -- {maintainer}  {weekday}, {day.day:02d} {month} {day.year} "
                     "00:00:00 +0000")
        lines.append("")
    data = ("\n".join(lines)).encode("utf-8")
    with open(out_path, "wb") as raw:
        with gzip.GzipFile(filename="", mode="wb", fileobj=raw, compresslevel=9, mtime=0) as f:
            f.write(data)


def main():
    if len(sys.argv) == 5 and sys.argv[1] == "metainfo":
        metainfo(read_releases(sys.argv[2]), sys.argv[3], sys.argv[4])
    elif len(sys.argv) == 6 and sys.argv[1] == "debian":
        debian(read_releases(sys.argv[2]), sys.argv[3], sys.argv[4], sys.argv[5])
    else:
        sys.exit(__doc__)


if __name__ == "__main__":
    main()
