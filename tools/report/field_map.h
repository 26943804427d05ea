// The record body drawn as rows of 32 bytes, a mark a byte: the letter of
// the field that reads it, or what no field or two fields make of it; with
// its legend.
#pragma once

#include <string>

#include "analysis/layout_analysis.h"

// The letter the map gives a slot: A to Z for 0 to 25, a to g for the rest.
char slot_letter(int slot);

// `colour` adds terminal colours.
std::string field_map(const LayoutAnalysis& analysis, bool colour);
