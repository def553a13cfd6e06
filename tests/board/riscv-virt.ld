/* QEMU's RISC-V virt machine with -bios none: the program is loaded into
 * RAM at 0x80000000 and started at its entry. */
MEMORY
{
  RAM (rwx) : ORIGIN = 0x80000000, LENGTH = 128K
}

ENTRY(_start)

SECTIONS
{
  .text : {
    KEEP(*(.text.start))
    *(.text*)
    *(.rodata*)
    *(.srodata*)
    . = ALIGN(4);
  } > RAM
  .data : {
    __global_pointer$ = . + 0x800;
    *(.data*)
    *(.sdata*)
    . = ALIGN(4);
  } > RAM
  .bss (NOLOAD) : {
    __bss_start = .;
    *(.sbss*)
    *(.bss*)
    *(COMMON)
    . = ALIGN(4);
    __bss_end = .;
  } > RAM
  __stack_top = ORIGIN(RAM) + LENGTH(RAM);
}
