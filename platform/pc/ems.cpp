// The emulated expanded-memory manager and DOS memory allocation.
#include "platform/pc/ems.h"

#include <cstdlib>
#include <cstring>
#include <map>
#include <vector>

#include "platform/dos/error.h"

namespace pc {

namespace {

constexpr int physical_pages = 4;
constexpr std::uint16_t no_page = 0xFFFF;
constexpr int max_handles = 32;

struct Mapping {
  int handle = -1;
  std::uint16_t logical = no_page;
};

struct Handle {
  bool open = false;
  std::vector<std::vector<std::uint8_t>> pages;
  bool saved = false;
  Mapping saved_map[physical_pages];
};

struct Manager {
  int present = -1;        // -1: follow CORVEL_EMS
  int total_pages = 32;
  Handle handles[max_handles];
  Mapping map[physical_pages];
};
Manager m;

bool setting_present() {
  const char* s = std::getenv("CORVEL_EMS");
  return !(s && std::strcmp(s, "0") == 0);
}

std::uint8_t* frame_page(int k) {
  return mem(ems_frame_segment, std::uint16_t(k * ems_page_bytes));
}

int pages_in_use() {
  int n = 0;
  for (const Handle& h : m.handles)
    if (h.open) n += int(h.pages.size());
  return n;
}

// Writes physical page k back to its logical page and leaves it unmapped.
void unmap(int k) {
  Mapping& mp = m.map[k];
  if (mp.handle >= 0) {
    Handle& h = m.handles[mp.handle];
    if (h.open && mp.logical < h.pages.size())
      std::memcpy(h.pages[mp.logical].data(), frame_page(k), ems_page_bytes);
  }
  mp = Mapping{};
}

// The caller must have checked that handle is open and that logical is in range or no_page.
// Unmapping k first also makes mapping a page onto itself work: its frame bytes are written back,
// then copied in again.
void map(int k, int handle, std::uint16_t logical) {
  unmap(k);
  if (logical == no_page) return;
  // If another physical page shows this logical page, its bytes go back before the copy below, so
  // the copy gets the latest data and only one live copy exists.
  for (int j = 0; j < physical_pages; ++j)
    if (m.map[j].handle == handle && m.map[j].logical == logical) unmap(j);
  std::memcpy(frame_page(k), m.handles[handle].pages[logical].data(), ems_page_bytes);
  m.map[k] = {handle, logical};
}

bool valid_handle(std::uint16_t dx) { return dx < max_handles && m.handles[dx].open; }

}  // namespace

bool ems_present() { return m.present < 0 ? setting_present() : m.present != 0; }
void set_ems_present(bool on) { m.present = on ? 1 : 0; }
void set_ems_pages(int pages) { m.total_pages = pages < 0 ? 0 : pages; }
int ems_pages_in_use() { return pages_in_use(); }

// Drops mappings without writing them back, as the pages go too. The presence setting and the page
// total are kept.
void ems_reset() {
  for (Handle& h : m.handles) h = Handle{};
  for (Mapping& mp : m.map) mp = Mapping{};
}

void ems_install() {
  // The INT 67h vector; with no manager it points at an empty segment.
  std::uint8_t* vec = mem(0, 0x67 * 4);
  // Presence is read at this moment, so a later set_ems_present changes int67 at once but the
  // vector only at the next install.
  std::uint16_t seg = ems_present() ? ems_driver_segment : 0;
  vec[0] = 0x12;  // the handler's offset inside the driver (never run)
  vec[1] = 0;
  vec[2] = std::uint8_t(seg);
  vec[3] = std::uint8_t(seg >> 8);
  std::uint8_t* header = mem(ems_driver_segment, 10);
  const char* name = ems_present() ? "EMMXXXX0" : "\0\0\0\0\0\0\0\0";
  std::memcpy(header, name, 8);
}

void int67(Regs& r) {
  if (!ems_present()) {
    r.set_ah(0x80);
    return;
  }
  std::uint8_t fn = r.ah();
  // Success is assumed here; the cases below overwrite AH only to report an error.
  r.set_ah(0);
  switch (fn) {
    case 0x40:  // status
      return;
    case 0x41:  // page frame segment
      r.bx = ems_frame_segment;
      return;
    case 0x42:  // BX unallocated pages, DX total pages
      r.bx = std::uint16_t(m.total_pages - pages_in_use());
      r.dx = std::uint16_t(m.total_pages);
      return;
    case 0x43: {  // allocate BX pages, DX handle
      // The order decides the code: with 32 pages in all and 30 in use, asking for 40 gives 87h
      // and asking for 4 gives 88h.
      if (r.bx > m.total_pages) { r.set_ah(0x87); return; }
      if (r.bx > m.total_pages - pages_in_use()) { r.set_ah(0x88); return; }
      if (r.bx == 0) { r.set_ah(0x89); return; }
      for (int i = 0; i < max_handles; ++i) {
        Handle& h = m.handles[i];
        if (h.open) continue;
        h = Handle{};
        h.open = true;
        h.pages.assign(r.bx, std::vector<std::uint8_t>(ems_page_bytes, 0));
        r.dx = std::uint16_t(i);
        return;
      }
      r.set_ah(0x85);
      return;
    }
    case 0x44: {  // map
      if (!valid_handle(r.dx)) { r.set_ah(0x83); return; }
      if (r.al() >= physical_pages) { r.set_ah(0x8B); return; }
      if (r.bx != no_page && r.bx >= m.handles[r.dx].pages.size()) { r.set_ah(0x8A); return; }
      map(r.al(), r.dx, r.bx);
      return;
    }
    case 0x45: {  // release
      if (!valid_handle(r.dx)) { r.set_ah(0x83); return; }
      if (m.handles[r.dx].saved) { r.set_ah(0x86); return; }
      // No write-back is needed since the pages are freed next; clearing the mappings keeps a
      // later owner of this handle number from receiving the old frame bytes.
      for (Mapping& mp : m.map)
        if (mp.handle == r.dx) mp = Mapping{};
      m.handles[r.dx] = Handle{};
      return;
    }
    case 0x46:  // version 4.0
      r.set_al(0x40);
      return;
    case 0x47: {  // save the page map for handle DX
      if (!valid_handle(r.dx)) { r.set_ah(0x83); return; }
      Handle& h = m.handles[r.dx];
      if (h.saved) { r.set_ah(0x8D); return; }
      for (int k = 0; k < physical_pages; ++k) h.saved_map[k] = m.map[k];
      h.saved = true;
      return;
    }
    case 0x48: {  // restore it
      if (!valid_handle(r.dx)) { r.set_ah(0x83); return; }
      Handle& h = m.handles[r.dx];
      if (!h.saved) { r.set_ah(0x8E); return; }
      h.saved = false;
      // Slots may trade pages. If A and B were saved in 0 and 1 but now sit swapped, slot 0 first
      // writes B back and pulls A out of slot 1, then slot 1 gets B from its logical page.
      for (int k = 0; k < physical_pages; ++k) {
        const Mapping& s = h.saved_map[k];
        // A saved page whose handle is closed by now cannot be mapped, so its slot ends up empty.
        if (s.handle >= 0 && valid_handle(std::uint16_t(s.handle)) &&
            s.logical < m.handles[s.handle].pages.size())
          map(k, s.handle, s.logical);
        else
          unmap(k);
      }
      return;
    }
    default:
      r.set_ah(0x84);
      return;
  }
}

// ---- DOS memory allocation ---------------------------------------------

namespace {

constexpr std::uint16_t dos_first = 0x1000;
constexpr std::uint16_t dos_end = 0xA000;

struct DosMemory {
  // Keyed by segment, so iteration runs upward through memory; the first-fit search relies on
  // that.
  std::map<std::uint16_t, std::uint16_t> blocks;  // segment -> paragraphs
  unsigned limit = dos_end - dos_first;
  unsigned used = 0;
};
DosMemory dm;

}  // namespace

std::uint16_t dos_alloc(std::uint16_t paragraphs) {
  // The limit caps the total handed out; a request within it can still fail below for lack of one
  // long enough gap.
  if (paragraphs == 0 || dm.used + paragraphs > dm.limit) {
    dos::set_last_error(dos::err_no_memory);
    return 0;
  }
  // First fit: at is the end of the previous block. With blocks at 0x1000 (0x10 long) and 0x1040,
  // a request for 0x20 fits at 0x1010. 32 bits keep at + paragraphs from wrapping past 0xFFFF.
  std::uint32_t at = dos_first;
  for (const auto& [seg, paras] : dm.blocks) {
    if (at + paragraphs <= seg) break;
    at = std::uint32_t(seg) + paras;
  }
  if (at + paragraphs > dos_end) {
    dos::set_last_error(dos::err_no_memory);
    return 0;
  }
  dm.blocks[std::uint16_t(at)] = paragraphs;
  dm.used += paragraphs;
  return std::uint16_t(at);
}

int dos_free(std::uint16_t segment) {
  auto it = dm.blocks.find(segment);
  // Only the exact start segment of a block is accepted, not one inside it.
  if (it == dm.blocks.end()) {
    dos::set_last_error(9);
    return -1;
  }
  dm.used -= it->second;
  dm.blocks.erase(it);
  return 0;
}

void set_dos_memory_limit(unsigned paragraphs) { dm.limit = paragraphs; }
// This also puts the limit back to the full range.
void dos_memory_reset() { dm = DosMemory{}; }

}  // namespace pc
