#!/usr/bin/env python3
"""Writes to a databank and reads it back through libpickstep's C interface.

Usage: pickstep_example.py DATABANK   (a bare name lies in the program's directory)
"""
import ctypes
import os
import sys
from ctypes import POINTER, byref, c_char_p, c_int32, c_void_p

lib = ctypes.CDLL(os.environ.get("PICKSTEP_LIBRARY", "libpickstep.so.1"))
lib.pickstep_last_error.restype = c_char_p  # the library's own text: copied, never freed
lib.pickstep_free.argtypes = [c_void_p]
lib.pickstep_free.restype = None
lib.pickstep_set.argtypes = [c_char_p, c_char_p, c_char_p]
lib.pickstep_query.argtypes = [c_char_p, c_char_p, POINTER(c_void_p)]
lib.pickstep_append_serial.argtypes = [c_char_p, c_char_p, c_char_p]
lib.pickstep_count_series.argtypes = [c_char_p, c_char_p, POINTER(c_int32)]


def ansi(text):  # the databanks' code page, Windows-1252; raises on what it cannot hold
    return text.encode("cp1252")


def check(code):
    if code != 0:
        raise RuntimeError(lib.pickstep_last_error().decode("cp1252"))


def set_value(databank, key, value):
    check(lib.pickstep_set(ansi(databank), ansi(key), ansi(value)))


def query(databank, key):
    value = c_void_p()  # a plain pointer, so that it can be given back to pickstep_free
    check(lib.pickstep_query(ansi(databank), ansi(key), byref(value)))
    try:
        return ctypes.string_at(value).decode("cp1252")
    finally:
        lib.pickstep_free(value)


def append_serial(databank, prefix, value):
    check(lib.pickstep_append_serial(ansi(databank), ansi(prefix), ansi(value)))


def count_series(databank, prefix):  # the first free member number
    count = c_int32()
    check(lib.pickstep_count_series(ansi(databank), ansi(prefix), byref(count)))
    return count.value


databank = sys.argv[1]
set_value(databank, "Colour", "Grün")
print("Colour:", query(databank, "Colour"))
append_serial(databank, "Item", "Apples")
append_serial(databank, "Item", "Pears")
print("Items:", count_series(databank, "Item") - 1)
