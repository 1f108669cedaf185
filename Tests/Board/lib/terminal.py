"""Follows the serial console's byte stream as a terminal would.

The firmware's terminal driver speaks PC-ANSI: CSI sequences for cursor
positions, colours and clearing, and code page 437 for box drawing. It does
not announce its text mode; the grid starts at the board's usual 100x31 and
grows when the driver addresses a cell beyond it. The
Terminal keeps two views: the text with every escape sequence stripped
(cursor jumps become line breaks, so words printed at different places do
not run together), and the screen grid as it would look now, with the
colours each cell was drawn in (a form browser shows its highlight only as
colour).
"""
from __future__ import annotations

_ESCAPE = "\x1b"


class Terminal:
    def __init__(self, rows: int = 31, cols: int = 100):
        self.rows, self.cols = rows, cols
        self.text = ""
        self._grid = [[" "] * cols for _ in range(rows)]
        self._colour = (37, 40)  # foreground, background (SGR numbers)
        self._colours = [[self._colour] * cols for _ in range(rows)]
        self._row = self._col = 0
        self._pending = ""  # an escape sequence cut off at the end of a chunk

    # A file-like sink for pexpect's logfile_read.
    def write(self, data: bytes) -> None:
        self.feed(data)

    def flush(self) -> None:
        pass

    def feed(self, data: bytes) -> None:
        chunk = self._pending + data.decode("cp437")
        self._pending = ""
        text = []
        at = 0
        while at < len(chunk):
            char = chunk[at]
            if char != _ESCAPE:
                self._put(char, text)
                at += 1
                continue
            end = self._escape_end(chunk, at)
            if end is None:
                self._pending = chunk[at:]
                break
            self._escape(chunk[at:end], text)
            at = end
        self.text += "".join(text)

    @staticmethod
    def _escape_end(chunk: str, at: int) -> int | None:
        """End of the escape sequence at chunk[at], or None while incomplete."""
        if at + 1 >= len(chunk):
            return None
        kind = chunk[at + 1]
        if kind == "[":
            end = at + 2
            while end < len(chunk) and not ("@" <= chunk[end] <= "~"):
                end += 1
            return end + 1 if end < len(chunk) else None
        if kind in "()#%":
            return at + 3 if at + 2 < len(chunk) else None
        return at + 2

    def _escape(self, sequence: str, text: list[str]) -> None:
        if not sequence.startswith("\x1b["):
            return
        final, body = sequence[-1], sequence[2:-1]
        if body.startswith(("=", "?")):
            return  # modes: screen mode, cursor visibility
        numbers = [int(n) if n.isdigit() else 0 for n in body.split(";")] if body else []

        def number(index: int, default: int) -> int:
            return numbers[index] if len(numbers) > index and numbers[index] else default

        if final in "Hf":
            row, col = number(0, 1) - 1, number(1, 1) - 1
            self._grow(row + 1, col + 1)
            self._move(row, col, text)
        elif final == "J":
            if number(0, 0) == 2:
                self._grid = [[" "] * self.cols for _ in range(self.rows)]
                self._colours = [[self._colour] * self.cols for _ in range(self.rows)]
            else:
                self._clear_line_end()
                for row in range(self._row + 1, self.rows):
                    self._grid[row] = [" "] * self.cols
                    self._colours[row] = [self._colour] * self.cols
            self._break(text)
        elif final == "K":
            self._clear_line_end()
        elif final == "m":
            self._set_colour(numbers or [0])
        elif final == "A":
            self._row = max(0, self._row - number(0, 1))
        elif final == "B":
            self._row = min(self.rows - 1, self._row + number(0, 1))
        elif final == "C":
            self._move(self._row, min(self.cols - 1, self._col + number(0, 1)), text)
        elif final == "D":
            self._move(self._row, max(0, self._col - number(0, 1)), text)
        # Anything else changes nothing we show.

    def _clear_line_end(self) -> None:
        width = self.cols - self._col
        self._grid[self._row][self._col:] = [" "] * width
        self._colours[self._row][self._col:] = [self._colour] * width

    def _set_colour(self, numbers: list[int]) -> None:
        foreground, background = self._colour
        for number in numbers:
            if number == 0:
                foreground, background = 37, 40
            elif 30 <= number <= 37 or 90 <= number <= 97:
                foreground = number
            elif 40 <= number <= 47 or 100 <= number <= 107:
                background = number
        self._colour = (foreground, background)

    def _move(self, row: int, col: int, text: list[str]) -> None:
        """Cursor jumps show in the text as a space (forward on the same row)
        or a line break (anywhere else); a jump to where the cursor is
        already (the shell echoes each key that way) shows as nothing."""
        if (row, col) != (self._row, self._col):
            if row == self._row and col > self._col:
                text.append(" ")
            else:
                self._break(text)
        self._row, self._col = row, col

    def _break(self, text: list[str]) -> None:
        if text:
            if text[-1] != "\n":
                text.append("\n")
        elif self.text and not self.text.endswith("\n"):
            text.append("\n")

    def _grow(self, rows: int, cols: int) -> None:
        # The driver's text mode is not announced; a position beyond the
        # grid means a larger mode.
        if cols > self.cols:
            for line in self._grid:
                line.extend([" "] * (cols - self.cols))
            for line in self._colours:
                line.extend([self._colour] * (cols - self.cols))
            self.cols = cols
        while rows > self.rows:
            self._grid.append([" "] * self.cols)
            self._colours.append([self._colour] * self.cols)
            self.rows += 1

    def _newline(self) -> None:
        if self._row + 1 < self.rows:
            self._row += 1
        else:
            self._grid.pop(0)
            self._grid.append([" "] * self.cols)
            self._colours.pop(0)
            self._colours.append([self._colour] * self.cols)

    def _put(self, char: str, text: list[str]) -> None:
        if char == "\r":
            self._col = 0
        elif char == "\n":
            self._newline()
            text.append("\n")
        elif char == "\b":
            self._col = max(0, self._col - 1)
        elif char == "\t":
            self._col = min(self.cols - 1, (self._col // 8 + 1) * 8)
            text.append("\t")
        elif char >= " " or ord(char) >= 0x80:
            if self._col >= self.cols:
                self._col = 0
                self._newline()
            self._grid[self._row][self._col] = char
            self._colours[self._row][self._col] = self._colour
            self._col += 1
            text.append(char)

    def screen(self) -> str:
        """The screen now: one line per row, trailing blanks dropped."""
        lines = ["".join(row).rstrip() for row in self._grid]
        while lines and not lines[-1]:
            lines.pop()
        return "\n".join(lines)


    def coloured(self, foreground: int, background: int, rows: range | None = None) -> list[tuple[int, str]]:
        """(row, text) of each run of cells drawn in one colour pair (SGR
        numbers), top to bottom, within rows (0-based; default all); blank
        runs are dropped."""
        runs = []
        for index, (line, colours) in enumerate(zip(self._grid, self._colours)):
            if rows is not None and index not in rows:
                continue
            run = []
            for char, colour in zip(line, colours):
                if colour == (foreground, background):
                    run.append(char)
                elif run:
                    runs.append((index, "".join(run).strip()))
                    run = []
            if run:
                runs.append((index, "".join(run).strip()))
        return [(row, text) for row, text in runs if text]


def strip(data: bytes) -> str:
    """The text of a console transcript with its escape sequences stripped."""
    terminal = Terminal()
    terminal.feed(data)
    return terminal.text
