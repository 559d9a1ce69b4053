/* The layout of the module, added to the linker's own.

   The dynamic section stands alone in a segment of its own, and the data the loader relocates starts
   at the next 64 KiB boundary. The loader reads the dynamic section before it relocates anything.
   That first read maps, read-only, every page of the same mapping within the surrounding 64 KiB (the
   kernel's fault-around), and each of those pages the relocations then write must be copied and its
   old mapping flushed from the TLB: far dearer than the plain copy on first write that every other
   relocated page gets. Kept apart, the read maps the dynamic section's page alone. */
SECTIONS
{
  .dynamic : { *(.dynamic) }
  . = ALIGN(0x10000);
}
INSERT BEFORE .preinit_array;

/* The code and the virtual tables are regions that the module places in huge pages when it is loaded
   (ModuleRegions.cpp; tools/module-regions fills in their record). Each starts a segment on a huge
   page and keeps the rest of its last huge page free: the code up to the read-only data, which starts
   on the next huge page; the tables, last in the module, with a reserve behind them. The code that
   places them lies before the code region, in a section of its own.

   The second region holds all the relocated read-only data: virtual tables, type information and
   tables of pointers. The few symbols of the C++ run-time that type information refers to are
   resolved by the loader into the slots of .module.symbols, kept with the ordinary data. */
SECTIONS
{
  .text.load : { *(.text.load) }
  . = ALIGN(0x200000);
}
INSERT BEFORE .text;

SECTIONS
{
  . = ALIGN(0x200000);
}
INSERT BEFORE .rodata;

SECTIONS
{
  .module.regions : { KEEP(*(.module.regions)) }
}
INSERT AFTER .rodata;

SECTIONS
{
  .module.symbols : { KEEP(*(.module.symbols)) }
}
INSERT AFTER .data;

SECTIONS
{
  .data.vtables : ALIGN(0x200000)
  {
    *(.data.rel.ro.local .data.rel.ro.local.* .data.rel.ro .data.rel.ro.*)
    . = ALIGN(0x1000);
  }
  .data.vtables.room (NOLOAD) : { . = ALIGN(0x200000); }
}
INSERT AFTER .bss;
