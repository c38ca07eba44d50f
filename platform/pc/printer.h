// The printer on the first parallel port (BIOS INT 17h) over a host print
// sink.
//
// The sink is chosen by the environment, read when a job starts:
//   CORVEL_PRINTER_FILE=path   every job is appended to that file;
//   CORVEL_PRINTER_CMD=command every job is piped into "/bin/sh -c command";
//   CORVEL_PRINTER_OFFLINE=1   the printer reports "not ready" (as a printer
//                              switched off line would), whatever else is set.
// With neither FILE nor CMD set, jobs go to the "lp" command when it is on
// PATH; otherwise the printer is not ready.  FILE wins over CMD.
//
// Bytes are sent unchanged.  A job begins with the first byte sent and ends
// with printer_end_job (the file is closed, the command's input closed and
// the command waited for); a job still open when the program ends is ended
// then.  Bytes are gathered in memory and handed to the sink in blocks, so
// sending one byte at a time costs no system call per byte.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace pc {

// Status byte bits, as INT 17h returns them in AH.
enum : std::uint8_t {
  printer_timeout = 0x01,
  printer_io_error = 0x08,
  printer_selected = 0x10,
  printer_paper_out = 0x20,
  printer_ack = 0x40,
  printer_not_busy = 0x80,
};

// Status of a ready, idle printer, and of one that is not ready.
constexpr std::uint8_t printer_ready_status = printer_not_busy | printer_selected;
constexpr std::uint8_t printer_offline_status = printer_io_error | printer_timeout;

// Function 02h: the printer's status.  Only port 0 exists; any other port
// reports printer_offline_status.
std::uint8_t printer_status(int port = 0);
// Function 01h: initialise the printer; returns its status.
std::uint8_t printer_init(int port = 0);
// Function 00h: sends one byte; returns the status after it (a failed sink
// gives printer_offline_status and drops the byte).
std::uint8_t printer_send(int port, std::uint8_t byte);
// Sends a block of bytes, as that many calls of printer_send would.
std::uint8_t printer_send_block(int port, const void* data, std::size_t count);
// Ends the current job (nothing when none is open); returns the status.
std::uint8_t printer_end_job(int port = 0);

// What the current settings select, for messages and tests:
// "file:<path>", "command:<command>", or "none".
std::string printer_sink_description();

}  // namespace pc
