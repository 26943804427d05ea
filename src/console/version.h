// What --version says under "PROGRAM VERSION", the same for the converter and
// every tool: who holds the copyright, and on what terms (see LICENSE).
#pragma once

inline constexpr const char* VERSION_NOTICE[] = {
    "Copyright (c) 2026 The Tarnvale developers",
    "This is free software under the MIT License; there is NO WARRANTY.",
};
