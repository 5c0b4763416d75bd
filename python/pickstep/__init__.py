"""The store of the TALV programs for Python: databanks, serial lists,
interface files, the STATUS registry and the logs, over libpickstep's C
interface.

Texts are str in and out. The files hold Windows-1252, converted here
exactly: the five bytes that code page leaves unassigned (0x81, 0x8D, 0x8F,
0x90, 0x9D) stand for the control characters U+0081 ... U+009D, as the
library and Windows have them, so every byte a databank holds comes back as
one character and goes out again as the same byte. A character Windows-1252
cannot hold is refused (BadArgument), never written as "?".

A call that cannot do its work raises an Error: BadArgument (also a
ValueError) for a text the store cannot use as given, such as a key holding
"=", NotFound for a file or folder the call needs that does not exist, and
Failed for the rest; MemoryError when memory ran out. A write that raises
has not happened or has been undone.

    import sys, pickstep
    pickstep.start_program(sys.argv)
    pickstep.set("Sample.cfg", "Colour", "Grün")
    pickstep.query("Sample.cfg", "Colour")          # 'Grün'
    pickstep.append_serial("Orders.cfg", "Item", "Apples")
"""
import ctypes
import os
import sys
from collections import namedtuple
from ctypes import POINTER, byref, c_char_p, c_double, c_float, c_int, c_int32, c_size_t, c_void_p

__all__ = ["Error", "Failed", "BadArgument", "NotFound", "Compaction", "encode", "decode"]

_OK, _FAILED, _BAD_ARGUMENT, _NO_MEMORY, _NOT_FOUND = 0, 1, 2, 3, 4


class Error(Exception):
    """A call of the store that could not do its work; .code is the C code."""

    def __init__(self, message, code=_FAILED):
        super().__init__(message)
        self.code = code


class Failed(Error):
    """The store could not do the work; nothing was written."""


class BadArgument(Error, ValueError):
    """A text the store cannot use as given; refused before anything was touched."""


class NotFound(Error):
    """A file or folder the call needs does not exist."""


Compaction = namedtuple("Compaction", "before after rebuilt")

# Windows-1252 as the library converts it: Python's codec for the assigned
# bytes, and for the five unassigned ones the control character of the same
# number.
_DECODE = []
for _byte in range(256):
    try:
        _DECODE.append(bytes([_byte]).decode("cp1252"))
    except UnicodeDecodeError:
        _DECODE.append(chr(_byte))
_DECODE = "".join(_DECODE)
_ENCODE = {ord(character): byte for byte, character in enumerate(_DECODE)}


def decode(data):
    """The str that Windows-1252 bytes stand for; every byte has one."""
    return data.decode("latin-1").translate(_LATIN1_TO_TEXT)


_LATIN1_TO_TEXT = {byte: _DECODE[byte] for byte in range(256) if _DECODE[byte] != chr(byte)}


def encode(text):
    """The Windows-1252 bytes of a str; BadArgument for a character that
    code page cannot hold, or a NUL, which a C text cannot carry."""
    if not isinstance(text, str):
        raise TypeError("a text must be a str, not %s" % type(text).__name__)
    try:
        data = bytes(_ENCODE[ord(character)] for character in text)
    except KeyError as missing:
        raise BadArgument("the text holds U+%04X, which Windows-1252 cannot hold"
                          % missing.args[0], _BAD_ARGUMENT) from None
    if b"\0" in data:
        raise BadArgument("the text holds a NUL, which a C text cannot carry", _BAD_ARGUMENT)
    return data


def _load():
    name = os.environ.get("PICKSTEP_LIBRARY", "libpickstep.so.1")
    library = ctypes.CDLL(name)
    library.pickstep_last_error.restype = c_char_p
    library.pickstep_last_error.argtypes = []
    library.pickstep_free.argtypes = [c_void_p]
    library.pickstep_free.restype = None
    library.pickstep_free_lines.argtypes = [c_void_p, c_int32]
    library.pickstep_free_lines.restype = None
    library.pickstep_version.restype = c_char_p
    return library


_lib = _load()


def _check(code):
    if code == _OK:
        return
    message = decode(_lib.pickstep_last_error())
    if code == _NO_MEMORY:
        raise MemoryError(message)
    kind = {_BAD_ARGUMENT: BadArgument, _NOT_FOUND: NotFound}.get(code, Failed)
    raise kind(message, code)


