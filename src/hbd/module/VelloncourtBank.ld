/* The layout of the module, added to the linker's own.

   Two regions are placed in huge pages by the module itself when it is loaded (ModuleRegions.cpp;
   tools/module-regions fills in their record after the link). Each starts a segment on a huge page
   and keeps the rest of its last huge page free:
   - the code, up to the read-only data, which start on the next huge page; the little code that
     places the regions lies before it, in a section of its own;
   - all the relocated read-only data (virtual tables, type information, tables of pointers), last
     in the module, with a reserve behind them. The few symbols of the C++ run-time that type
     information refers to are resolved by the loader into the slots of .module.symbols, kept with
     the ordinary data. */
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

/* The record of the regions sits with the relocation tables, which the loader has just read. */
SECTIONS
{
  .module.regions : { KEEP(*(.module.regions)) }
}
INSERT AFTER .relr.dyn;

SECTIONS
{
  .module.symbols : { KEEP(*(.module.symbols)) }
}
INSERT AFTER .data;

SECTIONS
{
  .data.rel.ro.huge : ALIGN(0x200000)
  {
    *(.data.rel.ro.local .data.rel.ro.local.* .data.rel.ro .data.rel.ro.*)
    . = ALIGN(0x1000);
  }
  .data.rel.ro.huge.reserve (NOLOAD) : { . = ALIGN(0x200000); }
}
INSERT AFTER .bss;
