// The words for what a description file says that its reader does not take
// as written, each as "FILE:LINE: what the converter makes of it".
#pragma once

#include <string>
#include <vector>

#include "describe/description_notes.h"

std::string note_words(const char* file, const DescriptionNote& note);

// Every note of both files, the source description's first.
std::vector<std::string> notes_words(const DescriptionNotes& source,
                                     const DescriptionNotes& security);

// How many of the notes change what the converter reads.
std::size_t notes_changing(const DescriptionNotes& source, const DescriptionNotes& security);
