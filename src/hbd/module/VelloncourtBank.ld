/* The layout of the module's writable data, added to the linker's own: the dynamic section stands
   alone in a segment of its own, and the data the loader relocates starts at the next 64 KiB
   boundary.

   The loader reads the dynamic section before it relocates anything. That first read maps, read-only,
   every page of the same mapping within the surrounding 64 KiB (the kernel's fault-around), and each
   of those pages the relocations then write must be copied and its old mapping flushed from the TLB:
   far dearer than the plain copy on first write that every other relocated page gets. Kept apart,
   the read maps the dynamic section's page alone. */
SECTIONS
{
  .dynamic : { *(.dynamic) }
  . = ALIGN(0x10000);
}
INSERT BEFORE .preinit_array;
