"""The Python module as a program of the family uses it: str in and out with
Windows-1252 kept byte for byte, exceptions a program can act on, and each
group of calls doing its work through the library."""
import ctypes
import os
import sys
import time
import uuid

import pytest

import pickstep

SCRATCH = os.environ["PICKSTEP_SCRATCH"]
PROG = os.path.join(SCRATCH, "prog")


def fresh(suffix=".cfg"):
    """A databank name no other test uses: the library's caches live as long
    as the process, so each test writes files of its own."""
    return "T" + uuid.uuid4().hex[:12] + suffix


def stored(name):
    with open(os.path.join(PROG, name), "rb") as f:
        return f.read()


def test_every_byte_goes_out_and_comes_back_as_itself():
    # All 256 bytes but NUL, CR and LF (which no value may hold) and the
    # space, which values lose at their ends; the five unassigned bytes too.
    value = pickstep.decode(bytes(b for b in range(256) if b not in (0, 10, 13, 32)))
    databank = fresh()
    pickstep.set(databank, "All", value)
    assert stored(databank) == b"All=" + pickstep.encode(value) + b"\r\n"
    pickstep.clear_caches()
    assert pickstep.query(databank, "All") == value


def test_the_five_bytes_that_cp1252_leaves_unassigned_are_read_and_written_exactly():
    databank = fresh()
    with open(os.path.join(PROG, databank), "wb") as f:
        f.write(b"Odd=\x81\x8d\x8f\x90\x9d\x80\r\n")
    odd = pickstep.query(databank, "Odd")
    assert odd == "\x81\x8d\x8f\x90\x9d\u20ac"
    pickstep.set(databank, "Copy", odd)
    assert stored(databank).endswith(b"Copy=\x81\x8d\x8f\x90\x9d\x80\r\n")


def test_the_code_page_is_the_librarys_own():
    lib = ctypes.CDLL(os.environ.get("PICKSTEP_LIBRARY", "libpickstep.so.1"))
    lib.pickstep_ansi_to_utf8.argtypes = [ctypes.c_char_p, ctypes.POINTER(ctypes.c_void_p)]
    lib.pickstep_free.argtypes = [ctypes.c_void_p]
    for byte in range(1, 256):
        out = ctypes.c_void_p()
        assert lib.pickstep_ansi_to_utf8(bytes([byte]), ctypes.byref(out)) == 0
        assert ctypes.string_at(out.value).decode("utf-8") == pickstep.decode(bytes([byte]))
        lib.pickstep_free(out)


@pytest.mark.parametrize("text", ["Key \u65e5", "a\0b"])
def test_a_text_the_store_cannot_hold_is_refused_and_nothing_is_written(text):
    databank = fresh()
    with pytest.raises(pickstep.BadArgument):
        pickstep.set(databank, text, "v")
    with pytest.raises(ValueError):  # a BadArgument is a ValueError too
        pickstep.set(databank, "k", text)
    assert not os.path.exists(os.path.join(PROG, databank))


def test_errors_are_exceptions_a_program_can_act_on():
    databank = fresh()
    with pytest.raises(pickstep.BadArgument, match="Set: "):
        pickstep.set(databank, "a=b", "c")
    start = time.monotonic()
    with pytest.raises(pickstep.BadArgument, match="RegisterApplication: "):
        pickstep.register_application("A=B")
    assert time.monotonic() - start < 1
    with pytest.raises(pickstep.NotFound, match="LineCount: "):
        pickstep.line_count(fresh())
    with pytest.raises(pickstep.NotFound):
        pickstep.read_entry(fresh(".ifc"))
    os.mkdir(os.path.join(PROG, databank))
    with pytest.raises(pickstep.Failed, match="Is a directory"):
        pickstep.query(databank, "a")
    assert isinstance(pickstep.Failed("x"), pickstep.Error)


def test_databanks_and_series():
    databank = fresh()
    pickstep.set(databank, "Colour", "Grün")
    assert pickstep.query(databank, " COLOUR ") == "Grün"
    assert pickstep.line_count(databank) == 1
    assert pickstep.query_by_line_number(databank, 1) == ("Colour", "Grün")
    for fruit in ("Äpfel", "Birnen", "Pflaumen"):
        pickstep.append_serial(databank, "Item", fruit)
    assert pickstep.count_series(databank, "Item") == 4
    assert pickstep.find_serial(databank, "Item", "birnen") == "Item2"
    assert pickstep.find_serial_number(databank, "Item", "Pflaumen") == 3
    pickstep.remove_serial(databank, "Item", "Äpfel")
    assert pickstep.query(databank, "Item1") == "Pflaumen"
    pickstep.remove_all_serials(databank, "Item")
    pickstep.remove_entry(databank, "Colour")
    assert stored(databank) == b""
    assert pickstep.resolve_databank_path(databank).endswith("\\" + databank)


def test_interface_entries():
    queue = fresh(".ifc")
    pickstep.write_entry(queue, pickstep.prepend_source("5.6.7.8", "Grüße"))
    entry = pickstep.read_entry(queue)
    assert pickstep.parse_source(pickstep.strip_entry_text(entry)) == ("5.6.7.8", "Grüße")
    pickstep.delete_top_entry(queue)
    assert pickstep.read_entry(queue) == ""
    for text in ("eins", "zwei", "drei"):
        pickstep.write_entry(queue, text)
    assert [pickstep.strip_entry_text(e) for e in pickstep.take_entries(queue, 2)] == ["eins", "zwei"]
    assert [pickstep.strip_entry_text(e) for e in pickstep.take_entries(queue)] == ["drei"]
    assert pickstep.take_entries(queue) == []


def test_a_script_registers_what_starts_it_again(tmp_path):
    script = tmp_path / "tool.py"
    script.write_text("")
    pickstep.start_program([str(script), "--quiet"])
    assert pickstep.command_line() == "--quiet"
    pickstep.register_application("PyTool")
    assert pickstep.is_running("PyTool")
    path = pickstep.get_run_path("PyTool")
    assert path.endswith('" "%s"' % script), path
    assert os.path.basename(sys.executable) in path or "python" in path.lower(), path
    pickstep.set_app_info("PyTool", "Author", "Quellbrook")
    assert pickstep.get_app_info("PyTool", "Author") == "Quellbrook"
    pickstep.unregister_application("PyTool")
    assert not pickstep.is_running("PyTool")
    assert pickstep.is_installed("PyTool")


def test_warnings_and_logs():
    assert pickstep.take_warnings() == []
    pickstep.set_logging(True)
    pickstep.write_log("PyLog.log", "a line")
    assert stored("PyLog.log").endswith(b"| a line\r\n")
    pickstep.set_logging(False)
    compacted = pickstep.compact_status_databank()
    assert compacted.after <= compacted.before
    assert pickstep.version() == pickstep.version().strip() != ""
