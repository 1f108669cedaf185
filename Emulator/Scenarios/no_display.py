"""A board without a display controller: QEMU is started without a VGA device."""

DESCRIPTION = ("No display controller: QEMU has no VGA device, so the graphics check signals the error "
               "(beeps and EC LED code) and reports it as a POST error.")


def prepare(run):
    run.qemu_args("-vga", "none")
