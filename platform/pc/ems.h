// Emulated expanded memory (the INT 67h services) and DOS conventional
// memory allocation (INT 21h functions 48h and 49h) over the emulated PC's
// 1 MB of real-mode memory.
//
// The notes programs keep their note pool in four expanded-memory pages
// when a manager is present, else in a block of conventional memory:
//
//     std::uint16_t off = pc::mem(0, 0x67 * 4)...   // the INT 67h vector
//     "EMMXXXX0" at offset 10 of its segment        // the manager is there
//     pc::Regs r; r.ax = 0x4300; r.bx = 4; pc::int67(r);   // allocate 4 pages
//     ...                                           // 41h frame, 44h map
//
// The manager is present unless CORVEL_EMS=0 (set_ems_present overrides it
// for tests).  It holds 32 logical pages of 16 KB (set_ems_pages for tests);
// the 64 KB page frame is at segment 0xD000.  Mapping copies: a physical
// page holds a copy of its logical page, written back when the physical
// page is mapped to another page, unmapped, or its handle's map is saved.
// So the frame is one plain run of 64 KB that code may address directly,
// and a logical page mapped into two physical pages at once is not
// emulated (the earlier physical page is written back and unmapped).
#pragma once

#include <cstdint>

#include "platform/pc/pc.h"

namespace pc {

constexpr std::uint16_t ems_frame_segment = 0xD000;
constexpr std::uint16_t ems_driver_segment = 0xE000;
constexpr int ems_page_bytes = 16384;

// EMS functions 40h status, 41h page frame, 42h page counts, 43h allocate,
// 44h map (AL physical page, BX logical page or 0xFFFF to unmap, DX
// handle), 45h release, 46h version, 47h save map, 48h restore map.  AH is 0
// on success, else the manager's error code (80h, 83h, 84h, 85h, 86h, 87h,
// 88h, 89h, 8Ah, 8Bh, 8Dh, 8Eh).
void int67(Regs& r);

// Whether a manager is installed at the next pc::reset (or at first use).
bool ems_present();
void set_ems_present(bool on);   // tests; -1 state: follow CORVEL_EMS
void set_ems_pages(int pages);   // tests: logical pages the manager has
// Pages allocated to handles now (tests).
int ems_pages_in_use();

// Called by the machine: forget every handle and mapping (pc::reset), and
// put the vector and the driver header into memory (each initialisation).
void ems_reset();
void ems_install();

// DOS memory allocation over conventional memory from segment 0x1000 up to
// 0xA000.  Returns the segment of a block of paragraphs (16 bytes each), or
// 0 with the DOS error 8 when no free run is large enough.
std::uint16_t dos_alloc(std::uint16_t paragraphs);
// Gives a block back; 0, or -1 (error 9) for a segment not handed out.
int dos_free(std::uint16_t segment);
// Tests: paragraphs the allocator may hand out in all (the rest are taken).
void set_dos_memory_limit(unsigned paragraphs);
void dos_memory_reset();

}  // namespace pc