def _taken(pointer):
    """The text at a pointer the library gave, as str, released."""
    try:
        return decode(ctypes.string_at(pointer.value))
    finally:
        _lib.pickstep_free(pointer)


# How each call's arguments and results pass: "s" a text in, "i" a whole
# number in, "t" a text out, "n" a whole number out, "f" a flag out.
_IN = {"s": c_char_p, "i": c_int32}
_OUT = {"t": c_void_p, "n": c_int32, "f": c_int}


def _bind(name, kinds):
    function = getattr(_lib, "pickstep_" + name)
    ins = [kind for kind in kinds if kind in _IN]
    outs = [kind for kind in kinds if kind in _OUT]
    function.argtypes = [_IN[k] for k in ins] + [POINTER(_OUT[k]) for k in outs]
    function.restype = c_int

    def call(*args):
        if len(args) != len(ins):
            raise TypeError("%s takes %d arguments (%d given)" % (name, len(ins), len(args)))
        passed = [encode(a) if k == "s" else int(a) for k, a in zip(ins, args)]
        results = [_OUT[k]() for k in outs]
        _check(function(*passed, *[byref(r) for r in results]))
        given = [_taken(r) if k == "t" else (bool(r.value) if k == "f" else r.value)
                 for k, r in zip(outs, results)]
        if not given:
            return None
        return given[0] if len(given) == 1 else tuple(given)

    call.__name__ = name
    call.__doc__ = "As pickstep_%s of the C interface (capi.h)." % name
    return call


_CALLS = {
    # databanks
    "query": "sst", "set": "sss", "remove_entry": "ss", "count_series": "ssn",
    "line_count": "sn", "query_by_line_number": "sitt", "create_databank": "s",
    "delete_databank": "s",
    # how the store finds its files
    "init_databank_access": "", "resolve_databank_path": "st", "key_of_line": "st",
    "value_of_line": "st", "clear_caches": "", "forget_cached": "s", "allocate_swap": "st",
    "free_numbered_name": "st", "number_after_letters": "sn",
    # serial lists
    "find_entry": "sst", "find_serial": "ssst", "find_serial_number": "sssn",
    "append_serial": "sss", "simple_add_serial": "sssi", "remove_serial": "sss",
    "remove_all_serials": "ss",
    # interface files
    "init_interface_access": "", "resolve_interface_path": "st",
    "interface_swap_name": "st", "write_entry": "ss", "read_entry": "st",
    "delete_top_entry": "s", "prepend_source": "sst", "strip_entry_text": "st",
    "parse_source": "stt",
    # logs
    "reset_databank_log": "", "reset_interface_log": "", "reset_status_log": "",
    "write_log": "ss", "write_status_log": "s",
    # the STATUS registry
    "status_init": "", "locate_status_databank": "", "register_application": "s",
    "unregister_application": "s", "set_app_info": "sss", "get_app_info": "sst",
    "get_local_id": "t", "get_pulse": "n", "get_run_time": "st", "get_run_date": "st",
    "get_run_path": "st", "is_installed": "sf", "is_running": "sf",
    "run_application": "si", "ensure_running": "si",
    # the program
    "set_launch_command": "s", "check_host": "", "command_line": "t",
    "set_command_line": "s", "program_directory": "t", "set_program_directory": "s",
    "environment": "st", "file_exists": "sf", "full_path": "st", "write_text_file": "ss",
    # texts
    "trim": "st", "upper": "st", "same_key": "ssf",
}
for _name, _kinds in _CALLS.items():
    globals()[_name] = _bind(_name, _kinds)
# pickstep.set, never a bare set: "from pickstep import *" leaves the builtin.
__all__ += [name for name in _CALLS if name != "set"]


def version():
    """The library's version, "1.0.0" for one."""
    return _lib.pickstep_version().decode("ascii")


def start_program(argv=None):
    """Records the program's name and arguments (sys.argv when none are
    given); a script run by the interpreter is registered as the
    interpreter given the script, so the registry can start it again."""
    argv = list(sys.argv if argv is None else argv)
    # Arguments come as the host gives them (UTF-8), as a C program's argv.
    texts = [os.fsencode(a) for a in argv]
    array = (c_char_p * (len(texts) + 1))(*texts, None)
    _lib.pickstep_start_program.argtypes = [c_int, POINTER(c_char_p)]
    _check(_lib.pickstep_start_program(len(texts), array))


