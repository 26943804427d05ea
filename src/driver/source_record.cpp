/*
 * Defines the shared record buffer; static storage starts its guard zeroed.
 */
#include "driver/source_record.h"

std::uint8_t source_record_buffer[SOURCE_RECORD_BUFFER_SIZE + SOURCE_RECORD_GUARD_SIZE];
