"""The board's device models; board.py is their host side."""