def set_logging(on):
    _lib.pickstep_set_logging.argtypes = [c_int]
    _check(_lib.pickstep_set_logging(1 if on else 0))


def take_warnings():
    """The warnings kept since the last call, oldest first."""
    _lib.pickstep_take_warnings.argtypes = [POINTER(c_void_p)]
    text = c_void_p()
    _check(_lib.pickstep_take_warnings(byref(text)))
    return _taken(text).splitlines()


def read_lines(path):
    """The lines of a text file without their line ends."""
    _lib.pickstep_read_lines.argtypes = [c_char_p, POINTER(POINTER(c_void_p)), POINTER(c_int32)]
    lines, count = POINTER(c_void_p)(), c_int32()
    _check(_lib.pickstep_read_lines(encode(path), byref(lines), byref(count)))
    try:
        return [decode(ctypes.string_at(lines[i])) for i in range(count.value)]
    finally:
        _lib.pickstep_free_lines(ctypes.cast(lines, c_void_p), count)


def take_entries(name, count=None):
    """Reads and removes the first count entries (all of them when count is
    None) in one rewrite; on failure every entry stays in the file."""
    entries, taken = POINTER(c_void_p)(), c_size_t()
    if count is None:
        _lib.pickstep_take_all_entries.argtypes = [c_char_p, POINTER(POINTER(c_void_p)), POINTER(c_size_t)]
        _check(_lib.pickstep_take_all_entries(encode(name), byref(entries), byref(taken)))
    else:
        _lib.pickstep_take_entries.argtypes = [c_char_p, c_size_t, POINTER(POINTER(c_void_p)), POINTER(c_size_t)]
        _check(_lib.pickstep_take_entries(encode(name), count, byref(entries), byref(taken)))
    try:
        return [decode(ctypes.string_at(entries[i])) for i in range(taken.value)]
    finally:
        _lib.pickstep_free_entries.argtypes = [c_void_p, c_size_t]
        _lib.pickstep_free_entries(ctypes.cast(entries, c_void_p), taken)


def seconds_since_midnight():
    _lib.pickstep_seconds_since_midnight.argtypes = [POINTER(c_float)]
    seconds = c_float()
    _check(_lib.pickstep_seconds_since_midnight(byref(seconds)))
    return seconds.value


def sleep_seconds(seconds):
    _lib.pickstep_sleep_seconds.argtypes = [c_double]
    _check(_lib.pickstep_sleep_seconds(float(seconds)))


class _CompactionResult(ctypes.Structure):
    _fields_ = [("before", ctypes.c_uint64), ("after", ctypes.c_uint64), ("rebuilt", c_int)]


def compact_status_databank():
    """Compacts the STATUS databank; a Compaction(before, after, rebuilt)."""
    _lib.pickstep_compact_status_databank.argtypes = [POINTER(_CompactionResult)]
    result = _CompactionResult()
    _check(_lib.pickstep_compact_status_databank(byref(result)))
    return Compaction(result.before, result.after, bool(result.rebuilt))


_WarningHandler = ctypes.CFUNCTYPE(None, c_char_p, c_char_p, c_void_p)
_YieldHandler = ctypes.CFUNCTYPE(None, c_void_p)
_handlers = {}  # kept alive while the library may call them


def set_warning_handler(handler):
    """handler(title, text) shows a warning for the user; None keeps them
    for take_warnings(). The handler must not call the store."""
    _lib.pickstep_set_warning_handler.argtypes = [_WarningHandler, c_void_p]
    wrapped = _WarningHandler(lambda t, x, _: handler(decode(t), decode(x))) if handler else \
        _WarningHandler()
    _check(_lib.pickstep_set_warning_handler(wrapped, None))
    _handlers["warning"] = wrapped


def set_event_yield_handler(handler):
    """handler() is called over and over while ensure_running waits."""
    _lib.pickstep_set_event_yield_handler.argtypes = [_YieldHandler, c_void_p]
    wrapped = _YieldHandler(lambda _: handler()) if handler else _YieldHandler()
    _check(_lib.pickstep_set_event_yield_handler(wrapped, None))
    _handlers["yield"] = wrapped


__all__ += ["version", "start_program", "set_logging", "take_warnings", "read_lines",
            "seconds_since_midnight", "sleep_seconds", "compact_status_databank",
            "set_warning_handler", "set_event_yield_handler"]
