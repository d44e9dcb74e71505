#!/usr/bin/env python3
"""Draws a terminal screen, as `tmux capture-pane -p -e` writes it out, as SVG.

Usage: screen_svg.py CURSOR_X,CURSOR_Y < capture > picture.svg

The capture names colours as direct colour (38;2;r;g;b and 48;2;r;g;b) or
leaves a cell in the terminal's own colours, here those of a light theme, so
that the console route's black background shows against it.
"""

import re
import sys
from xml.sax.saxutils import escape

COLUMNS, ROWS = 80, 25
CELL_WIDTH, CELL_HEIGHT = 9, 18
FONT_SIZE = 15
MARGIN = 8
THEME_FOREGROUND = "#202020"
THEME_BACKGROUND = "#fafafa"

SGR = re.compile(r"\x1b\[([0-9;]*)m")


def rendition(parameters, foreground, background):
    """The colours after one SGR sequence."""
    values = [int(p) if p else 0 for p in parameters.split(";")]
    i = 0
    while i < len(values):
        value = values[i]
        if value == 0:
            foreground, background = THEME_FOREGROUND, THEME_BACKGROUND
        elif value == 39:
            foreground = THEME_FOREGROUND
        elif value == 49:
            background = THEME_BACKGROUND
        elif value in (38, 48) and values[i + 1 : i + 2] == [2]:
            red, green, blue = values[i + 2 : i + 5]
            colour = f"#{red:02x}{green:02x}{blue:02x}"
            if value == 38:
                foreground = colour
            else:
                background = colour
            i += 4
        else:
            sys.exit(f"screen_svg.py: rendition {parameters!r} is not drawn")
        i += 1
    return foreground, background


def cells(capture):
    """Rows of (character, foreground, background), padded to the screen."""
    foreground, background = THEME_FOREGROUND, THEME_BACKGROUND
    screen = []
    for line in capture.split("\n")[:ROWS]:
        row = []
        position = 0
        for match in SGR.finditer(line):
            row += [(c, foreground, background) for c in line[position : match.start()]]
            foreground, background = rendition(match.group(1), foreground, background)
            position = match.end()
        row += [(c, foreground, background) for c in line[position:]]
        if "\x1b" in "".join(c for c, _, _ in row):
            sys.exit("screen_svg.py: a control sequence other than SGR in the capture")
        row += [(" ", THEME_FOREGROUND, THEME_BACKGROUND)] * (COLUMNS - len(row))
        screen.append(row[:COLUMNS])
    screen += [[(" ", THEME_FOREGROUND, THEME_BACKGROUND)] * COLUMNS] * (ROWS - len(screen))
    return screen


def runs(row, key):
    """Stretches of neighbouring cells that share `key`: (start, cells)."""
    start = 0
    for end in range(1, len(row) + 1):
        if end == len(row) or key(row[end]) != key(row[start]):
            yield start, row[start:end]
            start = end


def svg(screen, cursor):
    width, height = COLUMNS * CELL_WIDTH + 2 * MARGIN, ROWS * CELL_HEIGHT + 2 * MARGIN
    out = [
        f'<svg xmlns="http://www.w3.org/2000/svg" width="{width}" height="{height}" '
        f'viewBox="0 0 {width} {height}">',
        f'<rect x="0.5" y="0.5" width="{width - 1}" height="{height - 1}" fill="{THEME_BACKGROUND}" '
        f'stroke="#909090"/>',
        f'<g transform="translate({MARGIN},{MARGIN})" '
        f'font-family="DejaVu Sans Mono, Liberation Mono, Consolas, monospace" '
        f'font-size="{FONT_SIZE}" xml:space="preserve">',
    ]
    for y, row in enumerate(screen):
        top = y * CELL_HEIGHT
        for start, stretch in runs(row, lambda cell: cell[2]):
            if stretch[0][2] != THEME_BACKGROUND:
                out.append(
                    f'<rect x="{start * CELL_WIDTH}" y="{top}" width="{len(stretch) * CELL_WIDTH}" '
                    f'height="{CELL_HEIGHT}" fill="{stretch[0][2]}"/>'
                )
        for start, stretch in runs(row, lambda cell: cell[1]):
            text = "".join(c for c, _, _ in stretch)
            # Only the stretch between the first and last glyph is drawn, and
            # its length is fixed so that every glyph keeps to its cell
            # whatever the font's own advance.
            stripped = text.strip(" ")
            if not stripped:
                continue
            first = start + len(text) - len(text.lstrip(" "))
            out.append(
                f'<text x="{first * CELL_WIDTH}" y="{top + CELL_HEIGHT - 4}" fill="{stretch[0][1]}" '
                f'textLength="{len(stripped) * CELL_WIDTH}" lengthAdjust="spacingAndGlyphs">'
                f"{escape(stripped)}</text>"
            )
    x, y = cursor
    cursor_colour = screen[y][x][1]
    out.append(
        f'<rect x="{x * CELL_WIDTH}" y="{y * CELL_HEIGHT + CELL_HEIGHT - 3}" '
        f'width="{CELL_WIDTH}" height="2" fill="{cursor_colour}"/>'
    )
    out.append("</g>")
    out.append("</svg>")
    return "\n".join(out) + "\n"


def main():
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    cursor = tuple(int(v) for v in sys.argv[1].split(","))
    sys.stdout.write(svg(cells(sys.stdin.read()), cursor))


if __name__ == "__main__":
    main()
