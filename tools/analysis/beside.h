// Whether bytes that no field reads, right beside a field, look like part
// of that field: what a description one change away leaves unread, told by
// the field's kind from the records' sample. A text whose characters run on
// into them where it is full, a length byte that counts past the field, a
// number or a date a byte short, a time read as a date: part of it. Bytes of
// a field of the board's own that no slot reads: not.
#pragma once

#include "analysis/findings.h"
#include "analysis/layout_analysis.h"

// `run` lies right after the bytes `slot` reads (Side::AFTER) or right
// before them (Side::BEFORE), with no more than a few bytes the same in
// every record between.
bool looks_part_of(const LayoutAnalysis& a, int slot, ByteRange run, Side side);
