"""The DMA-protection policy with QEMU's VT-d and a TPM."""

from Emulator.Machine import varstore

DESCRIPTION = ("DMA protection on with VT-d and no legacy support: the DMAR table gets its platform opt-in "
               "flag at ReadyToBoot. vtd=0 turns VT-d off (the TPM log then records 'DMA Protection "
               "Disabled'), legacy=1 turns legacy support on, dma=0 turns the option off; in_setup=True opens "
               "setup at every boot.")

SETUP_GUID = "FB3B9ECE-4ABA-4933-B49D-B4D67D892351"


def prepare(run, vtd=1, dma=1, legacy=0, in_setup=False):
    intel = bytearray(30)
    intel[1], intel[12] = vtd, dma
    run.variable("IntelTechnologiesOptions", SETUP_GUID, bytes(intel), varstore.NV_BS_RT)
    security = bytearray(16)
    security[7] = legacy
    run.variable("ZR_SecurityOptions", SETUP_GUID, bytes(security), varstore.NV_BS_RT)
    run.qemu_args("-device", "intel-iommu")
    run.tpm()
    if in_setup:
        run.fw_cfg("opt/zr/setup-at-boot", "yes")
