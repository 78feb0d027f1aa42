#!/usr/bin/python3
"""Writes hand-made hostile inputs beside the inputs kept from fuzzing.

    /usr/bin/python3 tests/data/fuzz/make_crafted_inputs.py

Files named crafted_* come from here; any other file in csv_template/ and
mat/ is an input that a fuzzer found, kept as it was.
"""
import os
import struct

HERE = os.path.dirname(os.path.abspath(__file__))


def write(reader, name, data):
    os.makedirs(os.path.join(HERE, reader), exist_ok=True)
    with open(os.path.join(HERE, reader, "crafted_" + name), "wb") as f:
        f.write(data)


# ---- CSV templates ------------------------------------------------------------
write("csv_template", "commas_only", b",,,,\n,\n")
write("csv_template", "percent_signs", b"%\n%%\n%%%\n")
write("csv_template", "hash_only", b"#\n")
write("csv_template", "nul_in_line", b"1,2\0garbage\n3,4\n")
write("csv_template", "cr_line_ends", b"1,2\r3,4\r")
write("csv_template", "huge_exponent", b"1e99999999999999999999,1\n")
write("csv_template", "huge_attribute", b"%Point Number% 99999999999999999999999\n%Spacing% -99999999999999\n1 2\n")
write("csv_template", "long_record_name", b"%Record Name% " + b"\xc3\xa9" * 300 + b"\n1 2\n")
write("csv_template", "bad_utf8_name", b"%Record Name% \xff\xfe\xc3\n1 2\n")


# ---- MAT files -----------------------------------------------------------------
def l5_header():
    return b"MATLAB 5.0 MAT-file".ljust(116, b" ") + b"\0" * 8 + struct.pack("<H", 0x0100) + b"IM"


def matrix(flags=6, dims=(3, 1), name=b"X", name_tag=None, data_tag=None, values=(1.0, 2.0, 3.0), size=None):
    body = struct.pack("<IIII", 6, 8, flags, 0)
    body += struct.pack("<II", 5, 4 * len(dims)) + struct.pack("<%di" % len(dims), *dims)
    body += name_tag if name_tag is not None else struct.pack("<I", (len(name) << 16) | 1) + name.ljust(4, b"\0")
    data = struct.pack("<%dd" % len(values), *values)
    body += data_tag if data_tag is not None else struct.pack("<II", 9, len(data)) + data
    return struct.pack("<II", 14, len(body) if size is None else size) + body


good_y = matrix(name=b"Y")
write("mat", "header_only", l5_header())
write("mat", "element_beyond_file", l5_header() + matrix(size=0xFFFFFFF0) + good_y)
write("mat", "negative_dims", l5_header() + matrix(dims=(-3, 1)) + good_y)
write("mat", "three_dims", l5_header() + matrix(dims=(3, 1, 1)) + good_y)
write("mat", "huge_dims", l5_header() + matrix(dims=(0x7FFFFFFF, 1)) + good_y)
write("mat", "four_letter_name", l5_header() + matrix(name=b"XYZW") + good_y)
write("mat", "name_beyond_element", l5_header() + matrix(name_tag=struct.pack("<II", 1, 0x7FFFFFF0)) + good_y)
write("mat", "short_form_too_long", l5_header() + matrix(name_tag=struct.pack("<I", (9 << 16) | 1) + b"XXXX") + good_y)
write("mat", "data_short_of_dims", l5_header() + matrix(data_tag=struct.pack("<II", 9, 8) + struct.pack("<d", 1)) + good_y)
write("mat", "complex_x", l5_header() + matrix(flags=6 | 0x800) + good_y)
write("mat", "empty_vectors", l5_header() + matrix(dims=(0, 0), values=()) + matrix(name=b"Y", dims=(0, 0), values=()))
write("mat", "l4_negative_columns", struct.pack("<5i", 0, 2, -1, 0, 4) + b"ans\0")
write("mat", "l4_zero_name_length", struct.pack("<5i", 0, 2, 1, 0, 0) + struct.pack("<2d", 1, 2))
write("mat", "l4_huge", struct.pack("<5i", 0, 3, 0x7FFFFFFF, 0, 4) + b"ans\0" + b"\0" * 48)
write("mat", "l4_no_columns", struct.pack("<5i", 0, 2, 0, 0, 4) + b"ans\0")


# ---- journals -------------------------------------------------------------------
def journal(name, *lines):
    write("journal_replay", name, ("\n".join(lines) + "\n").encode())


make_data = "var d = KZOpen.CAE.AfuManager.CreateAfuData(KZOpen.CAE.AfuData.AbscissaType.Even);"
make_ordinate = "var o = KZOpen.CAE.AfuManager.CreateAfuOrdinateHeaderInfo();"
make_z = "var z = KZOpen.CAE.AfuManager.CreateAfuZHeaderInfo();"
journal("dispose_twice", make_data, "d.Dispose();", "d.Dispose();")
journal("set_after_dispose", make_data, "d.Dispose();", 'd.RecordName = "x";', "var n = d.RecordName;")
journal("header_set_after_dispose", make_ordinate, "o.Dispose();", "o.Damping = 0.5;", make_data,
        "d.AfuOrdinateHeaderInfo = o;", "d.Dispose();")
journal("rebind_after_dispose", make_data, "d.Dispose();", make_data, 'd.RecordName = "x";', "d.Dispose();")
journal("arrays_shorter_than_count", make_data, "d.SetRealData([1.0, 2.0, 3.0, 4.0, 5.0, 6.0, 7.0, 8.0], [1.0]);",
        "d.SetComplexData([1.0, 2.0], [1.0, 2.0], [1.0]);", "d.Dispose();")
journal("copy_names_and_indexes_differ",
        'KZOpen.CAE.AfuManager.CopyRecords(["a.afu", "b.afu", "c.afu", "d.afu"], [1], "d.afu");',
        'KZOpen.CAE.AfuManager.CopyRecords(["a.afu", "b.afu"], [1], "d.afu");')
journal("fft_arrays_differ",
        "var [x1, y1, z1] = KZOpen.CAE.AfuDataConvertor.GetFftFrequencyData([1.0, 2.0, 3.0, 4.0, 5.0, 6.0, 7.0, 8.0], "
        "[1.0], x1, y1);")
journal("object_of_another_class", make_data, make_z, make_ordinate, "d.AfuHeaderId = z;",
        "KZOpen.CAE.AfuManager.CreateRecord1(o);", "d.Dispose();", "z.Dispose();", "o.Dispose();")
journal("objects_of_failed_calls",
        'var [afuData1, recordTimestamp1] = KZOpen.CAE.AfuManager.GetAfuData("missing.afu", 1, afuData1); '
        "// status 3803502",
        "afuData1.Dispose();",
        'var afuDataP1 = KZOpen.CAE.AfuDataCreator.GetRampData("a.afu", null, 1.0, 1.0, 2.0, '
        "KZOpen.CAE.XyFunctionUnit.ForceN, KZOpen.CAE.XyFunctionUnit.TimeSec); // status 3520011",
        "var data1 = KZOpen.CAE.AfuMathOperation.NewFastRmsInfo();",
        'var fastRmsOutput1 = KZOpen.CAE.AfuMathOperation.CalculateAndStoreFastRmsPsdFit("missing.afu", 1, '
        'KZOpen.CAE.AfuMathOperation.OutputType.Append, "", data1);',
        "data1.Dispose();")
journal("null_arrays_and_objects", make_data, "d.SetRealData([1.0, 2.0], null); // status 3520011",
        "KZOpen.CAE.AfuManager.CreateRecord1(null); // status 3520011", "d.Dispose();")
